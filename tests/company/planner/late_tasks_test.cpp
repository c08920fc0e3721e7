/*
 * Checks assign_late_tasks, which hands closing and cleaning to late duties of the listed stores
 * and dates, using the policy's shift classes and person profiles. Each table case builds a fresh
 * company, adds its duties in order and compares every duty's task afterwards. A second test shows
 * that both policy switches are needed.
 */
#include "company/planner/late_tasks.hpp"

#include <gtest/gtest.h>

#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

struct Late {
  std::int64_t person;
  std::int64_t from;
  std::int64_t pattern = 7;
  std::optional<std::string> task = std::nullopt;
  std::int64_t store = 1;
  std::string date = "2026-05-10";
};

struct Case {
  const char* name;
  std::vector<PersonProfile> profiles;
  std::vector<Late> duties;
  std::vector<std::optional<std::string>> expected;  // per duty, in order
};

TEST(LateTasks, HandsOutClosingThenCleaning) {
  // In these profiles a false third flag leaves a person closing only and a false fourth flag
  // cleaning only, as the closer-only and cleaner-only cases show.
  const PersonProfile both3{3, "unspecified", true, true, ""};
  const PersonProfile close7{7, "unspecified", false, true, ""};
  const PersonProfile both5{5, "unspecified", true, true, ""};
  const PersonProfile clean9{9, "unspecified", true, false, ""};
  const std::vector<Case> cases = {
      {"a closer-only person closes, the other cleans", {both3, close7}, {{3, 900}, {7, 900}}, {"cleaning", "closing"}},
      {"equal abilities: the smaller id closes", {both3, both5}, {{5, 900}, {3, 900}}, {"cleaning", "closing"}},
      {"the earlier of one person's two duties", {close7}, {{7, 1000}, {7, 900}}, {std::nullopt, "closing"}},
      {"a task already on the day is not given again", {both3, both5}, {{3, 900, 7, "cleaning"}, {5, 900}}, {"cleaning", "closing"}},
      {"a single duty takes closing only", {both3}, {{3, 900}}, {"closing"}},
      {"a cleaner-only person cleans", {clean9}, {{9, 900}}, {"cleaning"}},
      {"no profile, no task", {}, {{3, 900}}, {std::nullopt}},
      {"an early class first wins over a later late one", {both3}, {{3, 900, 8}}, {std::nullopt}},
      {"a custom duty is never late", {both3}, {{3, 900, 0}}, {std::nullopt}},
      {"another store is left alone", {both3}, {{3, 900, 7, std::nullopt, 2}}, {std::nullopt}},
      {"another month is left alone", {both3}, {{3, 900, 7, std::nullopt, 1, "2026-06-01"}}, {std::nullopt}},
  };
  for (const Case& c : cases) {
    CompanyFixture f;
    auto& policy = f.company.planningPolicy;
    policy.enabled = policy.assignLateTasks = true;
    // Pattern 7 is late in stores 1 and 2; in store 1, pattern 8 is listed early before late, and
    // the early entry decides.
    policy.shiftClasses = {{1, 7, "late"}, {2, 7, "late"}, {1, 8, "early"}, {1, 8, "late"}};
    policy.people = c.profiles;
    for (const Late& l : c.duties) {
      Duty d = CompanyFixture::duty(l.person, l.store, l.date, l.from, l.from + 300);
      // A pattern of 0 skips setting patternId, which the custom-duty case relies on.
      if (l.pattern) d.patternId = l.pattern;
      d.lateTask = l.task;
      f.add(d);
    }
    // Only store 1 and the 9th and 10th are handled, so the store 2 and June duties keep no task.
    assign_late_tasks(f.company, {1}, {"2026-05-09", "2026-05-10"});
    ASSERT_EQ(f.company.duties.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(f.company.duties[i].lateTask, c.expected[i]) << c.name << " duty " << i;
    }
  }
}

TEST(LateTasks, NothingChangesUnlessBothSwitchesAreOn) {
  // Each pair turns off one of the two switches; with both on, this single late duty would get
  // closing.
  for (auto [enabled, assign] : {std::pair{true, false}, std::pair{false, true}}) {
    CompanyFixture f;
    auto& policy = f.company.planningPolicy;
    policy.enabled = enabled;
    policy.assignLateTasks = assign;
    policy.shiftClasses = {{1, 7, "late"}};
    policy.people = {{3, "unspecified", true, true, ""}};
    Duty d = CompanyFixture::duty(3, 1, "2026-05-10", 900, 1200);
    d.patternId = 7;
    f.add(d);
    assign_late_tasks(f.company, {1}, {"2026-05-10"});
    EXPECT_EQ(f.company.duties[0].lateTask, std::nullopt);
  }
}

}  // namespace
}  // namespace harvo::company
