/*
 * Checks how store plans are built from the company. Each store's staff list holds its members
 * with per-day availability, store roles and wish flags. person_staff_pairs maps staff-row pairs
 * to person ids, and date_position looks up a date by its text. Cases change one person or wish at
 * a time and call repoint before reading the plan.
 */
#include "company/planner/store_plans.hpp"

#include <gtest/gtest.h>

#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

constexpr std::size_t kTue5 = 4;  // 2026-05-05 is a Tuesday
constexpr std::size_t kWed6 = 5;

TEST(StorePlans, DayAvailabilityFollowsStatusStartWeekdaysAndMustRest) {
  struct Case {
    const char* name;
    std::function<void(Person&, Company&)> change;
    bool tuesday;
    bool wednesday;
  };
  // Weekday bits start with Sunday as bit 0, so bit 2 and weeklyHours index 2 are Tuesday.
  const std::vector<Case> cases = {
      {"plain", [](Person&, Company&) {}, true, true},
      {"unconfirmed", [](Person& p, Company&) { p.conditionsConfirmed = false; }, false, false},
      {"on leave", [](Person& p, Company&) { p.staff.status = "leave"; }, false, false},
      {"retired", [](Person& p, Company&) { p.staff.status = "retired"; }, false, false},
      {"starts on Wednesday", [](Person& p, Company&) { p.staff.startedOn = "2026-05-06"; }, false, true},
      {"no Tuesday bit", [](Person& p, Company&) { p.staff.availableWeekdays = 127 & ~(1 << 2); }, false, true},
      {"empty Tuesday hours beat the bit", [](Person& p, Company&) {
         p.staff.weeklyHours = model::WeekOfRanges(7);
         (*p.staff.weeklyHours)[2] = std::vector<model::TimeRange>{};
       }, false, true},
      {"null hours fall back to the bit", [](Person& p, Company&) {
         // Only Tuesday gets hours and Wednesday's entry stays null, so the bit decides; with only
         // bit 2 set, Wednesday is off.
         p.staff.weeklyHours = model::WeekOfRanges(7);
         (*p.staff.weeklyHours)[2] = std::vector<model::TimeRange>{{540, 600}};
         p.staff.availableWeekdays = 1 << 2;
       }, true, false},
      {"must rest on Tuesday", [](Person&, Company& c) { c.wishes.push_back({1, "2026-05-05", "must_rest", {}, {}}); }, false, true},
      {"prefer rest keeps the day", [](Person&, Company& c) { c.wishes.push_back({1, "2026-05-05", "prefer_rest", {}, {}}); }, true, true},
      {"another person's must rest", [](Person&, Company& c) { c.wishes.push_back({2, "2026-05-05", "must_rest", {}, {}}); }, true, true},
  };
  for (const Case& c : cases) {
    CompanyFixture f;
    f.store(1);
    Person& p = f.person(1, 1, {1});
    c.change(p, f.company);
    f.repoint();
    ASSERT_EQ(f.plans[1].staff.size(), 1u) << c.name;
    const auto& staff = f.plans[1].staff[0];
    EXPECT_EQ(staff.availableDays[kTue5], c.tuesday) << c.name;
    EXPECT_EQ(staff.availableDays[kWed6], c.wednesday) << c.name;
  }
}

TEST(StorePlans, StaffAreTheMembersWithTheirStoreRolesAndWishFlags) {
  CompanyFixture f;
  f.store(1);
  f.store(2);
  Person& a = f.person(1, 1, {});
  // Of the two store 1 memberships, the first gives the roles, {5, 6}, and {7} is not used.
  a.memberships = {{2, {9}}, {1, {5, 6}}, {1, {7}}};
  a.staff.fixedWeekdays = 1 << 3;  // Wednesdays
  f.person(2, 2, {2}, {4});
  f.company.wishes.push_back({1, "2026-05-06", "prefer_rest", {}, {}});
  f.company.wishes.push_back({1, "2026-05-07", "time", 600, 900});
  f.repoint();

  const auto& s1 = f.plans[1].staff;
  ASSERT_EQ(s1.size(), 1u);
  EXPECT_EQ(s1[0].staff.id, 1);
  EXPECT_EQ(s1[0].staff.roleIds, (std::vector<std::int64_t>{5, 6}));
  EXPECT_TRUE(s1[0].fixedDays[kWed6]);
  EXPECT_FALSE(s1[0].fixedDays[kTue5]);
  EXPECT_TRUE(s1[0].preferRestDays[kWed6]);
  EXPECT_FALSE(s1[0].preferRestDays[kWed6 + 1]);
  // A time wish on the 7th leaves that day's timeWishes empty, while allWishes carries every
  // company wish unchanged.
  EXPECT_EQ(s1[0].timeWishes[kWed6 + 1], std::nullopt);
  EXPECT_EQ(f.plans[1].allWishes, f.company.wishes);
  // Store 2 lists person 1 through the role 9 membership first, then person 2 with role 4.
  ASSERT_EQ(f.plans[2].staff.size(), 2u);
  EXPECT_EQ(f.plans[2].staff[1].staff.roleIds, (std::vector<std::int64_t>{4}));
}

TEST(StorePlans, PairsMoveToPersonIdsOrAreDropped) {
  // Links read store, staff row, person, so rows 10 and 12 are both person 100 in store 1. {10,
  // 13} has no link and {10, 12} would pair 100 with itself, so both drop; store 3 has no links
  // and so no pairs.
  const std::vector<SourceLink> sources = {{1, 10, 100}, {1, 11, 101}, {2, 10, 200}, {1, 12, 100}};
  const std::vector<model::StaffPair> pairs = {{10, 11, true}, {10, 13, false}, {10, 12, false}, {11, 10, false}};
  EXPECT_EQ(person_staff_pairs(pairs, 1, sources),
            (std::vector<model::StaffPair>{{100, 101, true}, {101, 100, false}}));
  EXPECT_TRUE(person_staff_pairs(pairs, 3, sources).empty());
}

TEST(StorePlans, DatePositionFindsTheFirstEqualText) {
  auto days = testing::month_plan(2026, 5).days;
  // Index 20 is given index 3's date text; the search still returns 3, and "2026-5-4" is not found
  // because dates are compared as text.
  days[20].date = days[3].date;
  EXPECT_EQ(date_position(days, "2026-05-04").index, 3u);
  EXPECT_TRUE(date_position(days, "2026-05-04").found);
  EXPECT_FALSE(date_position(days, "2026-06-01").found);
  EXPECT_FALSE(date_position(days, "2026-5-4").found);
}

}  // namespace
}  // namespace harvo::company
