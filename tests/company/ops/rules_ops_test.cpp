/*
 * Drives rules_op and planning_policy_op through run_op on fresh small companies. The table test
 * expects each malformed or out-of-range rules payload to fail with one exact text. The second
 * test checks that an accepted payload replaces the travel and early-pattern lists outright and
 * recomputes the early flag of saved duties. The last test checks that a policy is stored whole
 * or, when refused, leaves the previous policy as it was.
 */
#include <gtest/gtest.h>

#include <string>

#include "company/ops/ops_fixture.hpp"
#include "company/ops/rules_ops.hpp"

namespace harvo::company {
namespace {

using testing::run_op;
using testing::small_company;

// Pastes its arguments unquoted into the JSON, so a fractional or negative number reaches the
// parser as written. early defaults to an empty list, and a payload that lacks a key must be
// written out by hand.
std::string rules(std::string_view minutes, std::string_view travel, std::string_view early = "[]") {
  return R"({"defaultTravelMinutes":)" + std::string(minutes) + R"(,"travel":)" + std::string(travel) +
         R"(,"earlyPatterns":)" + std::string(early) + "}";
}

TEST(RulesOp, Checks) {
  struct Case {
    std::string payload;
    std::string text;  // empty: accepted
  };
  // Travel minutes run from 0 to 180 inclusive. The same pair in both directions, a store paired
  // with itself, 181 minutes or store 3 all give the one pair text, while a repeated early-pattern
  // entry is accepted. A missing key or the value 30.5 names the field in parentheses.
  const Case cases[] = {
      {rules("180", "[]"), ""},
      {rules("181", "[]"), "移動時間は0〜180分で入力してください"},
      {rules("-1", "[]"), "移動時間は0〜180分で入力してください"},
      {rules("30", R"([{"storeA":1,"storeB":2,"minutes":30},{"storeA":2,"storeB":1,"minutes":40}])"),
       "店舗間の移動時間の組み合わせを確認してください"},
      {rules("30", R"([{"storeA":1,"storeB":2,"minutes":0}])"), ""},
      {rules("30", R"([{"storeA":2,"storeB":2,"minutes":10}])"), "店舗間の移動時間の組み合わせを確認してください"},
      {rules("30", R"([{"storeA":1,"storeB":2,"minutes":181}])"), "店舗間の移動時間の組み合わせを確認してください"},
      {rules("30", R"([{"storeA":1,"storeB":3,"minutes":5}])"), "店舗間の移動時間の組み合わせを確認してください"},
      {rules("30", "[]", R"([{"storeId":1,"patternId":3},{"storeId":1,"patternId":3}])"), ""},
      {rules("30", "[]", R"([{"storeId":1,"patternId":9}])"), "早出として数える勤務パターンを選び直してください"},
      {rules("30", "[]", R"([{"storeId":3,"patternId":1}])"), "早出として数える勤務パターンを選び直してください"},
      {R"({"defaultTravelMinutes":30,"travel":[]})", "入力内容を確認してください（earlyPatterns）"},
      {R"({"defaultTravelMinutes":30.5,"travel":[],"earlyPatterns":[]})", "入力内容を確認してください（defaultTravelMinutes）"},
  };
  for (const Case& k : cases) {
    // A fresh company per case, so an accepted payload cannot change what a later case is checked
    // against.
    Company c = small_company();
    auto r = run_op(rules_op, c, k.payload);
    if (k.text.empty()) {
      EXPECT_TRUE(r) << k.payload << ": " << (r ? "" : r.error());
    } else {
      EXPECT_EQ(r ? std::string("accepted") : r.error(), k.text) << k.payload;
    }
  }
}

// Only id, date, pattern and early flag vary; person 1 and store 1 are fixed, and the other fields
// keep their defaults.
Duty pattern_duty(std::int64_t id, std::string date, std::optional<std::int64_t> pattern, bool early) {
  Duty d;
  d.id = id;
  d.personId = 1;
  d.storeId = 1;
  d.date = std::move(date);
  d.patternId = pattern;
  d.early = early;
  return d;
}

TEST(RulesOp, ReplacesTheListsAndRefreshesEarlyFlagsFromTheMonthOn) {
  Company c = small_company();
  // A prior travel entry, there to show that the payload replaces the list rather than adding to
  // it.
  c.travel = {{1, 2, 25}};
  c.duties = {pattern_duty(3, "2026-04-01", 2, false), pattern_duty(4, "2026-05-10", 2, false),
              pattern_duty(5, "2026-03-31", 2, false), pattern_duty(6, "2026-04-02", std::nullopt, false),
              pattern_duty(7, "2026-04-03", 1, true)};
  // Makes pattern 2 of store 1 the only early pattern.
  ASSERT_TRUE(run_op(rules_op, c, rules("45", R"([{"storeA":2,"storeB":1,"minutes":15}])", R"([{"storeId":1,"patternId":2}])")));
  EXPECT_EQ(c.defaultTravelMinutes, 45);
  EXPECT_EQ(c.travel, (std::vector<Travel>{{2, 1, 15}}));
  EXPECT_EQ(c.earlyPatterns, (std::vector<EarlyPattern>{{1, 2}}));
  std::vector<bool> early;
  for (const Duty& d : c.duties) early.push_back(d.early);
  // In duty order: the two pattern-2 duties in the later months become early, and the pattern-2
  // duty dated before them stays false. The duty with no pattern stays false, and the pattern-1
  // duty loses its flag because pattern 1 is no longer listed.
  EXPECT_EQ(early, (std::vector<bool>{true, true, false, false, false}));

  // Empty lists clear both lists and turn every flag false, including the two that were just set.
  ASSERT_TRUE(run_op(rules_op, c, rules("45", "[]")));
  EXPECT_TRUE(c.travel.empty());
  EXPECT_TRUE(c.earlyPatterns.empty());
  early.clear();
  for (const Duty& d : c.duties) early.push_back(d.early);
  EXPECT_EQ(early, (std::vector<bool>{false, false, false, false, false}));
}

TEST(PlanningPolicyOp, ReplacesWholeOrRefuses) {
  Company c = small_company();
  ASSERT_TRUE(run_op(planning_policy_op, c,
                     R"({"policy":{"enabled":true,"restDaysPerBlock":2,"maxConsecutive":5,"balanceShifts":true,"mixGrades":false,"assignLateTasks":true,"shiftClasses":[{"storeId":1,"patternId":2,"kind":"late"}],"people":[{"personId":1,"grade":"senior","canClean":true,"canClose":false,"jinjerId":"A-1"}]}})"));
  EXPECT_TRUE(c.planningPolicy.enabled);
  EXPECT_EQ(c.planningPolicy.restDaysPerBlock, 2);
  EXPECT_EQ(c.planningPolicy.shiftClasses, (std::vector<ShiftClass>{{1, 2, "late"}}));
  EXPECT_EQ(c.planningPolicy.people.size(), 1u);

  // Snapshot used to show that the two refused payloads below change nothing.
  const PlanningPolicy before = c.planningPolicy;
  // A rest of 7 days per block is refused with the limits text, while the values 2 and 1 used
  // around it are accepted.
  auto limits = run_op(planning_policy_op, c,
                       R"({"policy":{"enabled":true,"restDaysPerBlock":7,"maxConsecutive":5,"balanceShifts":true,"mixGrades":false,"assignLateTasks":true,"shiftClasses":[],"people":[]}})");
  ASSERT_FALSE(limits);
  EXPECT_EQ(limits.error(), "休日・連勤の上限を確認してください");
  // Person 9 is not in the company, so the per-person entry is refused.
  auto person = run_op(planning_policy_op, c,
                       R"({"policy":{"enabled":true,"restDaysPerBlock":1,"maxConsecutive":5,"balanceShifts":true,"mixGrades":false,"assignLateTasks":true,"shiftClasses":[],"people":[{"personId":9,"grade":"senior","canClean":true,"canClose":false,"jinjerId":""}]}})");
  ASSERT_FALSE(person);
  EXPECT_EQ(person.error(), "職員の本部向け設定を確認してください");
  EXPECT_EQ(c.planningPolicy, before);
  // Without the policy key, the text names that key.
  auto missing = run_op(planning_policy_op, c, "{}");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "入力内容を確認してください（policy）");
}

}  // namespace
}  // namespace harvo::company
