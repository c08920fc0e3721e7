/*
 * Tests validate_planning_policy against a small company with stores 1 and 3 and person 1, and
 * tests new_year_week_range. Each case changes a fresh default policy and compares the first
 * refusal text: the limits come first, then the person profiles, then the shift classes.
 */
#include "company/storage/policy_check.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "company/storage/company_fixture.hpp"
#include "model/calendar.hpp"

namespace harvo::company {
namespace {

TEST(PlanningPolicyCheck, RefusesTheFirstFaultInItsOrder) {
  const std::string ok;
  const std::string limits(kPolicyLimits), people(kPolicyPeople), classes(kPolicyShiftClasses);
  // The company has only person 1, so any other person id in a profile belongs to nobody.
  auto profile = [](std::int64_t person, std::string grade, std::string jinjer) {
    return PersonProfile{person, std::move(grade), false, false, std::move(jinjer)};
  };
  using Change = std::function<void(PlanningPolicy&)>;
  struct Case {
    const char* what;
    Change change;
    std::string want;
  };
  const Case cases[] = {
      {"upper limits", [](PlanningPolicy& p) { p.restDaysPerBlock = 6; p.maxConsecutive = 31; }, ok},
      {"seven rest days, all else wrong too",
       [&](PlanningPolicy& p) {
         // Seven rest days break the limits. The bad profile would fail too, but the limits text
         // comes first.
         p.restDaysPerBlock = 7;
         p.people.push_back(profile(99, "x", ","));
       },
       limits},
      {"32 days in a row", [](PlanningPolicy& p) { p.maxConsecutive = 32; }, limits},
      {"two profiles of one person", [&](PlanningPolicy& p) { p.people = {profile(1, "senior", ""), profile(1, "junior", "")}; },
       people},
      {"profile of nobody", [&](PlanningPolicy& p) { p.people = {profile(2, "senior", "")}; }, people},
      {"grade with a capital", [&](PlanningPolicy& p) { p.people = {profile(1, "Senior", "")}; }, people},
      {"jinjer id with a comma", [&](PlanningPolicy& p) { p.people = {profile(1, "middle", "a,b")}; }, people},
      {"jinjer id with a line feed", [&](PlanningPolicy& p) { p.people = {profile(1, "middle", "a\nb")}; }, people},
      {"jinjer id of 80 bytes", [&](PlanningPolicy& p) { p.people = {profile(1, "unspecified", std::string(80, '7'))}; }, ok},
      {"jinjer id of 81 bytes", [&](PlanningPolicy& p) { p.people = {profile(1, "junior", std::string(81, '7'))}; }, people},
      {"jinjer id of 27 kana is 81 bytes", [&](PlanningPolicy& p) {
         // Each kana takes three UTF-8 bytes, so 27 make 81, one past the 80 bytes a plain id may
         // use.
         std::string id;
         for (int i = 0; i < 27; ++i) id += "あ";
         p.people = {profile(1, "junior", id)};
       },
       people},
      {"early and late for one pattern", [](PlanningPolicy& p) { p.shiftClasses = {{1, 2, "early"}, {1, 2, "late"}}; },
       classes},
      {"one pattern id in two stores", [](PlanningPolicy& p) { p.shiftClasses = {{1, 2, "early"}, {3, 2, "late"}}; }, ok},
      {"a store that is not there", [](PlanningPolicy& p) { p.shiftClasses = {{9, 2, "early"}}; }, classes},
      {"a pattern the store lacks", [](PlanningPolicy& p) { p.shiftClasses = {{1, 99, "late"}}; }, ok},
      {"another kind", [](PlanningPolicy& p) { p.shiftClasses = {{1, 2, "night"}}; }, classes},
  };
  // Store 3 copies store 1, so the same pattern id may be classed in both. A class needs an
  // existing store, a kind of early or late, and one kind per store and pattern, while the pattern
  // itself is not looked up.
  Company company = testing::small_company();
  company.stores.push_back(company.stores[0]);
  company.stores[1].id = 3;
  for (const Case& k : cases) {
    PlanningPolicy p;
    k.change(p);
    auto r = validate_planning_policy(p, company);
    EXPECT_EQ(r ? std::string() : r.error(), k.want) << k.what;
  }
}

// Blocks are seven days counted from the first day of each year, given as the first day and the
// day after the last. The year's last block runs past New Year, so the last day of a leap year
// falls in a block begun the day before.
TEST(PlanningPolicyCheck, WeekBlocksCountFromNewYear) {
  auto day = [](const char* text) { return model::epoch_day(*model::parse_date_text(text)); };
  struct Case {
    const char* date;
    const char* first;
    const char* after_last;
  };
  const Case cases[] = {
      {"2025-01-01", "2025-01-01", "2025-01-08"},
      {"2025-01-07", "2025-01-01", "2025-01-08"},
      {"2025-01-08", "2025-01-08", "2025-01-15"},
      {"2025-12-31", "2025-12-31", "2026-01-07"},
      {"2024-12-31", "2024-12-30", "2025-01-06"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(new_year_week_range(k.date), std::make_pair(day(k.first), day(k.after_last))) << k.date;
  }
}

}  // namespace
}  // namespace harvo::company
