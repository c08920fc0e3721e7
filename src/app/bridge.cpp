#include "app/bridge.hpp"

#include <functional>
#include <memory>
#include <string>

#include "app/dialogs.hpp"
#include "app/page_scheme.hpp"
#include "app/shell.hpp"
#include "app/update_service.hpp"
#include "commands/catch_all.hpp"
#include "commands/dispatcher.hpp"
#include "error_text.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace harvo::app {
namespace {

constexpr const char* kHandlerName = "harvo";

// Every message is a JSON text {kind, ...}; every reply is a JSON text {"ok": value} or
// {"err": text} (with the failure's kind beside the text of a command's, read by `refused`), so no
// value depends on how WebKit converts between JavaScript and native values. Follows
// commands::kRefusedScript inside one function.
constexpr std::string_view kBridgeBody = R"JS(
  const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.harvo;
  if (!handler) return;
  const post = (message) =>
    handler.postMessage(JSON.stringify(message)).then((text) => {
      const reply = JSON.parse(text);
      if ('err' in reply) throw refused(reply);
      return reply.ok;
    });
  window.__harvoBridge = {
    invoke(name, args) { return post({ kind: 'invoke', name, args: args === undefined ? {} : args }); },
    openDialog(options) { return post({ kind: 'open', options: options || {} }); },
    saveDialog(options) { return post({ kind: 'save', options: options || {} }); },
    checkUpdate() { return post({ kind: 'checkUpdate' }); },
  };
  // Web, mail and phone links that would open a new window (target "_blank", or Ctrl or Shift
  // held) go to the system's default program. Runs after the page's own handlers.
  window.addEventListener('click', (e) => {
    if (e.defaultPrevented || e.button !== 0 || e.metaKey || e.altKey) return;
    const link = e.target instanceof Element ? e.target.closest('a') : null;
    if (!(link instanceof HTMLAnchorElement) || !link.getAttribute('href')) return;
    if (link.target !== '_blank' && !e.ctrlKey && !e.shiftKey) return;
    let url;
    try { url = new URL(link.href); } catch { return; }
    if (!['http:', 'https:', 'mailto:', 'tel:'].includes(url.protocol)) return;
    e.preventDefault();
    post({ kind: 'openLink', url: url.href }).catch(() => {});
  });
})();)JS";

// Runs `fn` on the main thread: at once when called there, else queued to its loop. Always queued
// from another thread: g_main_context_invoke would run it on the calling thread whenever the loop
// is not running, as while the program closes and an update check still answers.
void on_main_thread(std::function<void()> fn) {
  if (g_main_context_is_owner(g_main_context_default())) return fn();
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        // Nothing may be thrown back into GTK; a reply that failed here is rejected when dropped.
        commands::guarded_call("answering the page", *static_cast<std::function<void()>*>(p));
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)), [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

// The page's call as WebKit holds it, with a reference on each.
struct ReplyRefs {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

void send(const ReplyRefs& refs, const char* text) {
  JSCValue* value = jsc_value_new_string(refs.context, text);
  webkit_script_message_reply_return_value(refs.reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(refs.reply);
  g_object_unref(refs.context);
}

constexpr const char* kNoAnswer = "{\"err\":\"no answer\"}";

// Rejects a call that was dropped unanswered, on the main thread. Runs in a destructor on whichever
// thread let go last, so it allocates nothing that could throw: the references were made when the
// call came in, and GLib's own allocation ends the program rather than throw.
void reject_unanswered(std::unique_ptr<ReplyRefs> refs) noexcept {
  if (g_main_context_is_owner(g_main_context_default())) return send(*refs, kNoAnswer);
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        send(*static_cast<ReplyRefs*>(p), kNoAnswer);
        return G_SOURCE_REMOVE;
      },
      refs.release(), [](gpointer p) { delete static_cast<ReplyRefs*>(p); });
}

// The page's pending promise. Answered exactly once, on the main thread; one that is dropped
// unanswered is rejected, so the page never waits forever.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : refs_(new ReplyRefs{webkit_script_message_reply_ref(reply), JSC_CONTEXT(g_object_ref(context))}) {}
  ~PendingReply() {
    if (refs_) reject_unanswered(std::move(refs_));
  }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void resolve(const std::string& json_text) { answer("{\"ok\":" + json_text + "}"); }
  void reject(const std::string& text) { answer("{\"err\":" + json::to_text(json::Value(text)) + "}"); }
  void settle(const commands::Reply& reply) { answer(commands::reply_json(reply)); }

 private:
  void answer(const std::string& text) {
    if (!refs_) return;
    send(*refs_, text.c_str());
    refs_.reset();
  }

  std::unique_ptr<ReplyRefs> refs_;
};

const std::string* string_member(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  return m && m->is_string() ? &m->as_string() : nullptr;
}

void serve_invoke(Shell& shell, const json::Value& message, std::shared_ptr<PendingReply> pending) {
  const std::string* name = string_member(message, "name");
  if (!name) return pending->reject("the call names no command");
  if (!shell.ready) return pending->reject("the program is still starting");
  static const json::Value kNoArgs = json::Object{};
  const json::Value* args = message.find("args");
  bool handled = shell.dispatcher.invoke_handler(
      *name, args ? *args : kNoArgs, false, shell.services, [pending](commands::Reply reply) {
        on_main_thread([pending, reply = std::move(reply)] { pending->settle(reply); });
      });
  if (!handled) pending->reject(commands::not_found_text(*name));
}

void serve_message(Shell& shell, JSCValue* message, const std::shared_ptr<PendingReply>& pending) {
  if (!jsc_value_is_string(message)) return pending->reject("the bridge takes JSON text");
  char* text = jsc_value_to_string(message);
  auto parsed = json::parse(text);
  g_free(text);
  if (!parsed || !parsed->is_object()) {
    return pending->reject(parsed ? "the bridge takes a JSON object" : parsed.error());
  }
  const json::Value& m = *parsed;
  const std::string* kind = string_member(m, "kind");
  if (!kind) {
    pending->reject("the message has no kind");
  } else if (*kind == "invoke") {
    serve_invoke(shell, m, pending);
  } else if (*kind == "open" || *kind == "save") {
    static const json::Value kNoOptions = json::Object{};
    const json::Value* options = m.find("options");
    show_file_dialog(shell.window, *kind == "save", options ? *options : kNoOptions,
                     [pending](commands::Reply answer) { pending->settle(answer); });
  } else if (*kind == "checkUpdate") {
    check_for_update(shell.tasks, shell.opener.updater_settings(),
                     [pending](commands::Reply answer) {
                       on_main_thread([pending, answer = std::move(answer)] { pending->settle(answer); });
                     });
  } else if (*kind == "openLink") {
    const std::string* url = string_member(m, "url");
    auto opened = url ? open_link(*url) : std::unexpected(std::string("no link"));
    if (opened) {
      pending->resolve("null");
    } else {
      pending->reject(opened.error());
    }
  } else {
    pending->reject("unknown message kind: " + *kind);
  }
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  std::shared_ptr<PendingReply> pending;
  // Nothing may be thrown back into GTK: the page gets the general sentence, as for a command, and
  // its call is rejected when `pending` goes unanswered.
  const bool served = commands::guarded_call("the bridge", [&] {
    pending = std::make_shared<PendingReply>(reply, jsc_value_get_context(message));
    serve_message(shell, message, pending);
  });
  if (!served && pending) {
    commands::guarded_call("answering the page", [&] { pending->reject(std::string(kFallback)); });
  }
  return TRUE;
}

}  // namespace

const std::string& bridge_script() {
  static const std::string script = "(() => {\n" + std::string(commands::kRefusedScript) + std::string(kBridgeBody);
  return script;
}

void install_bridge(WebKitUserContentManager* content, Shell& shell) {
  // Only the program's own page gets the bridge.
  const char* only_our_page[] = {"harvo://app/*", nullptr};
  WebKitUserScript* script =
      webkit_user_script_new(bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, only_our_page, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  g_signal_connect(content, "script-message-with-reply-received::harvo", G_CALLBACK(on_message), &shell);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName, nullptr);
}

}  // namespace harvo::app
