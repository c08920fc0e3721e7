#include "app/run.hpp"

#include <gtk/gtk.h>

#include <cstdio>

#include "app/shell.hpp"
#include "app/start_failure.hpp"
#include "app/update_service.hpp"
#include "commands/catch_all.hpp"

namespace harvo::app {
namespace {

void fail_to_start(const char* error) { std::fprintf(stderr, "アプリの起動に失敗しました: %s\n", error); }

// The program cannot go on: close the window, if any, and end the loop with a failure.
void give_up(Shell& shell) {
  shell.exit_code = 1;
  if (shell.window) gtk_widget_destroy(GTK_WIDGET(shell.window));
  g_application_quit(G_APPLICATION(shell.application));
}

// The window loop is ready: create the window (its page starts loading), then run the start-up
// step once. The page's calls are delivered through this same loop, so none is served before the
// step has returned. Later activations come from second starts of the program.
void activate(Shell& shell) {
  if (present_start_failure(shell)) return;
  if (shell.window || shell.ready) {
    focus_main_window(shell);
    return;
  }
  create_main_window(shell);

  shell.opener.install_updater(updater_settings());
  auto started = run_startup(data_folder(shell.config.identifier));
  if (!started) return stop_with_message(shell, "Failed to setup app: " + started.error());
  shell.state = std::move(*started);
  shell.services = services_of(*shell.state, shell.opener, shell.tasks);
  shell.ready = true;
}

// Nothing may be thrown back into GTK: a start that throws ends like a start-up step that failed,
// with the cause in the log; a running program stays as it is.
void on_activate(GtkApplication*, gpointer data) {
  Shell& shell = *static_cast<Shell*>(data);
  if (!commands::guarded_call("starting the program", [&] { activate(shell); }) && !shell.ready) give_up(shell);
}

}  // namespace

int run(const char* program) {
  Shell shell;
  shell.config = build_app_config();

  if (!gtk_init_check(nullptr, nullptr)) {
    fail_to_start("cannot open the display");
    return 1;
  }
  shell.application = gtk_application_new(shell.config.identifier.c_str(), G_APPLICATION_DEFAULT_FLAGS);
  g_set_application_name(shell.config.product_name.c_str());
  g_signal_connect(shell.application, "activate", G_CALLBACK(on_activate), &shell);

  GError* error = nullptr;
  if (!g_application_register(G_APPLICATION(shell.application), nullptr, &error)) {
    fail_to_start(error ? error->message : "the application could not be registered");
    if (error) g_error_free(error);
    g_object_unref(shell.application);
    return 1;
  }
  // The second process's arguments have no effect: the loop sees only the program's name.
  char* argv[] = {const_cast<char*>(program), nullptr};
  int status = g_application_run(G_APPLICATION(shell.application), 1, argv);
  g_object_unref(shell.application);
  if (status != 0 && shell.exit_code == 0) {
    fail_to_start("the window loop ended with an error");
    return status;
  }
  return shell.exit_code;
}

}  // namespace harvo::app
