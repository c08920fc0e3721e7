/*
 * Tests overlap_warnings, which reports each pair of one person's work blocks whose time spans
 * overlap. A block may run past midnight into the next date's blocks. dates_of reduces each
 * warning to its two dates for comparison.
 */
#include "company/reports/overlaps.hpp"

#include <gtest/gtest.h>

#include "report_fixture.hpp"

namespace harvo::company {
namespace {

using testing::block;

using Pairs = std::vector<std::vector<std::string>>;

// Keeps only the pair of dates per warning, in the order overlap_warnings returned them.
Pairs dates_of(const std::vector<OverlapWarning>& ws) {
  Pairs out;
  for (const OverlapWarning& w : ws) out.push_back(w.dates);
  return out;
}

TEST(OverlapWarnings, PairsOfOnePersonsBlocksThatRunAtTheSameTime) {
  struct Case {
    const char* what;
    WorkEntryMap entries;
    Pairs expected;
  };
  const std::string d3 = "2026-04-03";
  const std::string d4 = "2026-04-04";
  const Case cases[] = {
      {"two stores, one date", {{{5, d3}, {block(1, 540, 780), block(2, 720, 1020)}}}, {{d3, d3}}},
      {"a night block reaches the next morning",
       {{{5, d3}, {block(1, 1320, 1740)}}, {{5, d4}, {block(2, 240, 540)}}},
       {{d3, d4}}},
      {"touching blocks", {{{5, d3}, {block(1, 540, 720), block(2, 720, 900)}}}, {}},
      {"three blocks over each other", {{{5, d3}, {block(1, 540, 900), block(2, 600, 900), block(1, 660, 900)}}},
       {{d3, d3}, {d3, d3}, {d3, d3}}},
      {"only the pairs that really overlap",
       {{{5, d3}, {block(1, 540, 600), block(1, 600, 700), block(2, 580, 620)}}},
       {{d3, d3}, {d3, d3}}},
      {"two identical blocks", {{{5, d3}, {block(1, 540, 600), block(1, 540, 600)}}}, {{d3, d3}}},
      {"different persons never", {{{5, d3}, {block(1, 540, 900)}}, {{6, d3}, {block(1, 540, 900)}}}, {}},
      {"a block without length inside another", {{{5, d3}, {block(1, 600, 600), block(2, 540, 700)}}}, {{d3, d3}}},
      {"a block without length where another starts", {{{5, d3}, {block(1, 600, 600), block(2, 600, 700)}}}, {}},
  };
  const std::vector<Person> people = {testing::person(5, "佐藤", 1), testing::person(6, "田中", 1)};
  for (const Case& c : cases) {
    EXPECT_EQ(dates_of(overlap_warnings(people, c.entries)), c.expected) << c.what;
  }
}

TEST(OverlapWarnings, NamesThePersonOrAPlainWordAndOrdersByPerson) {
  const std::vector<Person> people = {testing::person(10, "佐藤", 1), testing::person(3, "田中", 1)};
  // Warnings come out sorted by person id (3, 4, 10), not in the order of the people list. Person
  // 4 is not listed, so the message uses 職員. A same-day pair repeats its date.
  WorkEntryMap entries = {{{10, "2026-04-02"}, {block(1, 0, 100), block(2, 50, 150)}},
                          {{3, "2026-04-05"}, {block(1, 0, 100), block(2, 50, 150)}},
                          {{4, "2026-04-01"}, {block(1, 0, 100), block(2, 50, 150)}}};
  const auto ws = overlap_warnings(people, entries);
  ASSERT_EQ(ws.size(), 3u);
  EXPECT_EQ(ws[0].personId, 3);
  EXPECT_EQ(ws[0].message, "田中さんの2026-04-05と2026-04-05の勤務時刻が重なっています。勤務の記録を確認してください。");
  EXPECT_EQ(ws[1].message, "職員さんの2026-04-01と2026-04-01の勤務時刻が重なっています。勤務の記録を確認してください。");
  EXPECT_EQ(ws[2].personId, 10);
}

TEST(OverlapWarnings, OnTheActualBasisARecordedDayNoLongerClashesWithItsPlan) {
  Company c = testing::two_store_company();
  c.people = {testing::person(5, "佐藤", 1)};
  c.duties = {testing::duty(1, 5, 1, "2026-04-03", 540, 720), testing::duty(2, 5, 2, "2026-04-03", 600, 800)};
  // With the actual basis, the recorded block for 2026-04-03 no longer pairs with that day's
  // planned blocks. The planned 540-720 and 600-800 overlap only on the plan basis.
  c.actualDays->push_back({5, "2026-04-03", {block(2, 600, 800)}, ""});
  EXPECT_EQ(overlap_warnings(c.people, company_work_entries(c, false)).size(), 1u);
  EXPECT_TRUE(overlap_warnings(c.people, company_work_entries(c, true)).empty());
}

}  // namespace
}  // namespace harvo::company
