#include "app/leave_on_close.hpp"

#include <cstdio>
#include <memory>

#include "app/shell.hpp"
#include "commands/catch_all.hpp"

namespace harvo::app {
namespace {

// The page's side (ui/src/frame/leaving.ts). A page without it has no field to leave. It answers
// null once every save on its way has answered, or what to ask the user before the window goes.
constexpr const char* kLeaveFields =
    "const leave = window.__harvoLeave;\n"
    "if (typeof leave !== 'function') return null;\n"
    "const ask = await leave();\n"
    "return typeof ask === 'string' && ask !== '' ? ask : null;";

// Asked once the bound has passed: what the page would ask now (a change still waiting, or one
// refused since the close was asked), or null.
constexpr const char* kStillUnsaved =
    "const unsaved = window.__harvoUnsaved;\n"
    "const ask = typeof unsaved === 'function' ? unsaved() : null;\n"
    "return typeof ask === 'string' && ask !== '' ? ask : null;";

// How long a close waits for the page. The page's saves are served on this thread, so a save that
// reached the program has its answer before the bound can end the wait, a wait for a store held by
// another program included; the bound only ends a page that does not answer, or one whose saves
// still wait, which is then asked what it holds unsaved.
constexpr guint kLeaveBoundMs = 5000;
// How long a page has to say, once the bound has passed, what it holds unsaved: it answers at once
// unless it does not answer at all.
constexpr guint kLastWordBoundMs = 2000;

constexpr const char* kStay = "戻る";
constexpr const char* kClose = "閉じる";

// The page's answer, with its own reference on the wait it belongs to.
struct PageAnswer {
  Shell* shell;
  GCancellable* wait;
  ~PageAnswer() { g_object_unref(wait); }
};

void close_window(Shell& shell) {
  forget_close_request(shell);
  if (shell.window) gtk_widget_destroy(GTK_WIDGET(shell.window));
}

void end_bound(Shell& shell) {
  if (shell.close_bound) {
    g_source_remove(shell.close_bound);
    shell.close_bound = 0;
  }
}

void on_ask_response(GtkDialog* box, gint response, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  gtk_widget_destroy(GTK_WIDGET(box));
  commands::guarded_call("closing the window", [&] {
    // Kept, the window is asked anew at the next close.
    if (response == GTK_RESPONSE_ACCEPT) close_window(shell);
    else forget_close_request(shell);
  });
}

// The page holds something unsaved: the user decides whether the window goes. The close stays
// asked meanwhile, so that another close request adds no second question.
void ask_user(Shell& shell, const char* question) {
  end_bound(shell);
  GtkWidget* box = gtk_message_dialog_new(shell.window, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", question);
  gtk_dialog_add_button(GTK_DIALOG(box), kStay, GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), kClose, GTK_RESPONSE_ACCEPT);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL);
  if (shell.window) gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(shell.window));
  g_signal_connect(box, "response", G_CALLBACK(on_ask_response), &shell);
  gtk_widget_show(box);
}

void on_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PageAnswer> answer(static_cast<PageAnswer*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  const bool gone = g_cancellable_is_cancelled(answer->wait);
  // A page that failed to answer is closed all the same: the user asked for it.
  if (error && !gone) std::fprintf(stderr, "the page did not leave its fields: %s\n", error->message);
  if (error) g_error_free(error);
  char* question = value && jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  if (value) g_object_unref(value);
  // The window may be gone already (the bound passed), and with it the wait.
  if (!gone) {
    commands::guarded_call("closing the window", [&] {
      if (question) ask_user(*answer->shell, question);
      else close_window(*answer->shell);
    });
  }
  g_free(question);
}

gboolean on_last_word_bound(gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  shell.close_bound = 0;  // the source ends with this call
  std::fputs("the page did not answer the close in time\n", stderr);
  commands::guarded_call("closing the window", [&] { close_window(shell); });
  return G_SOURCE_REMOVE;
}

// Calls the page's side of a close under a new wait, bounded.
void call_page(Shell& shell, const char* body, guint bound_ms, GSourceFunc on_bound) {
  if (shell.close_wait) {
    g_cancellable_cancel(shell.close_wait);
    g_clear_object(&shell.close_wait);
  }
  shell.close_wait = g_cancellable_new();
  shell.close_bound = g_timeout_add(bound_ms, on_bound, &shell);
  auto answer = std::make_unique<PageAnswer>(&shell, G_CANCELLABLE(g_object_ref(shell.close_wait)));
  webkit_web_view_call_async_javascript_function(shell.view, body, -1, nullptr, nullptr, nullptr, shell.close_wait,
                                                 on_page_answer, answer.release());
}

// The page's saves still wait: it is asked what it holds unsaved, and the window goes on the
// answer, or once a page that does not answer at all has had its last bound.
gboolean on_bound(gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  shell.close_bound = 0;  // the source ends with this call
  commands::guarded_call("closing the window", [&] {
    if (shell.view) call_page(shell, kStillUnsaved, kLastWordBoundMs, on_last_word_bound);
    else close_window(shell);
  });
  return G_SOURCE_REMOVE;
}

// Whether the window waits for the page: only a page that is served can save what a field holds.
bool ask_page(Shell& shell) {
  if (shell.close_wait) return true;  // asked already; the answer, the user or the bound closes the window
  if (!shell.ready || !shell.view) return false;
  call_page(shell, kLeaveFields, kLeaveBoundMs, on_bound);
  return true;
}

}  // namespace

gboolean on_close_request(GtkWidget*, GdkEvent*, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  bool wait = false;
  // Nothing may be thrown back into GTK: a close that cannot wait closes at once.
  commands::guarded_call("closing the window", [&] { wait = ask_page(shell); });
  return wait ? TRUE : FALSE;
}

void forget_close_request(Shell& shell) {
  if (shell.close_wait) {
    g_cancellable_cancel(shell.close_wait);
    g_clear_object(&shell.close_wait);
  }
  end_bound(shell);
}

}  // namespace harvo::app
