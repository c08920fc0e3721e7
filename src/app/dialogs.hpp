#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "commands/catch_all.hpp"
#include "json/value.hpp"

namespace harvo::app {

// Shows the native open or save dialog over the window. Options (all optional): "title",
// "defaultPath" (a file name or a path), "filters" (a list of {name, extensions}) and, for
// opening, "multiple". `done` receives, as JSON text, the chosen path, a list of paths when
// "multiple" is true, or null when the user cancels; or the general sentence when reading the
// choice failed.
void show_file_dialog(GtkWindow* parent, bool save, const json::Value& options, commands::Responder done);

// Answers the page's alert and confirm with native message boxes; other script dialogs keep
// WebKit's own handling. Connect to the web view's "script-dialog" signal with the window as data.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer window);

}  // namespace harvo::app
