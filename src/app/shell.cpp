/*
 * Builds the program's one window: a WebKit view that loads the page from the in-program scheme,
 * with the bridge set on its content manager, and a policy handler that keeps the view on that
 * page. create_main_window records the window and view in the Shell; when the window is destroyed
 * it clears them and ends any close wait still pending. Its delete-event goes to the close
 * handling of leave_on_close. focus_main_window serves later activations and does nothing while
 * the window pointer is null.
 */
#include "app/shell.hpp"

#include <string>
#include <string_view>

#include "app/bridge.hpp"
#include "app/dialogs.hpp"
#include "app/leave_on_close.hpp"
#include "app/page_scheme.hpp"

namespace harvo::app {
namespace {

// The window shows the program's own page and nothing else: navigations away from it and new
// windows are refused (links go to the system's programs through the bridge instead).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // New windows are refused whatever their address; only navigation decisions are checked below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // Other decision types, such as responses, return FALSE and so get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request = webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(navigation));
  // A request may come without an address; it is not our page's. Read in place: nothing here may
  // throw back into GTK.
  const char* address = webkit_uri_request_get_uri(request);
  const std::string_view uri = address ? address : "";
  // Returning FALSE lets the load go on: anything under kPageOrigin passes, while an http address
  // from a clicked link is ignored here.
  if (uri.starts_with(kPageOrigin) || uri == "about:blank") return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void create_main_window(Shell& shell) {
  const WindowConfig& wc = shell.config.window;

  WebKitWebContext* context = webkit_web_context_get_default();
  // The scheme is registered on the default context before the view that uses it is created, so
  // the first load of the entry finds it.
  register_page_scheme(context);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  // The bridge is set on the content manager before the view takes that manager.
  install_bridge(content, shell);

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  // The view holds its own references to the settings and the content manager, so these creation
  // references are dropped.
  g_object_unref(settings);
  g_object_unref(content);

  GtkWidget* window = gtk_application_window_new(shell.application);
  gtk_widget_set_name(window, wc.label.c_str());
  gtk_window_set_role(GTK_WINDOW(window), wc.label.c_str());
  gtk_window_set_title(GTK_WINDOW(window), wc.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), wc.width, wc.height);
  // Only the minimum fields are read, since GDK_HINT_MIN_SIZE is the only hint flag passed.
  GdkGeometry min{};
  min.min_width = wc.min_width;
  min.min_height = wc.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &min, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));

  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), window);

  shell.window = GTK_WINDOW(window);
  shell.view = view;
  // The unary + turns the captureless lambda into a plain function pointer that G_CALLBACK can
  // cast.
  GCallback forget = G_CALLBACK(+[](GtkWidget*, gpointer data) {
    auto* s = static_cast<Shell*>(data);
    // With window and view cleared, focus_main_window and give_up see that no window is left to
    // touch.
    forget_close_request(*s);
    s->window = nullptr;
    s->view = nullptr;
  });
  g_signal_connect(window, "destroy", forget, &shell);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_close_request), &shell);

  std::string entry = std::string(kPageOrigin) + shell.config.entry;
  webkit_web_view_load_uri(view, entry.c_str());
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
}

void focus_main_window(Shell& shell) {
  GtkWindow* window = shell.window;
  // Before the window exists, or after it is destroyed, there is nothing to bring forward.
  if (!window) return;
  // Deiconify and show restore a minimized or hidden window before present raises and focuses it.
  gtk_window_deiconify(window);
  gtk_widget_show(GTK_WIDGET(window));
  gtk_window_present(window);
}

}  // namespace harvo::app
