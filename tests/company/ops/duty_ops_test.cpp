/*
 * Tests the month's duty operations on the small in-memory company with April 2026 open: saving,
 * deleting, locking per store, and carrying the previous month onto the same dates. A duty sent
 * with id 0 is new and takes nextId. A duty with a patternId is rebuilt from its store's pattern
 * when it is placed or its start changes. Every save is checked against the person's other duties,
 * leaving out the duty's own old version, and against the person's store memberships. Carry
 * reports in a notice how many copies it skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "company/ops/duty_ops.hpp"
#include "company/ops/ops_fixture.hpp"

namespace harvo::company {
namespace {

using testing::run_op;
using testing::small_company;

// Builds a duty without a pattern. Its break starts when the duty starts, and its label is the one
// a custom duty is stored with.
Duty custom(std::int64_t id, std::int64_t person, std::int64_t store, std::string date, std::int64_t from,
            std::int64_t to) {
  Duty d;
  d.id = id;
  d.personId = person;
  d.storeId = store;
  d.date = std::move(date);
  d.label = "個別";
  d.fromMin = from;
  d.toMin = to;
  d.breakStartMin = from;
  return d;
}

// Wraps the serialised duty under the key the operation reads, giving {"duty": {...}}.
std::string duty_payload(const Duty& d) {
  json::Writer w;
  w.begin_object();
  w.key("duty");
  write(w, d);
  w.end_object();
  return w.take();
}

const Duty* duty(const Company& c, std::int64_t id) {
  auto it = std::ranges::find(c.duties, id, &Duty::id);
  return it == c.duties.end() ? nullptr : &*it;
}

TEST(DutyOp, NewCustomDutyIsLabelledAndTakesTheNextId) {
  Company c = small_company();
  Duty sent = custom(0, 1, 1, "2026-04-02", 600, 900);
  sent.label = "棚卸";
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(sent)));
  ASSERT_EQ(c.duties.size(), 1u);
  // The sent label is replaced, so the stored duty equals sent with id 10 taken from nextId and
  // that fixed label. nextId then moves on to 11.
  sent.id = 10;
  sent.label = "個別";
  EXPECT_EQ(c.duties[0], sent);
  EXPECT_EQ(c.nextId, 11);
}

TEST(DutyOp, PatternDutyFollowsItsPatternWhenPlaced) {
  Company c = small_company();
  Duty sent = custom(0, 1, 1, "2026-04-02", 0, 60);
  sent.patternId = 1;
  sent.label = "何でも";
  sent.locked = true;
  sent.lateTask = "cleaning";
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(sent)));
  const Duty& placed = c.duties.at(0);
  // Pattern 1 sets the label, the times 540 to 1020 (9:00 to 17:00) and the break length,
  // replacing the 0 to 60 that was sent. The lock and the late task are kept as sent.
  EXPECT_EQ(placed.label, "早番");
  EXPECT_EQ(placed.fromMin, 540);
  EXPECT_EQ(placed.toMin, 1020);
  EXPECT_EQ(placed.breakMin, 45);
  EXPECT_TRUE(placed.locked);
  EXPECT_EQ(placed.lateTask, "cleaning");

  // Only the label changes: stored as sent.
  Duty relabelled = placed;
  relabelled.label = "早番(研修)";
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(relabelled)));
  EXPECT_EQ(c.duties.at(0), relabelled);

  // A changed start rebuilds it from the pattern.
  Duty moved = relabelled;
  moved.fromMin = 600;
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(moved)));
  EXPECT_EQ(c.duties.at(0).label, "早番");
  EXPECT_EQ(c.duties.at(0).fromMin, 540);
  EXPECT_EQ(c.duties.size(), 1u);
}

TEST(DutyOp, AChangeIsCheckedWithoutItsOldVersion) {
  Company c = small_company();
  c.duties = {custom(3, 1, 1, "2026-04-02", 600, 900), custom(4, 1, 1, "2026-04-03", 600, 900)};
  Duty later = c.duties[0];
  // Moving duty 3 from 600-900 to 660-960 on the same date would clash with its own old version.
  // Since the save passes, the old version is left out of the check, and the duty is replaced in
  // place.
  later.fromMin = 660;
  later.toMin = 960;
  later.breakStartMin = 660;
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(later)));
  EXPECT_EQ(*duty(c, 3), later);
  EXPECT_EQ(c.duties[0].id, 3);  // same place in the list

  // Duty 4 moved onto April 2 at 800-1000 overlaps duty 3's 660-960 for the same person.
  Duty onto_other = custom(4, 1, 1, "2026-04-02", 800, 1000);
  onto_other.breakStartMin = 800;
  auto r = run_op(duty_op, c, duty_payload(onto_other));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "同じ職員の勤務時間が重なっています");
}

TEST(DutyOp, AnotherPersonOnlyIsCheckedForThatPerson) {
  Company c = small_company();
  c.people.push_back(testing::make_person(3, "外部", 2, {{2, {}}}));
  Duty d = custom(3, 1, 1, "2026-04-02", 600, 900);
  d.patternId = 1;
  d.label = "特別";
  c.duties = {d};
  Duty other = d;
  other.personId = 2;  // a member of store 1 too
  // Changing only the person leaves the times alone, so the pattern is not applied again and the
  // custom label survives.
  ASSERT_TRUE(run_op(duty_op, c, duty_payload(other)));
  EXPECT_EQ(c.duties[0].label, "特別");  // not rebuilt
  // Person 3 is a member of store 2 only, so a duty in store 1 is refused.
  other.personId = 3;
  auto r = run_op(duty_op, c, duty_payload(other));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "この職員は、この店舗への勤務を許可されていません");
}

TEST(DutyOp, Refusals) {
  struct Case {
    const char* what;
    Duty duty;
    std::string text;
  };
  auto with_pattern = [](Duty d, std::int64_t pattern) {
    d.patternId = pattern;
    return d;
  };
  // Store 9 does not exist, so a pattern duty there fails on finding the store. April 31 carries
  // the open month's prefix yet is refused as a date, and a start after the end is refused by the
  // duty checks.
  const Case cases[] = {
      {"date of the next month", custom(0, 1, 1, "2026-05-01", 600, 900), "開いている月の日付を選んでください"},
      {"unknown id", custom(77, 1, 1, "2026-04-02", 600, 900), "その勤務が見つかりません"},
      {"pattern duty of a store without plan", with_pattern(custom(0, 1, 9, "2026-04-02", 600, 900), 1),
       "店舗が見つかりません"},
      {"pattern the store lacks", with_pattern(custom(0, 1, 1, "2026-04-02", 600, 900), 99),
       "勤務パターンを選び直してください"},
      {"the 31st of April", with_pattern(custom(0, 1, 1, "2026-04-31", 600, 900), 1), "日付を確認してください"},
      {"the checks refuse", custom(0, 1, 1, "2026-04-02", 900, 600), "勤務と休憩の時刻を確認してください"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    auto r = run_op(duty_op, c, duty_payload(k.duty));
    ASSERT_FALSE(r) << k.what;
    EXPECT_EQ(r.error(), k.text) << k.what;
  }
  Company c = small_company();
  // A duty object lacking its required fields fails as a whole, naming the key duty.
  auto r = run_op(duty_op, c, R"({"duty":{"id":0}})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "入力内容を確認してください（duty）");
}

TEST(DeleteDuty, AnyDutyGoesEvenLockedInAnotherMonth) {
  Company c = small_company();
  Duty march = custom(3, 1, 1, "2026-03-02", 600, 900);
  march.locked = true;
  c.duties = {march, custom(4, 1, 1, "2026-04-02", 600, 900)};
  // Deleting ignores both the lock and the month shown: the locked March duty goes while April is
  // open.
  ASSERT_TRUE(run_op(delete_duty_op, c, R"({"id":3})"));
  ASSERT_EQ(c.duties.size(), 1u);
  EXPECT_EQ(c.duties[0].id, 4);
  auto missing = run_op(delete_duty_op, c, R"({"id":3})");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "その勤務が見つかりません");
  auto as_text = run_op(delete_duty_op, c, R"({"id":"4"})");
  ASSERT_FALSE(as_text);
  EXPECT_EQ(as_text.error(), "入力内容を確認してください（id）");
}

TEST(LockMonth, OnlyTheChosenStoresOfTheMonth) {
  Company c = small_company();
  c.duties = {custom(3, 1, 1, "2026-04-02", 600, 900), custom(4, 2, 2, "2026-04-02", 600, 900),
              custom(5, 1, 1, "2026-05-01", 600, 900)};
  // Store 9 is passed over. Only store 1's April duty is locked; store 2's duty and store 1's May
  // duty are not.
  ASSERT_TRUE(run_op(lock_month_op, c, R"({"storeIds":[1,9],"locked":true})"));
  EXPECT_TRUE(c.duties[0].locked);
  EXPECT_FALSE(c.duties[1].locked);
  EXPECT_FALSE(c.duties[2].locked);
  Company before = c;
  ASSERT_TRUE(run_op(lock_month_op, c, R"({"storeIds":[],"locked":false})"));
  EXPECT_EQ(c, before);
  auto r = run_op(lock_month_op, c, R"({"storeIds":[1]})");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "入力内容を確認してください（locked）");
}

// Carry's result must hold exactly one extra field, notice, and that field must be text.
std::string notice(const Changed& changed) {
  EXPECT_EQ(changed.extra.size(), 1u);
  if (changed.extra.empty()) return {};
  EXPECT_EQ(changed.extra[0].first, "notice");
  return changed.extra[0].second.as_string();
}

TEST(Carry, CopiesOntoTheSameDatesAndCountsWhatDoesNotFit) {
  Company c = small_company();
  Duty locked = custom(3, 1, 1, "2026-03-30", 600, 900);
  locked.locked = true;
  locked.lateTask = "closing";
  c.duties = {locked, custom(4, 1, 1, "2026-03-31", 600, 900), custom(5, 2, 2, "2026-03-30", 600, 900),
              custom(6, 1, 1, "2026-02-28", 600, 900)};
  auto first = run_op(carry_op, c, R"({"storeIds":[1]})");
  ASSERT_TRUE(first) << first.error();
  // With April open the source month is March, and only store 1's March 30 duty is copied. March
  // 31 has no April date and is dropped without being counted. Store 2 was not chosen, and
  // February is not read.
  EXPECT_EQ(notice(*first), "同じ日付に写しました。条件に合わない勤務は0件見送りました。");
  ASSERT_EQ(c.duties.size(), 5u);
  // The copy takes id 10 and the April date, keeps the late task and loses its lock.
  Duty expected = locked;
  expected.id = 10;
  expected.date = "2026-04-30";
  expected.locked = false;
  EXPECT_EQ(c.duties[4], expected);
  EXPECT_EQ(c.nextId, 11);

  // Again: the copy clashes with the one made before.
  auto second = run_op(carry_op, c, R"({"storeIds":[1]})");
  ASSERT_TRUE(second);
  EXPECT_EQ(notice(*second), "同じ日付に写しました。条件に合わない勤務は1件見送りました。");
  EXPECT_EQ(c.duties.size(), 5u);
}

TEST(Carry, JanuaryTakesDecemberAndCopiesCheckEachOther) {
  Company c = small_company();
  c.duties = {custom(3, 1, 1, "2026-12-04", 600, 900), custom(4, 1, 1, "2026-12-04", 800, 1000),
              custom(5, 1, 1, "2026-12-05", 600, 900)};
  // January 2027 reads December 2026. The two December 4 duties overlap: the first is copied and
  // the second clashes with that copy, so copies are checked against each other and one is
  // skipped.
  auto r = run_op(carry_op, c, R"({"storeIds":[1]})", 2027, 1);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(notice(*r), "同じ日付に写しました。条件に合わない勤務は1件見送りました。");
  ASSERT_EQ(c.duties.size(), 5u);
  EXPECT_EQ(c.duties[3].date, "2027-01-04");
  EXPECT_EQ(c.duties[3].fromMin, 600);
  EXPECT_EQ(c.duties[4].date, "2027-01-05");
}

}  // namespace
}  // namespace harvo::company
