#pragma once

// A started program on a temp data folder, for calling commands the way the page does.

#include <gtest/gtest.h>

#include <string>

#include "commands/dispatcher.hpp"
#include "db/temp_folder.hpp"
#include "json/parse.hpp"
#include "startup/startup.hpp"

namespace harvo::testing {

class StartedProgram {
 public:
  StartedProgram() { restart(); }

  // Runs the start-up step again on the same folder, as a new start of the program would.
  void restart() {
    started_ = {};
    auto s = startup::run_startup(dir_.path());
    ASSERT_TRUE(s) << s.error();
    started_ = std::move(*s);
    services_.db = started_.db.get();
    services_.data_dir = &started_.data_dir;
    services_.trouble = &started_.trouble;
  }

  // {"ok":…} or {"err":"…"} as the test server answers.
  std::string call(std::string_view name, const std::string& args = "{}") {
    auto parsed = json::parse(args);
    EXPECT_TRUE(parsed) << args;
    auto reply = dispatcher_.invoke(name, *parsed, services_);
    if (!reply) {
      std::string out = "{\"err\":";
      json::append_string(out, reply.error());
      return out + "}";
    }
    return "{\"ok\":" + *reply + "}";
  }

  static std::string quoted(const std::string& text) {
    std::string out;
    json::append_string(out, text);
    return out;
  }

  const std::filesystem::path& dir() const { return dir_.path(); }
  db::Connection& conn() { return started_.db->conn; }
  startup::Started& started() { return started_; }

 private:
  TempFolder dir_;
  startup::Started started_;
  commands::Services services_;
  commands::Dispatcher dispatcher_;
};

}  // namespace harvo::testing
