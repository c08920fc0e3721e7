/*
 * Turns the page's JSON options into a native GTK open or save dialog, and shows native message
 * boxes for the page's alert and confirm. show_file_dialog reads the options leniently, adds
 * filters and a starting place, then hands a heap job to the response callback, which frees the
 * job and the dialog. on_script_dialog keeps a reference on WebKit's dialog until the box's
 * response closes it.
 */
#include "app/dialogs.hpp"

#include <filesystem>
#include <memory>
#include <string>

#include "json/write.hpp"

namespace harvo::app {
namespace {

// A missing key, a non-object `options` and a value of another type all read as absent.
const std::string* string_member(const json::Value& options, std::string_view key) {
  const json::Value* v = options.is_object() ? options.find(key) : nullptr;
  return v && v->is_string() ? &v->as_string() : nullptr;
}

// Only a real JSON true counts, so "multiple": 1 or "yes" reads as false.
bool bool_member(const json::Value& options, std::string_view key) {
  const json::Value* v = options.is_object() ? options.find(key) : nullptr;
  return v && v->is_bool() && v->as_bool();
}

// "*.xlsx" matches whatever the case of the file's extension: "*.[xX][lL][sS][xX]".
std::string any_case_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    // Only ASCII letters get both cases; other bytes, such as UTF-8, are copied unchanged.
    if (g_ascii_isalpha(c)) {
      pattern += '[';
      pattern += g_ascii_tolower(c);
      pattern += g_ascii_toupper(c);
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']') {
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

void add_filters(GtkFileChooser* chooser, const json::Value& options) {
  const json::Value* filters = options.is_object() ? options.find("filters") : nullptr;
  // Without a "filters" array, no filter is added and every file shows.
  if (!filters || !filters->is_array()) return;
  for (const json::Value& f : filters->as_array()) {
    const std::string* name = string_member(f, "name");
    const json::Value* extensions = f.is_object() ? f.find("extensions") : nullptr;
    // An entry with no "extensions" array adds no filter, even when it has a name.
    if (!extensions || !extensions->is_array()) continue;
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, name ? name->c_str() : "");
    for (const json::Value& e : extensions->as_array()) {
      if (!e.is_string()) continue;
      // A bare "*" matches every file, whereas any_case_pattern would give "*.[*]".
      if (e.as_string() == "*") {
        gtk_file_filter_add_pattern(filter, "*");
      } else {
        gtk_file_filter_add_pattern(filter, any_case_pattern(e.as_string()).c_str());
      }
    }
    gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
  }
}

void apply_default_path(GtkFileChooser* chooser, bool save, const std::string& default_path) {
  namespace fs = std::filesystem;
  fs::path path(default_path);
  std::error_code ec;
  // When the path is an existing absolute folder, the dialog opens there and nothing is named or
  // selected.
  if (path.is_absolute() && fs::is_directory(path, ec)) {
    gtk_file_chooser_set_current_folder(chooser, path.c_str());
    return;
  }
  fs::path folder = path.parent_path();
  // A relative path's folder is ignored. For "/home/u/out/a.xlsx", the dialog opens in
  // "/home/u/out" if that folder exists.
  if (path.is_absolute() && !folder.empty() && fs::is_directory(folder, ec)) {
    gtk_file_chooser_set_current_folder(chooser, folder.c_str());
  }
  // The name is suggested even for a relative path, so "a.xlsx" leaves the folder unchanged and
  // fills in the name.
  if (save && path.has_filename()) gtk_file_chooser_set_current_name(chooser, path.filename().c_str());
  // When opening, a file is preselected only if it exists as a regular file.
  if (!save && path.is_absolute() && fs::is_regular_file(path, ec)) gtk_file_chooser_select_filename(chooser, path.c_str());
}

json::Value chosen(GtkFileChooser* chooser, bool many) {
  if (!many) {
    char* name = gtk_file_chooser_get_filename(chooser);
    // With no file chosen, the result is JSON null.
    if (!name) return nullptr;
    json::Value v = std::string(name);
    g_free(name);
    return v;
  }
  json::Array paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  // Each name is copied before the list and its strings are freed.
  for (GSList* n = names; n; n = n->next) paths.emplace_back(std::string(static_cast<char*>(n->data)));
  g_slist_free_full(names, g_free);
  return paths;
}

struct FileDialogJob {
  bool many;
  commands::Responder done;
};

// Nothing may be thrown back into GTK: a choice that cannot be read is answered with the general
// sentence, as a command's failure is, and the job and the dialog are released whatever happens.
void on_file_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  // Taking ownership here frees the job on every path, including a throw.
  const std::unique_ptr<FileDialogJob> job(static_cast<FileDialogJob*>(data));
  commands::guarded_call("answering the file dialog", [&] {
    // Any response other than accept, such as cancel or closing the dialog, answers null.
    commands::Reply answer = std::string("null");
    if (response == GTK_RESPONSE_ACCEPT) {
      try {
        answer = json::to_text(chosen(GTK_FILE_CHOOSER(dialog), job->many));
      } catch (...) {
        answer = std::unexpected(commands::log_thrown("reading the chosen files"));
      }
    }
    job->done(std::move(answer));
  });
  // This drops the reference from gtk_file_chooser_native_new, which kept the dialog alive until
  // now.
  g_object_unref(dialog);
}

void on_message_box_response(GtkDialog* box, gint response, gpointer data) {
  auto* dialog = static_cast<WebKitScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    // Only OK confirms; cancel, or closing the box by its frame, answers false.
    webkit_script_dialog_confirm_set_confirmed(dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(dialog);
  // This releases the reference taken in on_script_dialog.
  webkit_script_dialog_unref(dialog);
  gtk_widget_destroy(GTK_WIDGET(box));
}

}  // namespace

void show_file_dialog(GtkWindow* parent, bool save, const json::Value& options, commands::Responder done) {
  const std::string* title = string_member(options, "title");
  // "multiple" is ignored when saving.
  bool many = !save && bool_member(options, "multiple");
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      title ? title->c_str() : (save ? "保存する場所を選ぶ" : "ファイルを選ぶ"), parent,
      save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, save ? "保存" : "開く", "やめる");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(chooser, many);
  if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  add_filters(chooser, options);
  // An empty "defaultPath" is treated as none.
  if (const std::string* path = string_member(options, "defaultPath"); path && !path->empty()) {
    apply_default_path(chooser, save, *path);
  }
  // The response handler owns the job and frees it.
  auto* job = new FileDialogJob{many, std::move(done)};
  g_signal_connect(dialog, "response", G_CALLBACK(on_file_dialog_response), job);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer window) {
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  // Returning FALSE leaves prompt and other dialog types to WebKit.
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
  GtkWindow* parent = GTK_WINDOW(window);
  GtkWidget* box = gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                          alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                          webkit_script_dialog_get_message(dialog));
  if (!alert) gtk_dialog_add_button(GTK_DIALOG(box), "やめる", GTK_RESPONSE_CANCEL);
  gtk_dialog_add_button(GTK_DIALOG(box), "OK", GTK_RESPONSE_OK);
  // Enter chooses OK.
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
  gtk_window_set_title(GTK_WINDOW(box), gtk_window_get_title(parent));
  // The page's script waits for the answer; the window's loop keeps running meanwhile.
  webkit_script_dialog_ref(dialog);
  g_signal_connect(box, "response", G_CALLBACK(on_message_box_response), dialog);
  gtk_widget_show(box);
  return TRUE;
}

}  // namespace harvo::app
