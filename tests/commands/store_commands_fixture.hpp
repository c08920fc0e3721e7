#pragma once

// A started program on a temp data folder, for calling commands the way the page does, and what
// those calls take and answer.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "commands/dispatcher.hpp"
#include "db/temp_folder.hpp"
#include "json/parse.hpp"
#include "startup/startup.hpp"

namespace harvo::testing {

class StartedProgram {
 public:
  StartedProgram() { restart(); }
  // Started on a data folder that `prepare` lays out first.
  explicit StartedProgram(const std::function<void(const std::filesystem::path&)>& prepare) {
    prepare(dir_);
    restart();
  }
  // A second program started on the data folder of `first`, as another user of the same folder
  // starts one; the folder goes once neither uses it.
  static StartedProgram beside(const StartedProgram& first) { return StartedProgram(first.owned_, first.dir_); }
  // Started on a data folder that the caller keeps.
  static StartedProgram on(const std::filesystem::path& folder) { return StartedProgram(nullptr, folder); }

  // Runs the start-up step again on the same folder, as a new start of the program would.
  void restart() {
    started_ = {};
    auto s = startup::run_startup(dir_);
    ASSERT_TRUE(s) << s.error();
    started_ = std::move(*s);
    services_.db = started_.db.get();
    services_.data_dir = &started_.data_dir;
    services_.trouble = &started_.trouble;
  }

  // The program ended: nothing of it holds the store until the next restart.
  void stop() { started_ = {}; }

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

  // The reply as the hosts hand it to the page: a failure's kind beside its text.
  std::string answer(std::string_view name, const std::string& args = "{}") {
    auto parsed = json::parse(args);
    EXPECT_TRUE(parsed) << args;
    return commands::reply_json(dispatcher_.invoke(name, *parsed, services_));
  }

  static std::string quoted(const std::string& text) {
    std::string out;
    json::append_string(out, text);
    return out;
  }

  const std::filesystem::path& dir() const { return dir_; }
  db::Connection& conn() { return started_.db->conn; }
  startup::Started& started() { return started_; }

 private:
  StartedProgram(std::shared_ptr<TempFolder> owned, std::filesystem::path dir)
      : owned_(std::move(owned)), dir_(std::move(dir)) {
    restart();
  }

  std::shared_ptr<TempFolder> owned_ = std::make_shared<TempFolder>();  // none: the caller keeps the folder
  std::filesystem::path dir_ = owned_->path();
  startup::Started started_;
  commands::Services services_;
  commands::Dispatcher dispatcher_;
};

// The arguments of a command that takes a file.
inline std::string path_arg(const std::filesystem::path& p) {
  return "{\"path\":" + StartedProgram::quoted(p.string()) + "}";
}

// How many people of that name the store holds.
inline std::int64_t staff_named(db::Connection& c, const std::string& name) {
  return *c.query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = ?1", name);
}

// The replies of a command whose chosen file, or whose store, another program holds.
inline constexpr const char* kChosenHeld =
    R"({"err":"そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。"})";
inline constexpr const char* kStoreHeld =
    R"({"err":"店のデータが、いま別のソフトで開かれています。そのソフトを閉じてから、もう一度お試しください。"})";
// The reply of a check or a restore whose chosen file was not read within its time.
inline constexpr const char* kChosenNotInTime =
    R"({"err":"選んだファイルを時間内に読み終えられませんでした。ほかのソフトで開いていれば閉じて、)"
    R"(少し待ってから、もう一度お試しください。"})";

}  // namespace harvo::testing
