#pragma once

// A started program whose host has a temp program folder and an updater pointed at a local
// release server, for calling the update commands the way the page does.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "db/store_files.hpp"
#include "json/parse.hpp"
#include "startup/startup.hpp"
#include "update/apply_update.hpp"
#include "update/release_fixture.hpp"

namespace harvo::testing {

class UpdateProgram {
 public:
  UpdateProgram() {
    auto s = startup::run_startup(data_.path());
    EXPECT_TRUE(s) << (s ? "" : s.error());
    if (s) started_ = std::move(*s);
    services_.db = started_.db.get();
    services_.data_dir = &started_.data_dir;
    services_.trouble = &started_.trouble;
    services_.app = &app;
    services_.tasks = &tasks_;
    lay_program_folder(program_dir());
    update::UpdaterSettings& u = app.settings;
    u.endpoint = server.url("/latest.json");
    u.public_key = key.public_key_base64();
    u.current_version = "1.3.0";
    u.platform = "linux-x86_64";
    u.program_dir = program_dir();
    u.program_file = "harvo";
    u.allow_loopback_http = true;
    u.restart = [this](const std::filesystem::path& p) { app.restarts.push_back(p); };
  }

  // {"ok":…} or {"err":"…"} as the test server answers.
  std::string call(std::string_view name, const std::string& args = "{}") {
    auto parsed = json::parse(args);
    EXPECT_TRUE(parsed) << args;
    auto reply = dispatcher.invoke(name, *parsed, services_);
    if (!reply) {
      std::string out = "{\"err\":";
      json::append_string(out, reply.error());
      return out + "}";
    }
    return "{\"ok\":" + *reply + "}";
  }

  // Serves a package of these entries, signed by `signer`, as release `version`.
  void publish(const std::string& version, const std::string& package, const MinisignKey& signer) {
    server.set_package(package);
    server.set_manifest(server.manifest_for(version, signer.sign(package)));
  }

  std::filesystem::path program_dir() const { return programs_ / "ハルボ"; }
  const std::filesystem::path& data_dir() const { return data_.path(); }
  startup::Db& db() { return *started_.db; }
  commands::Services& services() { return services_; }

  MinisignKey key;
  ReleaseServer server;
  TestApp app;
  commands::Dispatcher dispatcher;

 private:
  TempFolder data_;
  TempFolder programs_;
  startup::Started started_;
  commands::Services services_;
  // Last, so that an update still at work ends before the store and the app go.
  platform::BackgroundTasks tasks_;
};

// The copy before the update that `call` made, found by listing the store's backup folder before
// and after it: the minute in its name may have turned by the time the call answers. Empty unless
// the call left exactly one new file there, and one of that name.
inline std::filesystem::path copy_made_by(const UpdateProgram& p, const std::function<void()>& call) {
  const std::filesystem::path folder = p.data_dir() / "backup";
  const std::vector<std::string> before = names_in(folder);
  call();
  std::vector<std::string> made;
  for (const std::string& name : names_in(folder)) {
    if (std::find(before.begin(), before.end(), name) == before.end()) made.push_back(name);
  }
  const std::string ending =
      update::before_update_copy_path(p.data_dir(), "").filename().string().substr(std::string("auto-").size());
  if (made.size() != 1 || !made[0].starts_with("auto-") || !made[0].ends_with(ending)) return {};
  return folder / made[0];
}

}  // namespace harvo::testing
