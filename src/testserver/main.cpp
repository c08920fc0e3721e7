// Serves the embedded page over HTTP on 127.0.0.1 and forwards the page's calls to the same
// dispatcher the desktop program uses. A test tool: it is not installed with the program.

#include <httplib.h>

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>

#include "commands/dispatcher.hpp"
#include "embedded/embedded_file.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"
#include "testserver/test_host.hpp"

namespace {

// Installs the bridge before the page's own scripts run, so the page code is the same as in the
// desktop program. Follows commands::kRefusedScript inside one function.
constexpr std::string_view kBridgeBody = R"(
  window.__harvoBridge = {
    invoke(name, args) {
      return fetch('/invoke/' + encodeURIComponent(name), {
        method: 'POST',
        headers: { 'content-type': 'application/json' },
        body: JSON.stringify(args === undefined ? {} : args),
      }).then((r) => r.json()).then((j) => ('err' in j ? Promise.reject(refused(j)) : j.ok));
    },
    openDialog(options) { return fetch('/dialog/open', { method: 'POST', body: JSON.stringify(options || {}) }).then((r) => r.json()); },
    saveDialog(options) { return fetch('/dialog/save', { method: 'POST', body: JSON.stringify(options || {}) }).then((r) => r.json()); },
    checkUpdate() {
      return fetch('/update/check', { method: 'POST' }).then((r) => (r.ok ? r.json() : r.text().then((t) => Promise.reject(t))));
    },
  };
})();
</script>)";

// Picks the Content-Type by the path's ending alone, case-sensitively; any other ending, or none,
// is sent as application/octet-stream.
std::string mime_of(std::string_view path) {
  auto ends = [&](std::string_view s) { return path.size() >= s.size() && path.substr(path.size() - s.size()) == s; };
  if (ends(".html")) return "text/html; charset=utf-8";
  if (ends(".js")) return "text/javascript; charset=utf-8";
  if (ends(".css")) return "text/css; charset=utf-8";
  if (ends(".svg")) return "image/svg+xml";
  if (ends(".png")) return "image/png";
  if (ends(".ttf")) return "font/ttf";
  if (ends(".json")) return "application/json";
  return "application/octet-stream";
}

// The command line's settings; a port of 0 means the server takes any free port.
struct Options {
  std::filesystem::path data_dir;
  int port = 0;
};

// Reads the arguments left to right. An unknown argument, or a flag with no value after it,
// returns false, and a repeated flag overrides the earlier one.
bool parse_options(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--data-dir" && i + 1 < argc) {
      o.data_dir = argv[++i];
    } else if (a == "--port" && i + 1 < argc) {
      o.port = std::stoi(argv[++i]);
    } else {
      return false;
    }
  }
  // A data folder is the one required setting.
  return !o.data_dir.empty();
}

}  // namespace

// Exits with 2 on a bad command line and with 1 when start-up or binding fails; otherwise it
// serves until the server stops.
int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options)) {
    std::fprintf(stderr, "usage: harvo-testserver --data-dir DIR [--port N]\n");
    return 2;
  }
  // The start-up step runs once, before any route exists, so no request can reach a half-built
  // host.
  auto host = harvo::testserver::TestHost::start(options.data_dir);
  if (!host) {
    std::fprintf(stderr, "Failed to setup app: %s\n", host.error().c_str());
    return 1;
  }
  harvo::commands::Dispatcher dispatcher;
  std::mutex one_at_a_time;  // commands run one at a time, as on the window's thread

  httplib::Server server;
  // The command name is the URL-decoded rest of the path, so names with reserved characters arrive
  // whole.
  server.Post(R"(/invoke/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
    std::string name = httplib::detail::decode_url(req.matches[1], false);
    // Only an exact "application/octet-stream" header marks a raw call; its body is not parsed as
    // JSON, and the arguments stay an empty object.
    bool raw = req.get_header_value("content-type") == "application/octet-stream";
    harvo::json::Value args = harvo::json::Object{};
    // An empty body gives the same empty object that the bridge sends for a call with no
    // arguments.
    if (!raw && !req.body.empty()) {
      auto parsed = harvo::json::parse(req.body);
      if (!parsed) {
        // Bad JSON gets a 400 with the parser's text, and the dispatcher is never called.
        res.status = 400;
        res.set_content(parsed.error(), "text/plain");
        return;
      }
      args = std::move(*parsed);
    }
    harvo::commands::Reply reply;
    {
      // The lock covers only the dispatch, so parsing and reply writing for other requests can run
      // alongside it.
      std::lock_guard lock(one_at_a_time);
      reply = dispatcher.invoke(name, args, (*host)->services(), raw);
    }
    res.set_content(harvo::commands::reply_json(reply), "application/json");
  });
  // Both dialog routes take from the same queue, in the order a test set the answers; the request
  // body is not read.
  server.Post("/dialog/open", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(harvo::json::to_text((*host)->next_dialog_answer()), "application/json");
  });
  server.Post("/dialog/save", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(harvo::json::to_text((*host)->next_dialog_answer()), "application/json");
  });
  // What the page's update check answers: null (no newer release) until a test sets a release
  // record, or {"fail": text} for a check that fails with that text.
  std::mutex update_mutex;
  // Shared by the check route and the test route that sets it; both touch it only under
  // update_mutex.
  harvo::json::Value update_answer = nullptr;
  server.Post("/update/check", [&](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(update_mutex);
    // Only an object whose "fail" member is a string counts as a failure; any other object is sent
    // back as the release record.
    const harvo::json::Value* fail = update_answer.is_object() ? update_answer.find("fail") : nullptr;
    if (fail && fail->is_string()) {
      // A non-2xx status makes the bridge's checkUpdate reject with the response text.
      res.status = 503;
      res.set_content(fail->as_string(), "text/plain; charset=utf-8");
      return;
    }
    res.set_content(harvo::json::to_text(update_answer), "application/json");
  });
  server.Post("/__test/update-check", [&](const httplib::Request& req, httplib::Response& res) {
    auto parsed = harvo::json::parse(req.body);
    // Anything but null or an object is refused with a 400 and leaves the earlier answer in place.
    if (!parsed || !(parsed->is_null() || parsed->is_object())) {
      res.status = 400;
      return;
    }
    std::lock_guard lock(update_mutex);
    update_answer = std::move(*parsed);
    res.set_content("null", "application/json");
  });
  // Test settings: the answers the next dialogs give, and what the page asked the system to open.
  server.Post("/__test/dialog-answers", [&](const httplib::Request& req, httplib::Response& res) {
    auto parsed = harvo::json::parse(req.body);
    if (!parsed || !parsed->is_array()) {
      res.status = 400;
      return;
    }
    (*host)->set_dialog_answers(parsed->as_array());
    res.set_content("null", "application/json");
  });
  server.Get("/__test/opened", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(harvo::json::to_text((*host)->opened()), "application/json");
  });
  server.Get(R"(/(.*))", [&](const httplib::Request& req, httplib::Response& res) {
    std::string path = req.matches[1];
    // The bare root serves index.html.
    if (path.empty()) path = "index.html";
    // A "fonts/" path is looked up among the font files without that six-character prefix; if it
    // is not found there, the lookup falls through to the page files.
    if (path.rfind("fonts/", 0) == 0) {
      if (auto f = harvo::embedded::find_file(harvo::embedded::font_files(), path.substr(6))) {
        res.set_content(std::string(f->bytes()), "font/ttf");
        return;
      }
    }
    const auto* file = harvo::embedded::find_file(harvo::embedded::page_files(), path);
    if (!file) {
      res.status = 404;
      return;
    }
    std::string content(file->bytes());
    // The bridge goes right after the first "<head>" (six characters), or at the very start when
    // there is none, so it runs before the page's own scripts. The wrapper opens here and
    // kBridgeBody closes it, which keeps kRefusedScript's names inside one function where invoke
    // can use refused.
    if (path == "index.html") {
      auto head = content.find("<head>");
      content.insert(head == std::string::npos ? 0 : head + 6,
                     "<script>\n(() => {\n" + std::string(harvo::commands::kRefusedScript) + std::string(kBridgeBody));
    }
    res.set_content(content, mime_of(path));
  });

  int port = options.port;
  // With no port given, any free port is bound and returned; a failed bind either way leaves a
  // negative port.
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port < 0) {
    std::fprintf(stderr, "could not listen on 127.0.0.1\n");
    return 1;
  }
  // The URL is printed and flushed before listening blocks, so a process reading this program's
  // output learns the port once the server can take calls.
  std::printf("http://127.0.0.1:%d/\n", port);
  std::fflush(stdout);
  // Blocks until the server stops.
  server.listen_after_bind();
  return 0;
}
