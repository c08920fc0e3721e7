/*
 * Tests set_company_actual, which checks one person's recorded day and stores it in the document's
 * actual days, and merge_actual_days, which folds a removed person's records into those of the
 * kept person. Error texts are compared exactly. A refused record must leave the document
 * unchanged, and a document whose actualDays is none is refused with kActualReload. The company,
 * people, blocks and duties come from the shared report fixture.
 */
#include "company/reports/actual_records.hpp"

#include <gtest/gtest.h>

#include "report_fixture.hpp"

namespace harvo::company {
namespace {

using testing::block;
using testing::duty;

// kPersonDate is the message for an unknown person or an impossible date, and kBlock is the
// message for a bad store, time or break in a block.
constexpr std::string_view kPersonDate = "実績の職員・日付を確認してください";
constexpr std::string_view kBlock = "実績の勤務先・開始終了時刻・休憩を確認してください";

Company company_with_people() {
  Company c = testing::two_store_company();
  c.people = {testing::person(5, "佐藤", 1), testing::person(6, "田中", 2)};
  return c;
}

std::string repeat(std::string_view unit, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += unit;
  return s;
}

TEST(SetCompanyActual, RefusesWhatBreaksTheRulesAndLeavesTheDocumentAlone) {
  struct Case {
    const char* what;
    ActualDay day;
    std::string_view error;  // empty: accepted
  };
  // These are 100 five-minute blocks at store 1 starting every ten minutes (0–5, 10–15 and so on
  // up to 990–995), each with its break start at the block's start. None of them overlap, so the
  // 101st block, at 1100–1110, breaks only the count limit.
  std::vector<WorkBlock> hundred(100, block(1, 0, 1));
  for (std::size_t i = 0; i < hundred.size(); ++i) {
    hundred[i].fromMin = static_cast<std::int64_t>(i) * 10;
    hundred[i].toMin = hundred[i].fromMin + 5;
    hundred[i].breakStartMin = hundred[i].fromMin;
  }
  std::vector<WorkBlock> too_many = hundred;
  too_many.push_back(block(1, 1100, 1110));
  WorkBlock long_label = block(1, 540, 600);
  long_label.label = repeat("字", 81);
  WorkBlock full_label = block(1, 540, 600);
  full_label.label = repeat("字", 80);

  // Times are minutes from the start of the date. 1320–1560 crosses midnight and is accepted, but
  // a start at 1440 and an end at 2881 are refused. A break of 60 starting at 690 ends at 750,
  // past 720, and is refused. A break may be as long as its block. Person 9 is not a member of any
  // store.
  const Case cases[] = {
      {"a night block into the next day", {5, "2026-04-03", {block(1, 1320, 1560)}, ""}, ""},
      {"a day off", {5, "2026-04-03", {}, ""}, ""},
      {"start on the next day", {5, "2026-04-03", {block(1, 1440, 1500)}, ""}, kBlock},
      {"end past two days", {5, "2026-04-03", {block(1, 600, 2881)}, ""}, kBlock},
      {"no length", {5, "2026-04-03", {block(1, 600, 600)}, ""}, kBlock},
      {"break ends after the block", {5, "2026-04-03", {block(1, 540, 720, 60, 690)}, ""}, kBlock},
      {"break start outside the block, no break", {5, "2026-04-03", {block(1, 540, 720, 0, 730)}, ""}, kBlock},
      {"a break as long as the block", {5, "2026-04-03", {block(1, 540, 600, 60, 540)}, ""}, ""},
      {"not a member store", {5, "2026-04-03", {block(9, 540, 600)}, ""}, kBlock},
      {"nobody", {99, "2026-04-03", {block(1, 540, 600)}, ""}, kPersonDate},
      {"no such date", {5, "2026-02-30", {block(1, 540, 600)}, ""}, kPersonDate},
      {"100 blocks", {5, "2026-04-03", hundred, ""}, ""},
      {"101 blocks", {5, "2026-04-03", too_many, ""}, kActualLimits},
      {"a note of 2000 characters", {5, "2026-04-03", {}, repeat("あ", 2000)}, ""},
      {"a note of 2001 characters", {5, "2026-04-03", {}, repeat("あ", 2001)}, kActualLimits},
      {"a label of 80 characters", {5, "2026-04-03", {full_label}, ""}, ""},
      {"a label of 81 characters", {5, "2026-04-03", {long_label}, ""}, kActualLimits},
      {"its own blocks overlap",
       {5, "2026-04-03", {block(1, 540, 700), block(2, 650, 800)}, ""},
       "佐藤さんの2026-04-03と2026-04-03の勤務時刻が重なっています。勤務の記録を確認してください。"},
  };
  // Each case starts from a fresh document. An accepted day must become the only record, and a
  // refused one must leave the document equal to its copy.
  for (const Case& c : cases) {
    Company doc = company_with_people();
    const Company before = doc;
    auto r = set_company_actual(doc, c.day);
    if (c.error.empty()) {
      ASSERT_TRUE(r) << c.what << ": " << r.error();
      ASSERT_EQ(doc.actualDays->size(), 1u) << c.what;
      EXPECT_EQ(doc.actualDays->back(), c.day) << c.what;
    } else {
      ASSERT_FALSE(r) << c.what;
      EXPECT_EQ(r.error(), c.error) << c.what;
      EXPECT_EQ(doc, before) << c.what;
    }
  }
}

TEST(SetCompanyActual, OverlapsWithOtherRecordedDatesCountPlannedDutiesDoNot) {
  Company c = company_with_people();
  // This planned duty of person 5 on the 3rd covers 540–1020. Later the 3rd is recorded at
  // 1320–1500 and 600–900, and it takes no part in the overlap check.
  c.duties = {duty(1, 5, 2, "2026-04-03", 540, 1020)};
  // On the 4th, the block 30–300 starts at half past midnight. A block on the 3rd at 1320–1500
  // runs to minute 60 of the 4th, so the two overlap by 30 minutes.
  ASSERT_TRUE(set_company_actual(c, {5, "2026-04-04", {block(1, 30, 300)}, ""}));
  ASSERT_TRUE(set_company_actual(c, {6, "2026-04-03", {block(1, 1320, 1600)}, ""}));  // someone else

  auto clash = set_company_actual(c, {5, "2026-04-03", {block(1, 1320, 1500)}, ""});
  ASSERT_FALSE(clash);
  EXPECT_EQ(clash.error(), "佐藤さんの2026-04-03と2026-04-04の勤務時刻が重なっています。勤務の記録を確認してください。");

  // The plan of the date is replaced, so its duty takes no part.
  ASSERT_TRUE(set_company_actual(c, {5, "2026-04-03", {block(1, 600, 900)}, "早番"}));
  // Recording the date again leaves one record, now at the end.
  ASSERT_TRUE(set_company_actual(c, {5, "2026-04-04", {block(2, 60, 120)}, ""}));
  // Re-recording the 4th removes the old record and appends the new one. The order becomes person
  // 6's day, then person 5's 3rd, then person 5's new 4th.
  ASSERT_EQ(c.actualDays->size(), 3u);
  EXPECT_EQ((*c.actualDays)[0].personId, 6);
  EXPECT_EQ((*c.actualDays)[1].date, "2026-04-03");
  EXPECT_EQ((*c.actualDays)[2].blocks, std::vector<WorkBlock>{block(2, 60, 120)});

  // When actualDays is none, the call refuses even a day off instead of creating the list.
  c.actualDays.reset();
  auto stale = set_company_actual(c, {5, "2026-04-05", {}, ""});
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error(), kActualReload);
}

// Each date that either person recorded ends as one record of the kept person 5. A date only
// person 6 recorded gains person 5's planned duty as a block ahead of 6's blocks. Person 5's day
// off on the 2nd gains 6's duty and keeps its note. On the 3rd, 5's block comes first while 6's
// note comes first, joined with a newline. Person 7 is untouched.
TEST(MergeActualDays, TheKeptPersonShowsTheWorkOfBothDateByDate) {
  Company c = company_with_people();
  c.people.push_back(testing::person(7, "鈴木", 1));
  const WorkBlock a6 = block(2, 700, 800);
  c.duties = {duty(1, 5, 1, "2026-04-01", 540, 600), duty(2, 6, 2, "2026-04-02", 900, 960),
              duty(3, 6, 2, "2026-04-09", 900, 960), duty(4, 5, 1, "2026-04-09", 540, 600)};
  c.actualDays = std::vector<ActualDay>{
      {7, "2026-04-01", {block(1, 0, 60)}, "他人"},
      {6, "2026-04-03", {block(1, 60, 120)}, "二つ目"},
      {6, "2026-04-01", {a6}, ""},               // only the removed person records the 1st
      {5, "2026-04-02", {}, "休み"},             // the kept person's day off beside a planned duty of 6
      {5, "2026-04-03", {block(2, 600, 660)}, "一つ目"},
  };
  merge_actual_days(c, 5, 6);

  const std::vector<ActualDay> expected = {
      {7, "2026-04-01", {block(1, 0, 60)}, "他人"},
      {5, "2026-04-01", {block(1, 540, 600, 0, 540, "勤務1"), a6}, ""},
      {5, "2026-04-02", {block(2, 900, 960, 0, 900, "勤務2")}, "休み"},
      {5, "2026-04-03", {block(2, 600, 660), block(1, 60, 120)}, "二つ目\n一つ目"},
  };
  EXPECT_EQ(*c.actualDays, expected);
  // The 9th, recorded by neither, stays with the plan.
  EXPECT_EQ(c.duties.size(), 4u);
}

// Only persons 7 and 8 have records, so merging 5 with 6 changes nothing, and an actualDays that
// is none stays none.
TEST(MergeActualDays, NothingRecordedNothingChanges) {
  Company c = company_with_people();
  c.duties = {duty(1, 5, 1, "2026-04-01", 540, 600)};
  c.actualDays = std::vector<ActualDay>{{7, "2026-04-01", {}, ""}, {8, "2026-04-02", {}, "x"}};
  const Company before = c;
  merge_actual_days(c, 5, 6);
  EXPECT_EQ(c, before);
  c.actualDays.reset();
  merge_actual_days(c, 5, 6);
  EXPECT_FALSE(c.actualDays);
}

}  // namespace
}  // namespace harvo::company
