/*
 * Checks the update-state helpers: the version order used to judge a find, the free-space
 * threshold for installing, and `compute_update_state` reading app settings into the JSON the page
 * gets. A settings read that fails must fail the whole state rather than fall back to defaults.
 * The local date must have the YYYY-MM-DD form.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "db/app_settings.hpp"
#include "db/store_fixture.hpp"
#include "json/write.hpp"
#include "json/write_values.hpp"
#include "update/update_state.hpp"
#include "update/version_order.hpp"
#include "text/text_pattern.hpp"

namespace harvo::update {
namespace {

TEST(VersionOrder, NewerThanTheRunningVersion) {
  struct Case {
    const char* found;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.3", "1.3.0", false},          // equal: a missing piece counts as 0
      {"1.3.0", "1.3.0", false},        //
      {"1.3.1-rc1", "1.3.0", true},     // only the part before "-" counts
      {"1.3.0-rc9", "1.3.0", false},    //
      {"1.10.0", "1.3.0", true},        // pieces are numbers, not text
      {"v1.4", "1.3.0", false},         // "v1" is no number: 0
      {"+2.0", "1.3.0", true},          // a leading "+" is allowed
      {"1.2.9", "1.3.0", false},        //
      {"1..4", "1.3.0", false},         // an empty piece is 0
      {"1.3.0.1", "1.3.0", true},       //
      {"18446744073709551616", "1.3.0", false},  // too large for 64 bits: 0
      {"18446744073709551615", "1.3.0", true},
      {"", "1.3.0", false},
      {"2", "1.3.0", true},
  };
  // A find counts only when it is strictly newer than the running version.
  for (const Case& c : cases) EXPECT_EQ(is_newer_version(c.found, c.current), c.newer) << c.found;
}

TEST(InstallSpace, ThresholdIsFiveHundredMebibytesOfTotalFreeBytes) {
  // Unknown free space counts as not enough.
  EXPECT_FALSE(enough_install_space(std::nullopt));
  // 500 MiB is 500 × 1,048,576 = 524,288,000 bytes, so one byte less fails and exactly that many
  // passes.
  EXPECT_FALSE(enough_install_space(524'287'999));
  EXPECT_TRUE(enough_install_space(524'288'000));
  // A folder that does not exist yields no byte count, and so no install space.
  EXPECT_FALSE(volume_free_bytes("/no/such/folder/anywhere"));
  EXPECT_FALSE(has_install_space("/no/such/folder/anywhere"));
  EXPECT_TRUE(volume_free_bytes(std::filesystem::temp_directory_path()));
}

TEST(UpdateState, ComputedFromTheStoredSettings) {
  struct Case {
    const char* name;
    std::optional<std::string> check, last, found;  // nothing: no row
    bool space;
    const char* json;
  };
  // A fixed "today", so the "checked today" cases do not depend on the clock.
  const char* today = "2026-12-14";
  // Only the exact text "off" turns checks off. A find that is not newer than 1.3.0 (here "1.3",
  // which is equal) is reported as "". No space gives canInstall false with blocked "no_space".
  const Case cases[] = {
      {"no rows at all", std::nullopt, std::nullopt, std::nullopt, true,
       R"({"current":"1.3.0","checkOn":true,"lastChecked":"","found":"","shouldCheck":true,"canInstall":true,"blocked":""})"},
      {"off, checked today, newer found", "off", "2026-12-14", "1.4.0", true,
       R"({"current":"1.3.0","checkOn":false,"lastChecked":"2026-12-14","found":"1.4.0","shouldCheck":false,"canInstall":true,"blocked":""})"},
      {"OFF in capitals counts as on", "OFF", "2026-12-13", "1.3", true,
       R"({"current":"1.3.0","checkOn":true,"lastChecked":"2026-12-13","found":"","shouldCheck":true,"canInstall":true,"blocked":""})"},
      {"empty text counts as on; checked today", "", "2026-12-14", "1.3.1-rc1", false,
       R"({"current":"1.3.0","checkOn":true,"lastChecked":"2026-12-14","found":"1.3.1-rc1","shouldCheck":false,"canInstall":false,"blocked":"no_space"})"},
      {"an older find is dropped", "on", "", "1.2.9", true,
       R"({"current":"1.3.0","checkOn":true,"lastChecked":"","found":"","shouldCheck":true,"canInstall":true,"blocked":""})"},
  };
  for (const Case& c : cases) {
    testing::StoreDb store;
    // Emptied so that a case's missing values really have no row and the defaults apply.
    store.exec("DELETE FROM app_setting");
    auto put = [&](const char* key, const std::optional<std::string>& v) {
      if (v) {
        ASSERT_TRUE(db::set_app_setting(store.conn, key, *v));
      }
    };
    put("update_check", c.check);
    put("update_last_checked", c.last);
    put("update_found", c.found);
    auto state = compute_update_state(store.conn, "1.3.0", today, c.space);
    ASSERT_TRUE(state) << c.name;
    EXPECT_EQ(json::to_json_text(*state), c.json) << c.name;
  }
}

// A switch the user turned off, and that cannot be read now, is never answered as the default "on":
// the page would then check, and install, at start against the user's word.
TEST(UpdateState, ASettingThatCannotBeReadFailsTheState) {
  testing::StoreDb store;
  ASSERT_TRUE(db::set_app_setting(store.conn, "update_check", "off"));
  store.exec("DROP TABLE app_setting");
  // Reading with a default still fails when the table is gone, instead of answering "on".
  EXPECT_FALSE(compute_update_state(store.conn, "1.3.0", "2026-12-14", true));
  EXPECT_FALSE(db::read_app_setting(store.conn, "update_check", "on"));
}

TEST(UpdateState, TodayIsTheLocalDate) {
  EXPECT_TRUE(testing::Pattern("[0-9]{4}-[0-9]{2}-[0-9]{2}").matches_whole(today_local_date())) << today_local_date();
}

}  // namespace
}  // namespace harvo::update
