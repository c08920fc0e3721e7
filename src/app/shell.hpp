#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>

#include "app/config.hpp"
#include "app/startup_glue.hpp"
#include "app/system_opener.hpp"
#include "commands/dispatcher.hpp"
#include "platform/background_tasks.hpp"

namespace harvo::app {

// Everything the running program holds: its configuration, the one window, the dispatcher and the
// values the start-up step registered. Lives on the main thread for the whole run.
struct Shell {
  AppConfig config;
  GtkApplication* application = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  // While a close of the window waits for the page to leave its fields, or for the user's answer
  // to what the page holds unsaved (app/leave_on_close.*): the wait, cancelled once the window goes
  // or stays, and the bound on the page's answer.
  GCancellable* close_wait = nullptr;
  guint close_bound = 0;
  // The box that says why the start-up step failed, while it shows in the window's place.
  GtkWindow* start_failure = nullptr;
  commands::Dispatcher dispatcher;
  SystemOpener opener;
  std::unique_ptr<StartedState> state;
  commands::Services services;
  // Set once the start-up step has returned; no command is served before.
  bool ready = false;
  int exit_code = 0;
  // The update check and installation. Declared last so that it is destroyed first: their work
  // stops and ends while the state and the opener it reaches still exist.
  platform::BackgroundTasks tasks;
};

// Creates the window "main" with its web view and starts loading the page.
void create_main_window(Shell& shell);

// A second start of the program: restore, show and focus the window. Does nothing before the
// window exists; a failing window operation does not stop the next one.
void focus_main_window(Shell& shell);

}  // namespace harvo::app
