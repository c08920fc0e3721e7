// The program keeps its hold on the store it has open, whatever file a command is handed: closing
// any descriptor of a file drops every lock the process holds on it, SQLite's included, and
// another program that then opens and closes the store finds nobody holding it, folds the log
// into the file and removes it while the program still writes there. A person saved afterwards
// would be gone at the next start.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "commands/store_commands_fixture.hpp"
#include "company/reports/jinjer_template.hpp"
#include "db/log_files.hpp"
#include "db/other_program.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;

std::string err(std::string_view text) { return "{\"err\":" + StartedProgram::quoted(std::string(text)) + "}"; }

constexpr std::string_view kOpenStoreItself =
    "選んだファイルは、いま使っている店のデータそのものです。前に保存したデータのファイルを選んでください。";

std::string jinjer_args(const fs::path& template_path, const fs::path& out) {
  return R"({"year":2026,"month":3,"storeId":1,"templatePath":)" + StartedProgram::quoted(template_path.string()) +
         ",\"path\":" + StartedProgram::quoted(out.string()) + "}";
}

// After `act`, another program opens and closes the store: the store's log is still there, a
// person saved afterwards is what that program reads, and is there at the next start.
TEST(StoreHold, WhatACommandIsHandedNeverLoosensTheHoldOnTheStore) {
  testing::TempFolder user;
  testing::make_store_file(user / "saved.hrvbk", 14, "INSERT INTO staff (name) VALUES ('控えの人');");
  struct Case {
    const char* what;
    std::function<std::string(StartedProgram&)> act;
    std::string reply;
  };
  const auto store_of = [](StartedProgram& p) { return p.dir() / "shift.db"; };
  const Case cases[] = {
      {"check of the store", [&](StartedProgram& p) { return p.call("check_backup", path_arg(store_of(p))); },
       err(kOpenStoreItself)},
      {"check of a link to the store",
       [&](StartedProgram& p) {
         fs::create_symlink(store_of(p), user / "link.hrvbk");
         return p.call("check_backup", path_arg(user / "link.hrvbk"));
       },
       err(kOpenStoreItself)},
      {"check of a second name of the store",
       [&](StartedProgram& p) {
         fs::create_hard_link(store_of(p), user / "second-name.hrvbk");
         return p.call("check_backup", path_arg(user / "second-name.hrvbk"));
       },
       err(kOpenStoreItself)},
      {"check of the store's log",
       [&](StartedProgram& p) { return p.call("check_backup", path_arg(db::wal_path(store_of(p)))); },
       err(kOpenStoreItself)},
      {"check of the log's index",
       [&](StartedProgram& p) { return p.call("check_backup", path_arg(db::shm_path(store_of(p)))); },
       err(kOpenStoreItself)},
      {"restore of the store", [&](StartedProgram& p) { return p.call("restore_backup", path_arg(store_of(p))); },
       err(kOpenStoreItself)},
      {"restore of a copy", [&](StartedProgram& p) { return p.call("restore_backup", path_arg(user / "saved.hrvbk")); },
       R"({"ok":null})"},
      {"the store as a jinjer template",
       [&](StartedProgram& p) {
         EXPECT_EQ(p.call("company_enable"), R"({"ok":null})");
         return p.call("company_jinjer_csv", jinjer_args(store_of(p), user / "out.csv"));
       },
       err(company::kNotJinjerTemplate)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedProgram p;
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
    const fs::path store = store_of(p);
    ASSERT_TRUE(fs::exists(db::wal_path(store)));

    EXPECT_EQ(c.act(p), c.reply);
    ASSERT_TRUE(testing::other_program_runs(store, "SELECT COUNT(*) FROM staff"));
    EXPECT_TRUE(fs::exists(db::wal_path(store)));
    ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "後の人"));
    EXPECT_EQ(testing::other_program_runs(store, "SELECT COUNT(*) FROM staff WHERE name = '後の人'"), "1\n");

    p.restart();
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff WHERE name = '後の人'"), 1);
    fs::remove(user / "link.hrvbk");
    fs::remove(user / "second-name.hrvbk");
  }
}

}  // namespace
}  // namespace harvo::commands
