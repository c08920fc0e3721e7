#include <gtest/gtest.h>

#include "commands/store_commands_fixture.hpp"
#include "db/profiles.hpp"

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
    ASSERT_TRUE(p1->exec("INSERT INTO company_state(id, revision, body) VALUES (1, 1, '{}')"));
  }
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");
  // The open store is still profile 2.
  EXPECT_EQ(p.call("list_store_profiles").substr(0, 20), R"({"ok":{"activeId":2,)");
  EXPECT_EQ(p.call("get_store").find("駅前店") != std::string::npos, true);
}

}  // namespace
}  // namespace harvo::commands
