#include <gtest/gtest.h>

#include "commands/store_commands_fixture.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "db/store_files.hpp"

namespace harvo::commands {
namespace {

using testing::StartedProgram;

// Company mode lives in profile 1's database; the question must be answered from there whichever
// store is open, and must leave the open store alone.
TEST(CompanyCommands, StatusAsksProfileOneWhicheverStoreIsOpen) {
  StartedProgram p;
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":false}})");

  ASSERT_EQ(p.call("create_store_profile", R"({"name":"駅前店"})"), R"({"ok":2})");
  ASSERT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
  {
    auto p1 = db::open_store_profile(p.dir(), 1);
    ASSERT_TRUE(p1);
    ASSERT_TRUE(p1->conn.exec("INSERT INTO company_state(id, revision, body) VALUES (1, 1, '{}')"));
  }
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");
  // The open store is still profile 2.
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 20), R"({"ok":{"activeId":2,)");
  EXPECT_EQ(p.call("get_store").find("駅前店") != std::string::npos, true);
}

}  // namespace
}  // namespace harvo::commands

namespace harvo::commands {
namespace {

using testing::StartedProgram;

std::size_t before_company_copies(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for (const std::string& name : testing::names_in(folder / "backup")) n += name.ends_with("-before-company.hrvbk");
  return n;
}

TEST(CompanyCommands, EnableFromAnotherProfileSwitchesToProfileOne) {
  StartedProgram p;
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"駅前店"})"), R"({"ok":2})");
  ASSERT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
  ASSERT_TRUE(p.conn().exec("INSERT INTO staff (name) VALUES ('駅前の人')"));

  EXPECT_EQ(p.call("company_enable"), R"({"ok":null})");
  EXPECT_EQ(db::store_db_folder(p.conn(), "/"), p.dir());
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 20), R"({"ok":{"activeId":1,)");
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");
  EXPECT_EQ(p.call("set_setup_step", R"({"step":1})"),
            R"({"err":"この操作は複数店舗の管理画面から行ってください"})");
  EXPECT_EQ(before_company_copies(p.dir()), 1u);
  EXPECT_EQ(before_company_copies(p.dir() / "stores" / "2"), 1u);
  EXPECT_EQ(p.conn().query_value<std::int64_t>("SELECT revision FROM company_state"), 1);

  // Already on: nothing new is copied or saved.
  EXPECT_EQ(p.call("company_enable"), R"({"ok":null})");
  EXPECT_EQ(p.conn().query_value<std::int64_t>("SELECT revision FROM company_state"), 1);
  EXPECT_EQ(before_company_copies(p.dir()), 1u);
}

// The start-up's in-memory stand-in would lose the document at the next start: the file of
// profile 1 is used instead, or its refusal is reported.
TEST(CompanyCommands, EnableNeverSavesIntoTheInMemoryStandIn) {
  StartedProgram p;
  p.started().db->conn = std::move(*db::open_in_memory_migrated());
  EXPECT_EQ(p.call("company_enable"), R"({"ok":null})");
  EXPECT_TRUE(p.conn().filename());
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");

  StartedProgram newer;
  {
    auto file = db::open_store_profile(newer.dir(), 1);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->conn.exec("INSERT INTO schema_version VALUES (99)"));
  }
  newer.started().db->conn = std::move(*db::open_in_memory_migrated());
  EXPECT_EQ(newer.call("company_enable"), R"({"err":"この店舗は新しい版で作られています。ソフトを更新してください"})");
  EXPECT_EQ(newer.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM company_state"), 0);
}

}  // namespace
}  // namespace harvo::commands
