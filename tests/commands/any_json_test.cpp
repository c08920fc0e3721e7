#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

// Every key some command takes, so the odd values below reach the decoders and, where their kinds
// fit, the bodies.
const char* const kKeys[] = {"year",  "month", "id",     "name",    "active", "includeRetired", "input",
                             "store", "step",  "pattern", "dayKind", "cells",  "date",           "kind",
                             "note",  "group", "rules",  "staffId", "assignment", "wish",        "actual",
                             "backupId", "path", "mode", "found",   "payload", "op",            "revision",
                             "basis", "pin",   "locked", "settings", "profileId", "seed",      "budgetMs"};

std::string every_key(const std::string& value) {
  std::string out = "{";
  for (const char* k : kKeys) out += (out.size() > 1 ? ",\"" : "\"") + std::string(k) + "\":" + value;
  return out + "}";
}

// Relative paths among the odd values (a backup made "to" the text 2025-02-30) land in the temp
// folder, never in the folder the tests run from.
class WorkIn {
 public:
  explicit WorkIn(const std::filesystem::path& dir) : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~WorkIn() {
    std::error_code ec;
    std::filesystem::current_path(before_, ec);
  }

 private:
  std::filesystem::path before_;
};

// Whatever JSON the page sends, every command answers once, with a result or a non-empty text.
TEST(AnyJson, EveryCommandAnswersEveryShapeOfArguments) {
  testing::StoreDb file;
  WorkIn here(file.folder.path());
  startup::Db db;
  db.data_dir = file.folder.path();
  db.conn = std::move(file.conn);
  startup::DataDir dir{file.folder.path()};
  startup::StartupTrouble trouble;
  Services services;
  services.db = &db;
  services.data_dir = &dir;
  services.trouble = &trouble;  // no application handle: commands that need it are refused

  std::string deep = std::string(150, '[') + std::string(150, ']');
  std::vector<std::string> bodies = {"{}", "null", "[]", "\"x\"", "7"};
  for (const std::string& v :
       {std::string("null"), std::string("\"\""), std::string("\"　\""), std::string("-1"), std::string("0"),
        std::string("9223372036854775807"), std::string("-9223372036854775808"),
        std::string("2025.0"), std::string("true"), std::string("{}"), std::string("[]"), std::string("[null]"),
        std::string("[[]]"), std::string("[1,2,3]"), deep, std::string("\"2025-02-30\""),
        std::string("{\"a\":1,\"a\":2}")}) {
    bodies.push_back(every_key(v));
  }
  Dispatcher d;
  for (std::string_view name : d.names()) {
    if (name == "apply_update") continue;  // a task on its own thread; covered by its own tests
    for (const std::string& body : bodies) {
      auto args = json::parse(body);
      ASSERT_TRUE(args) << body;
      Reply r = d.invoke(name, *args, services);
      if (r) {
        EXPECT_FALSE(r->empty()) << name << " " << body;
      } else {
        EXPECT_FALSE(r.error().empty()) << name << " " << body;
      }
    }
  }
}

}  // namespace
}  // namespace harvo::commands
