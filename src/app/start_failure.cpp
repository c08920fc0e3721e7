#include "app/start_failure.hpp"

#include <cstdio>

namespace harvo::app {
namespace {

constexpr const char* kClose = "閉じる";

void on_response(GtkDialog* box, gint, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  shell.start_failure = nullptr;
  gtk_widget_destroy(GTK_WIDGET(box));
  g_application_quit(G_APPLICATION(shell.application));
}

}  // namespace

void stop_with_message(Shell& shell, const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::fflush(stderr);
  shell.exit_code = 1;
  // The text is shown as it is: "%s" keeps a path with a per cent sign or markup from being read
  // as either.
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE, "%s",
                                          message.c_str());
  gtk_window_set_title(GTK_WINDOW(box), shell.config.product_name.c_str());
  gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
  gtk_dialog_add_button(GTK_DIALOG(box), kClose, GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
  // The box keeps the program running in the window's place: it joins the application before the
  // window goes, so the loop never finds itself without a window.
  gtk_window_set_application(GTK_WINDOW(box), shell.application);
  g_signal_connect(box, "response", G_CALLBACK(on_response), &shell);
  shell.start_failure = GTK_WINDOW(box);
  if (shell.window) gtk_widget_destroy(GTK_WIDGET(shell.window));
  gtk_widget_show_all(box);
  gtk_window_present(GTK_WINDOW(box));
}

bool present_start_failure(Shell& shell) {
  if (!shell.start_failure) return false;
  gtk_window_present(shell.start_failure);
  return true;
}

}  // namespace harvo::app
