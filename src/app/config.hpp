#pragma once

#include <string>

namespace harvo::app {

// The window's fixed options; nothing of it is read from a file or the environment.
struct WindowConfig {
  std::string label = "main";
  std::string title;
  int width = 1366;
  int height = 800;
  int min_width = 1100;
  int min_height = 640;
};

// The program's fixed configuration.
struct AppConfig {
  std::string product_name;  // also the window's title
  std::string version;
  // Names the single-instance guard on the session bus and the data folder.
  std::string identifier;
  // The page's entry file, served from inside the program.
  std::string entry;
  WindowConfig window;
};

AppConfig app_config();

// Builds the configuration on a thread with an 8 MiB stack and waits for it. When that thread
// cannot be created the program stops with its message; a failure while building is raised again
// on the calling thread.
AppConfig build_app_config();

}  // namespace harvo::app
