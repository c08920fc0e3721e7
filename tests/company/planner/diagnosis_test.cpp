/*
 * Builds one hand-made month and checks company_diagnosis_text, person_month_summaries and
 * store_day_coverage against it. The first test expects broken saved duties first, then shortages,
 * then the unassigned late task, each with exact text, date, person, store and duty id. The second
 * test checks how refusal reasons merge into one shortage message, and the fallback text when
 * nobody is eligible. The last two tests check per-person totals and that coverage equals
 * store_day_shortages for each store and day.
 */
#include "company/planner/diagnosis.hpp"

#include <gtest/gtest.h>

#include "company/planner/shortfall.hpp"
#include "company/planner/summaries.hpp"
#include "company_fixture.hpp"

namespace harvo::company {
namespace {

using testing::CompanyFixture;

// Store 1 opens only on 10 and 11 May, with time needs on the 10th and a role group; store 2
// opens every day and needs nobody. Person 1 (cashier) must rest on the 10th; person 2 stocks
// shelves in both stores and carries the saved duties.
CompanyFixture month() {
  CompanyFixture f;
  auto& one = f.store(1);
  one.roles = {{1, "レジ", 1, true}, {2, "品出し", 2, true}};
  testing::add_pattern(one, 1, 540, 780).name = "朝";
  testing::add_pattern(one, 2, 1320, 1560).name = "夜";
  // On the 10th, store 1 needs 2 people from 540 to 780 with one of role 1, and 1 person from 1320
  // to 1560. The expected messages print these as 9:00 to 13:00, and 22:00 to 2:00 of the next day
  // (1560 - 1440 = 120).
  one.rules.dateNeeds.push_back({"2026-05-10", {}, {}, {{540, 780, 2, {{1, 1}}}, {1320, 1560, 1, {}}}});
  one.coverage.push_back({1, "レジ係", 0, {1}, 1, 1, 1});
  // Only the 10th and 11th stay open, so the duty saved for the 12th in store 1 meets the
  // closed-day check.
  for (auto& d : one.days) d.open = d.date == "2026-05-10" || d.date == "2026-05-11";
  f.store(2);
  f.person(1, 1, {1}, {1});
  f.person(2, 1, {1, 2}, {2});
  f.company.wishes.push_back({1, "2026-05-10", "must_rest", {}, {}});
  auto& policy = f.company.planningPolicy;
  // Late tasks are handed out: pattern 2 of store 1 is late, and person 2 may clean and close.
  policy.enabled = policy.assignLateTasks = true;
  policy.shiftClasses = {{1, 2, "late"}};
  policy.people = {{2, "unspecified", true, true, ""}};
  f.repoint();

  // Person 2 is busy in store 2 from 540 to 700 on the 10th, so the morning shortage also lists
  // the overlapping-duty reason.
  Duty d = CompanyFixture::duty(2, 2, "2026-05-10", 540, 700);
  d.early = true;
  f.add(d);
  // A 10-minute gap between store 1 and store 2 on the 11th; both duties, ids 2 and 3, are
  // reported for too little travel time.
  f.add(CompanyFixture::duty(2, 1, "2026-05-11", 540, 700));
  f.add(CompanyFixture::duty(2, 2, "2026-05-11", 710, 900));
  Duty late = CompanyFixture::duty(2, 1, "2026-05-12", 1320, 1560);
  late.patternId = 2;
  late.lateTask = "closing";
  // Closing is assigned but cleaning is not, which gives the last expected issue.
  f.add(late);
  f.add(CompanyFixture::duty(2, 2, "2026-06-01", 540, 700));
  f.add(CompanyFixture::duty(2, 2, "2026-06-01", 600, 700));  // another month: never looked at
  return f;
}

TEST(CompanyDiagnosis, ListsBrokenDutiesShortagesAndLateTasksInOrder) {
  CompanyFixture f = month();
  const auto issues = company_diagnosis_text(f.company, f.plans, 2026, 5);
  const std::string unavailable = "勤務できる曜日・時間、希望休の条件に合いません";
  const std::vector<CompanyIssue> expected = {
      {"constraint", "店舗間の移動時間が足りません", "2026-05-11", 2, 1, 2},
      {"constraint", "店舗間の移動時間が足りません", "2026-05-11", 2, 2, 3},
      {"constraint", "この店舗は休業日です", "2026-05-12", 2, 1, 4},
      {"shortage", "9:00〜13:00：2人不足（レジ 1人）。" + unavailable + "／同じ職員の勤務時間が重なっています",
       "2026-05-10", {}, 1, {}},
      {"shortage", "22:00〜翌2:00：1人不足。" + unavailable, "2026-05-10", {}, 1, {}},
      {"shortage", "最低配置の役割グループが1人不足しています", "2026-05-10", {}, 1, {}},
      {"shortage", "最低配置の役割グループが1人不足しています", "2026-05-11", {}, 1, {}},
      {"constraint", "遅番の清掃係が未割当です", "2026-05-12", {}, 1, {}},
  };
  // Sizes are compared first, so a missing or extra issue fails before the per-item compare.
  ASSERT_EQ(issues.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(issues[i], expected[i]) << i << ": " << issues[i].message;
}

TEST(CompanyDiagnosis, ReasonsKeepThreeDistinctTextsOrAskToCheckTheSetup) {
  CompanyFixture f;
  auto& plan = f.store(1);
  testing::add_pattern(plan, 1, 540, 780);
  // Nine people are needed from 540 to 780 on the 10th; nobody can take the duty, so the shortage
  // is 9.
  plan.rules.dateNeeds.push_back({"2026-05-10", {}, {}, {{540, 780, 9, {}}}});
  for (auto& d : plan.days) d.open = d.date == "2026-05-09" || d.date == "2026-05-10";
  // Five people refused for five different reasons, forty for the same one.
  f.person(1, 1, {1}).conditionsConfirmed = false;     // 職員の勤務…
  f.person(2, 1, {1}).staff.status = "leave";          // 在籍中…
  f.person(3, 1, {1}).staff.availableFrom = 600;       // 勤務できる…
  f.person(4, 1, {1}).maxEarlyCount = 0;               // 全店舗…早出
  // Pattern 1 of store 1 counts as early, so person 4, with a cap of 0, is refused.
  f.company.earlyPatterns = {{1, 1}};
  f.person(5, 1, {1});
  Duty night = CompanyFixture::duty(5, 1, "2026-05-09", 1200, 1320);  // 勤務後に休む…
  // The night duty on the 9th asks for rest through the following day, which covers the 10th.
  night.restAfter = "next_day";
  f.add(night);
  for (std::int64_t id = 10; id < 50; ++id) f.person(id, 1, {1}).staff.availableFrom = 600;
  f.repoint();
  auto issues = company_diagnosis_text(f.company, f.plans, 2026, 5);
  ASSERT_EQ(issues.size(), 1u);
  // Only three reasons appear, each once, although forty-one people share the availability reason.
  // The unconfirmed and on-leave reasons are left out.
  EXPECT_EQ(issues[0].message,
            "9:00〜13:00：9人不足。全店舗を合計した月間早出回数の上限を超えます／"
            "勤務できる曜日・時間、希望休の条件に合いません／勤務後に休む期間と重なっています");

  // With nobody left, the message falls back to asking for the setup to be checked.
  f.company.people.clear();
  f.company.duties.clear();
  f.repoint();
  issues = company_diagnosis_text(f.company, f.plans, 2026, 5);
  ASSERT_EQ(issues.size(), 1u);
  EXPECT_EQ(issues[0].message, "9:00〜13:00：9人不足。勤務可能な職員・役割・勤務パターンを確認してください");
}

TEST(PersonSummaries, CountTheMonthsDutiesOfEveryPerson) {
  CompanyFixture f = month();
  const auto summaries = person_month_summaries(f.company, 2026, 5);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[0], (PersonSummary{1, 0, 0, 0, 0}));
  // The minutes add the four May duties of person 2: 160 + 160 + 190 + 240 = 750. The two June
  // duties are not counted, and person 1 has no duties, so that row is all zeros.
  EXPECT_EQ(summaries[1], (PersonSummary{2, 160 + 160 + 190 + 240, 1, 3, 2}));
}

TEST(StoreCoverage, EveryDayOfEveryStoreAsTheShortfallMeasureSeesIt) {
  CompanyFixture f = month();
  const auto coverage = store_day_coverage(f.company, f.plans);
  ASSERT_EQ(coverage.size(), 2u);
  EXPECT_EQ(coverage[0].storeId, 1);
  EXPECT_EQ(coverage[1].storeId, 2);
  for (const auto& store : coverage) {
    ASSERT_EQ(store.days.size(), 31u);
    for (std::size_t day = 0; day < 31; ++day) {
      // Each day must equal the standalone measure, so the bulk coverage and the single-day
      // function cannot drift apart.
      EXPECT_EQ(store.days[day], store_day_shortages(f.company, f.plans[store.storeId], store.storeId, day));
    }
  }
  // Index 10 is the 11th, where the one duty of person 2 in store 1 falls. Index 9 has two rows,
  // and the closed 12th has none.
  EXPECT_EQ(coverage[0].days[10].assigned, 1);  // 11 May
  EXPECT_EQ(coverage[0].days[9].rows.size(), 2u);
  EXPECT_TRUE(coverage[0].days[11].rows.empty());
}

}  // namespace
}  // namespace harvo::company
