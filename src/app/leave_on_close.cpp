#include "app/leave_on_close.hpp"

#include <cstdio>
#include <memory>

#include "app/shell.hpp"
#include "commands/catch_all.hpp"

namespace harvo::app {
namespace {

// The page's side (ui/src/frame/leaving.ts). A page without it has no field to leave.
constexpr const char* kLeaveFields =
    "const leave = window.__harvoLeave;\n"
    "if (typeof leave === 'function') await leave();\n"
    "return null;";

// How long a close waits for the page. The page's saves are served on this thread, so a save that
// reached the program has its answer before the bound can end the wait, a wait for a store held by
// another program included; the bound only ends a page that does not answer.
constexpr guint kLeaveBoundMs = 5000;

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

void on_page_answer(GObject* view, GAsyncResult* result, gpointer data) {
  const std::unique_ptr<PageAnswer> answer(static_cast<PageAnswer*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (value) g_object_unref(value);
  const bool gone = g_cancellable_is_cancelled(answer->wait);
  // A page that failed to leave its fields is closed all the same: the user asked for it.
  if (error && !gone) std::fprintf(stderr, "the page did not leave its fields: %s\n", error->message);
  if (error) g_error_free(error);
  // The window may be gone already (the bound passed), and with it the wait.
  if (gone) return;
  commands::guarded_call("closing the window", [&] { close_window(*answer->shell); });
}

gboolean on_bound(gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  shell.close_bound = 0;  // the source ends with this call
  std::fputs("the page did not answer the close in time\n", stderr);
  commands::guarded_call("closing the window", [&] { close_window(shell); });
  return G_SOURCE_REMOVE;
}

// Whether the window waits for the page: only a page that is served can save what a field holds.
bool ask_page(Shell& shell) {
  if (shell.close_wait) return true;  // asked already; the answer or the bound closes the window
  if (!shell.ready || !shell.view) return false;
  shell.close_wait = g_cancellable_new();
  shell.close_bound = g_timeout_add(kLeaveBoundMs, on_bound, &shell);
  auto answer = std::make_unique<PageAnswer>(&shell, G_CANCELLABLE(g_object_ref(shell.close_wait)));
  webkit_web_view_call_async_javascript_function(shell.view, kLeaveFields, -1, nullptr, nullptr, nullptr,
                                                 shell.close_wait, on_page_answer, answer.release());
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
  if (shell.close_bound) {
    g_source_remove(shell.close_bound);
    shell.close_bound = 0;
  }
}

}  // namespace harvo::app
