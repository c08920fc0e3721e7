#include "app/page_scheme.hpp"

#include "embedded/embedded_file.hpp"

namespace harvo::app {
namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

const embedded::EmbeddedFile* file_for(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) path = "index.html";
  if (path.starts_with("fonts/")) return embedded::find_file(embedded::font_files(), path.substr(6));
  return embedded::find_file(embedded::page_files(), path);
}

// A callback of WebKit: nothing here may throw, so it makes nothing that the C++ library allocates
// (GLib ends the program when its own allocation fails, rather than throw).
void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const embedded::EmbeddedFile* file = file_for(path ? path : "");
  if (!file) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", path ? path : "");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  std::string_view bytes = file->bytes();
  // The bytes live in the program image for its whole run: no copy, nothing to free.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes.size()), content_type_of(file->path));
  g_object_unref(stream);
}

}  // namespace

const char* content_type_of(std::string_view path) {
  if (ends_with(path, ".html")) return "text/html";
  if (ends_with(path, ".js") || ends_with(path, ".mjs")) return "text/javascript";
  if (ends_with(path, ".css")) return "text/css";
  if (ends_with(path, ".svg")) return "image/svg+xml";
  if (ends_with(path, ".png")) return "image/png";
  if (ends_with(path, ".ttf")) return "font/ttf";
  if (ends_with(path, ".woff2")) return "font/woff2";
  if (ends_with(path, ".json")) return "application/json";
  return "application/octet-stream";
}

void register_page_scheme(WebKitWebContext* context) {
  webkit_web_context_register_uri_scheme(context, kPageScheme, serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  // Module scripts are fetched in CORS mode; the page's own origin must be allowed to load them.
  webkit_security_manager_register_uri_scheme_as_secure(security, kPageScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kPageScheme);
}

}  // namespace harvo::app
