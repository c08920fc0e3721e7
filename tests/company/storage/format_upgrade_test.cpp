/*
 * Tests upgrade_company_actuals, which turns a format-1 company into format 2 by building
 * actualDays from the actual_work rows of each store copy. first_format builds two seeded stores
 * tied to person 1, planned adds a duty, and row writes one actual_work insert. Refusals are
 * compared by text, and a document already current must come back unchanged.
 */
#include "company/storage/format_upgrade.hpp"

#include <gtest/gtest.h>

#include "company/storage/company_fixture.hpp"

namespace harvo::company {
namespace {

// Both stores get the same three staff rows; the sources in first_format decide which of them
// belong to person 1.
constexpr const char* kStaff = "INSERT INTO staff (id, name) VALUES (1, 'A'), (2, 'A2'), (3, 'X');";

// Person 1 works in stores 1 and 2; store 1's staff rows 1 and 2 are both that person, row 3 is
// nobody's. `actual1` and `actual2` fill the stores' actual_work tables.
Company first_format(const std::string& actual1, const std::string& actual2, std::vector<Duty> duties = {}) {
  Company c;
  c.format = 1;
  c.nextId = 10;
  auto s1 = testing::seeded_store(std::string(kStaff) + actual1);
  auto s2 = testing::seeded_store(std::string(kStaff) + actual2);
  c.stores = {testing::branch_of(s1, 1), testing::branch_of(s2, 2)};
  Person p;
  p.staff.id = 1;
  p.homeStoreId = 1;
  p.memberships = {{1, {}}, {2, {}}};
  c.people = {p};
  c.sources = {{1, 1, 1}, {1, 2, 1}, {2, 1, 1}};
  // Duties take ids 2, 3 and on, below nextId 10, all for person 1.
  std::int64_t id = 2;
  for (Duty& d : duties) {
    d.id = id++;
    d.personId = 1;
    c.duties.push_back(d);
  }
  return c;
}

Duty planned(std::int64_t store, std::int64_t from, std::int64_t to, std::int64_t brk, std::int64_t start) {
  Duty d;
  d.storeId = store;
  d.date = "2026-04-01";
  d.label = "予定";
  d.fromMin = from;
  d.toMin = to;
  d.breakMin = brk;
  d.breakStartMin = start;
  return d;
}

// The middle argument is pasted into the SQL as the worked flag, start, end and break, where NULL
// leaves a value out.
std::string row(int staff, const char* worked_start_end_break, const char* note = "") {
  return "INSERT INTO actual_work VALUES (" + std::to_string(staff) + ", '2026-04-01', " + worked_start_end_break +
         ", '" + note + "');";
}

TEST(CompanyFormatUpgrade, BuildsActualDaysFromTheStoresRows) {
  using Blocks = std::vector<WorkBlock>;
  struct Case {
    const char* what;
    Company company;
    Blocks blocks;  // of person 1 on 2026-04-01; no day at all when `day` is false
    std::string note;
    bool day = true;
  };
  // Each expected break start equals the start plus half the time outside the break, rounded down
  // to 15. So 540 to 1080 with 60 gives 540 + 240 = 780, 600 to 960 with 45 gives 600 + 150 = 750
  // in place of the plan's 700, and 700 to 800 gives 700 + 45 = 745. Null times come from the
  // planned duty, and another store's plan stays ahead. A day off drops its own store's plan, and
  // a blank note is left out while the others join by a line feed.
  const Case cases[] = {
      {"no rows", first_format("", ""), {}, "", false},
      {"times of its own", first_format(row(1, "1, 540, 1080, 60"), ""), {{1, "実績", 540, 1080, 60, 780}}, ""},
      {"times from the planned duty", first_format(row(1, "1, NULL, NULL, NULL"), "", {planned(1, 600, 960, 45, 700)}),
       {{1, "実績", 600, 960, 45, 750}}, ""},
      {"break as long as the work", first_format(row(1, "1, 540, 600, 60"), ""), {{1, "実績", 540, 600, 60, 540}}, ""},
      {"another store's plan stays first", first_format(row(1, "1, 540, 600, 0"), "", {planned(2, 1000, 1200, 0, 1000)}),
       {{2, "予定", 1000, 1200, 0, 1000}, {1, "実績", 540, 600, 0, 570}}, ""},
      {"a day off with a note", first_format(row(1, "0, NULL, NULL, NULL", "休み"), "", {planned(1, 600, 960, 45, 700)}),
       {}, "休み"},
      {"two rows of one person, notes by store",
       first_format(row(1, "1, 540, 600, 0", " ") + row(2, "1, 700, 800, 0", "二"), row(1, "1, 900, 1000, 0", "三")),
       {{1, "実績", 540, 600, 0, 570}, {1, "実績", 700, 800, 0, 745}, {2, "実績", 900, 1000, 0, 945}}, "二\n三"},
  };
  for (Case k : cases) {
    // Cases are taken by value, since the upgrade changes the company in place.
    ASSERT_TRUE(upgrade_company_actuals(k.company)) << k.what;
    EXPECT_EQ(k.company.format, 2) << k.what;
    ASSERT_TRUE(k.company.actualDays) << k.what;
    // With no rows the upgrade still sets an empty actualDays.
    if (!k.day) {
      EXPECT_TRUE(k.company.actualDays->empty()) << k.what;
      continue;
    }
    ASSERT_EQ(k.company.actualDays->size(), 1u) << k.what;
    const ActualDay& d = k.company.actualDays->front();
    EXPECT_EQ(d.blocks, k.blocks) << k.what;
    EXPECT_EQ(d.note, k.note) << k.what;
  }
}

TEST(CompanyFormatUpgrade, RefusesWhatItCannotConvert) {
  auto dated = [](const char* date) {
    return std::string("INSERT INTO actual_work VALUES (1, '") + date + "', 1, 540, 600, 0, '');";
  };
  Company current = testing::small_company();
  Company no_actuals = current;
  no_actuals.actualDays.reset();
  Company newer = current;
  newer.format = 3;
  Company zero = current;
  zero.format = 0;
  struct Case {
    const char* what;
    Company company;
    std::string want;
  };
  // Only a current document with actualDays passes; without them, or at format 0 or 3, it is
  // refused. A row whose staff id no source maps to a person, a missing start or end, an unusable
  // date and an end before the start each have their own text.
  const Case cases[] = {
      {"current format", current, ""},
      {"current format without actual days", no_actuals, std::string(kUpgradeNoActuals)},
      {"format 3", newer, std::string(kUpgradeTooNew)},
      {"format 0", zero, std::string(kUpgradeTooNew)},
      {"a row of nobody", first_format(row(3, "1, 540, 600, 0"), ""), std::string(kUpgradeNoPerson)},
      {"no start", first_format(row(1, "1, NULL, 600, 0"), ""), std::string(kUpgradeNoStart)},
      {"no end", first_format(row(1, "1, 540, NULL, 0"), ""), std::string(kUpgradeNoEnd)},
      {"a month before 2000", first_format(dated("1999-12-31"), ""),
       "その年月は開けません。「前の月」「次の月」で移動してください。"},
      {"a date without a hyphen", first_format(dated("20260401"), ""), std::string(kUpgradeBadMonth)},
      {"a month that is no number", first_format(dated("2026-x4-01"), ""),
       "うまくいきませんでした。少し待ってから、もう一度お試しください。"},
      {"an end before the start", first_format(row(1, "1, 600, 540, 0"), ""),
       "実績の勤務先・開始終了時刻・休憩を確認してください"},
  };
  for (const Case& k : cases) {
    Company c = k.company;
    auto r = upgrade_company_actuals(c);
    EXPECT_EQ(r ? std::string() : r.error(), k.want) << k.what;
    if (k.want.empty()) {
      EXPECT_EQ(c, k.company) << k.what;
    }
  }
}

}  // namespace
}  // namespace harvo::company
