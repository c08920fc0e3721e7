/*
 * Hands targets from the page to the desktop's default programs through GIO: absolute paths become
 * file URIs, other targets must carry one of four allowed schemes, and both go through launch.
 * SystemOpener also reports the running program's folder and holds the updater settings.
 */
#include "app/system_opener.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <array>
#include <cstring>

#include "platform/program_dir.hpp"

namespace harvo::app {
namespace {

Expected<void, std::string> launch(const char* uri) {
  GAppLaunchContext* context = nullptr;
  // Without a display the launch still runs, with a null launch context.
  if (GdkDisplay* display = gdk_display_get_default()) {
    context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
  }
  GError* error = nullptr;
  gboolean ok = g_app_info_launch_default_for_uri(uri, context, &error);
  if (context) g_object_unref(context);
  if (!ok) {
    std::string message = error ? error->message : "no program to open it";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

}  // namespace

bool is_openable_link(const std::string& uri) {
  // A string with no valid scheme, such as a relative path, gives null and is refused; the
  // comparison below ignores case, so "HTTPS:" passes.
  char* scheme = g_uri_parse_scheme(uri.c_str());
  if (!scheme) return false;
  static constexpr std::array<const char*, 4> kSchemes{"http", "https", "mailto", "tel"};
  bool ok = false;
  for (const char* s : kSchemes) ok = ok || g_ascii_strcasecmp(scheme, s) == 0;
  g_free(scheme);
  return ok;
}

Expected<void, std::string> open_link(const std::string& uri) {
  if (!is_openable_link(uri)) return std::unexpected("not a web, mail or phone link");
  return launch(uri.c_str());
}

Expected<void, std::string> SystemOpener::open_with_system(const std::string& target) {
  // Only a leading '/' marks a file: "~/notes.txt" or a relative path goes to open_link and is
  // refused there.
  if (!target.empty() && target.front() == '/') {
    GError* error = nullptr;
    char* uri = g_filename_to_uri(target.c_str(), nullptr, &error);
    if (!uri) {
      std::string message = error ? error->message : "bad file name";
      if (error) g_error_free(error);
      return std::unexpected(message);
    }
    auto result = launch(uri);
    g_free(uri);
    return result;
  }
  return open_link(target);
}

std::filesystem::path SystemOpener::program_dir() const { return platform::running_program_dir(); }

}  // namespace harvo::app
