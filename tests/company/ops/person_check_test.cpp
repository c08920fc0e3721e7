/*
 * Runs validate_person over a table of single edits, each applied to a fresh copy of the second
 * person of the small test company, and expects either a pass or one exact refusal text. A second
 * test reloads store 2 with role 4 switched inactive and expects a membership that names only that
 * role to pass. Comparing the whole text pins both which rule fires and its wording.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "company/ops/ops_fixture.hpp"
#include "company/ops/person_check.hpp"

namespace harvo::company {
namespace {

// Appends s n times. The name cases pass a multi-byte character, so 80 repeats are far more than
// 80 bytes yet still pass, which shows the 1 to 80 limit counts characters.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Holds days empty day entries; only the count matters, since the rule expects exactly seven.
model::WeekOfRanges week(std::size_t days) { return model::WeekOfRanges(days, std::nullopt); }

TEST(PersonCheck, EachRuleWithItsText) {
  struct Case {
    const char* what;
    std::function<void(Person&)> change;
    std::string text;  // empty: passes
  };
  const std::string ok;
  const Case cases[] = {
      {"as made", [](Person&) {}, ok},
      {"name of 80 characters", [](Person& p) { p.staff.name = repeat("あ", 80); }, ok},
      {"name of 81 characters", [](Person& p) { p.staff.name = repeat("あ", 81); }, "職員名は1〜80文字で入力してください"},
      {"name of full-width spaces", [](Person& p) { p.staff.name = "\u3000\u3000"; }, "職員名は1〜80文字で入力してください"},
      {"name with spaces around", [](Person& p) { p.staff.name = " 佐藤\u3000"; }, ok},
      {"status with a capital", [](Person& p) { p.staff.status = "Active"; }, "在籍状態・雇用区分を確認してください"},
      {"employment part", [](Person& p) { p.staff.employment = "part"; }, ok},
      {"unknown employment", [](Person& p) { p.staff.employment = "temp"; }, "在籍状態・雇用区分を確認してください"},
      {"weekdays 128", [](Person& p) { p.staff.availableWeekdays = 128; }, "曜日を確認してください"},
      {"weekdays -1", [](Person& p) { p.staff.availableWeekdays = -1; }, "曜日を確認してください"},
      {"fixed weekdays 128", [](Person& p) { p.staff.fixedWeekdays = 128; }, "曜日を確認してください"},
      {"started on a day that does not exist", [](Person& p) { p.staff.startedOn = "2026-02-30"; },
       "職員の日付を確認してください"},
      {"birthday not zero-padded", [](Person& p) { p.staff.birthday = "1990-1-05"; }, "職員の日付を確認してください"},
      {"window 1439 to 2880",
       [](Person& p) {
         // The window may start at minute 1439 and end as late as 2880, the end of the following
         // day. The next cases expect an end of 0, a start of 1440 and equal ends to be refused.
         p.staff.availableFrom = 1439;
         p.staff.availableTo = 2880;
       },
       ok},
      {"window ending at 0", [](Person& p) { p.staff.availableTo = 0; }, "勤務可能な時間を確認してください"},
      {"window starting at 1440", [](Person& p) { p.staff.availableFrom = 1440; }, "勤務可能な時間を確認してください"},
      {"window of no length",
       [](Person& p) {
         p.staff.availableFrom = 600;
         p.staff.availableTo = 600;
       },
       "勤務可能な時間を確認してください"},
      {"weekly hours of 7 days", [](Person& p) { p.staff.weeklyHours = week(7); }, ok},
      {"weekly hours of 3 days", [](Person& p) { p.staff.weeklyHours = week(3); }, "曜日の設定を7日分そろえてください"},
      {"negative desired days", [](Person& p) { p.staff.desiredDays = -1; }, "回数・時間・金額には0以上を入力してください"},
      {"negative hourly wage", [](Person& p) { p.staff.hourlyWage = -1; }, "回数・時間・金額には0以上を入力してください"},
      {"negative early limit", [](Person& p) { p.maxEarlyCount = -1; }, "回数・時間・金額には0以上を入力してください"},
      {"month minutes 44640", [](Person& p) { p.maxMonthMinutes = 44640; }, ok},
      {"month minutes 44641", [](Person& p) { p.maxMonthMinutes = 44641; }, "月間の上限値を確認してください"},
      {"early count 301", [](Person& p) { p.maxEarlyCount = 301; }, "月間の上限値を確認してください"},
      {"store 2 twice", [](Person& p) { p.memberships.push_back({2, {}}); }, "勤務先が重複しています"},
      {"store that is not a member", [](Person& p) { p.memberships.push_back({9, {}}); }, "勤務先を選んでください"},
      {"role the store lacks", [](Person& p) { p.memberships[1].roleIds = {3, 99}; },
       "勤務先で担当できる役割を選び直してください"},
      {"home store without membership", [](Person& p) { p.homeStoreId = 9; }, "所属店舗を勤務可能な店舗に含めてください"},
      {"no memberships at all", [](Person& p) { p.memberships.clear(); }, "所属店舗を勤務可能な店舗に含めてください"},
  };
  // Built once: every case copies a person out of it, so the store list handed to validate_person
  // is the same for all cases.
  Company company = testing::small_company();
  for (const Case& k : cases) {
    Person p = company.people[1];  // stores 2 (home) and 1
    k.change(p);
    auto r = validate_person(p, company.stores);
    if (k.text.empty()) {
      // error() is read only when r failed, so a passing result streams an empty string.
      EXPECT_TRUE(r) << k.what << ": " << (r ? "" : r.error());
    } else {
      // A wrong pass is turned into the word passed, so it shows as a text mismatch instead of
      // reading error() from a success.
      EXPECT_EQ(r ? std::string("passed") : r.error(), k.text) << k.what;
    }
  }
}

TEST(PersonCheck, RetiredRolesStillCount) {
  Company company = testing::small_company();
  // Reloads the entry at index 1 as store 2 with role 4 marked inactive in its database before the
  // store is built.
  company.stores[1] = testing::seed_store(2, "駅前", [](db::Connection& conn) {
    // A failing ASSERT here returns only from the callback, but it still marks the test failed.
    ASSERT_TRUE(conn.exec("UPDATE role SET active=0 WHERE id=4"));
  });
  Person p = company.people[1];
  // Membership 0 is store 2, the home store, so the only role named is the inactive one, and the
  // check is still expected to pass.
  p.memberships[0].roleIds = {4};
  EXPECT_TRUE(validate_person(p, company.stores));
}

}  // namespace
}  // namespace harvo::company
