#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace harvo::app {

struct Shell;

// The page's one way to the native side: `window.__harvoBridge` with invoke(name, args),
// openDialog(options), saveDialog(options) and checkUpdate(), installed before the page's own
// scripts run, plus the link handling that hands web, mail and phone links to the system.
// Calls arrive through a script message handler whose reply resolves or rejects the promise.
void install_bridge(WebKitUserContentManager* content, Shell& shell);

// The script installed at document start (exposed for tests).
const std::string& bridge_script();

}  // namespace harvo::app
