/*
 * Checks the night-minute count and how build_work_rows turns plan cells and actual-work records
 * into one row per staff member and day. plan_of, cell and actual build a small April 2025 plan
 * with one pattern (id 7, 540 to 1080, break 60) and its inputs. summary flattens the rows into
 * one text, so a whole result is compared at once. The last argument of build_work_rows picks the
 * basis: false reads the plan cells alone, true lets records override or add rows.
 */
#include "legal/work_rows.hpp"

#include <gtest/gtest.h>

namespace harvo::legal {
namespace {

// Times are minutes from the day's midnight, and the window may run past 1440. The cases show the
// window counted on the day before, the day itself and the day after, with the total capped at the
// worked minutes. For 1200 to 2900, the own window gives 1740 - 1320 = 420 and the next one gives
// 2900 - 2760 = 140, hence 560. Only three windows exist, so even the absurd case stops at 3 ×
// 420.
TEST(NightMinutes, WindowsOfTheNightBeforeTheNightAndTheNightAfter) {
  struct Case {
    const char* name;
    std::int64_t start, end, work, from, to, night;
  };
  const Case cases[] = {
      {"22:00 to 6:00 with a break of 60", 1320, 1800, 420, 1320, 1740, 420},
      {"0:00 to 6:00 meets the previous night", 0, 360, 360, 1320, 1740, 300},
      {"day shift", 540, 1020, 420, 1320, 1740, 0},
      {"ends exactly at 22:00", 900, 1320, 420, 1320, 1740, 0},
      {"the cap at the worked minutes", 1260, 1500, 100, 1320, 1740, 100},
      {"into the next night after a long day", 1200, 2900, 1700, 1320, 1740, 420 + 140},
      {"a window that does not cross midnight", 1320, 1800, 480, 1320, 1380, 60},
      {"absurd times stay bounded", std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max(),
       std::numeric_limits<std::int64_t>::max(), 1320, 1740, 3 * 420},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(night_minutes(c.start, c.end, c.work, c.from, c.to), c.night);
  }
}

// Dates are built as "2025-04-0" plus index + 1, so they are valid only for up to nine days; rows
// follow the order of this staff list.
model::PlanInput plan_of(std::vector<std::int64_t> staff_ids, std::vector<bool> open) {
  model::PlanInput p;
  p.year = 2025;
  p.month = 4;
  for (std::size_t i = 0; i < open.size(); ++i) {
    model::PlanDay d;
    d.index = static_cast<std::uint32_t>(i);
    d.date = "2025-04-0" + std::to_string(i + 1);
    d.open = open[i];
    p.days.push_back(d);
  }
  for (std::int64_t id : staff_ids) {
    model::PlanStaff ps;
    ps.staff.id = id;
    p.staff.push_back(ps);
  }
  model::ShiftPattern early;
  early.id = 7;
  early.startMin = 540;
  early.endMin = 1080;
  early.breakMin = 60;
  p.patterns.push_back(early);
  return p;
}

model::Assignment cell(std::int64_t staff, std::string date, std::string kind, std::optional<std::int64_t> pattern,
                       model::OptInt from = {}, model::OptInt to = {}, model::OptInt brk = {}) {
  return {staff, std::move(date), std::move(kind), pattern, from, to, brk, false};
}

model::ActualWork actual(std::int64_t staff, std::string date, bool worked, model::OptInt start = {},
                         model::OptInt end = {}, model::OptInt brk = {}) {
  return {staff, std::move(date), worked, start, end, brk, ""};
}

// Assumes every row carries startMin and endMin; the text reads staff@day:start-end/break=work,
// then n and the night minutes, then A for a row taken from a record.
std::string summary(const std::vector<model::WorkDayRow>& rows) {
  std::string out;
  for (const auto& r : rows) {
    out += std::to_string(r.staffId) + "@" + std::to_string(r.day) + ":" + std::to_string(*r.startMin) + "-" +
           std::to_string(*r.endMin) + "/" + std::to_string(r.breakMin) + "=" + std::to_string(r.workMin) + "n" +
           std::to_string(r.nightMin) + (r.isActual ? "A" : "") + " ";
  }
  return out;
}

TEST(BuildWorkRows, PlanCellsAndActualRecordsByBasis) {
  // Five days, the fourth closed; staff 1 and 2 in the plan, 3 is not (not active that month).
  auto plan = plan_of({2, 1}, {true, true, true, false, true});
  // On the plan basis only staff 1 day 0 (pattern 7: 1080 - 540 - 60 = 480), staff 1 day 1 (1800 -
  // 1320 - 60 = 420, all at night) and staff 2 day 0 (900 - 600 = 300) give rows.
  const std::vector<model::Assignment> cells = {
      cell(1, "2025-04-01", "pattern", 7, 0, 10, 0),  // the pattern's times, not the cell's
      cell(1, "2025-04-02", "custom", std::nullopt, 1320, 1800, 60),
      cell(1, "2025-04-03", "rest", std::nullopt),
      cell(1, "2025-04-04", "custom", std::nullopt, 540, 1020, 0),  // closed day
      cell(1, "2025-04-05", "pattern", 99),                         // unknown pattern
      cell(2, "2025-04-01", "custom", std::nullopt, 600, 900),      // no break given
      cell(2, "2025-04-01", "custom", std::nullopt, 0, 1400),       // a second cell is ignored
      cell(2, "2025-04-02", "custom", std::nullopt, 600),           // no end
      cell(2, "2025-04-03", "pattern", std::nullopt),
      cell(3, "2025-04-01", "custom", std::nullopt, 600, 900),
  };
  // A worked=false record drops the planned row, a rest-day record adds one (780 - 600 = 180), a
  // missing end comes from the cell (900 - 540 = 360), and a closed day yields nothing.
  const std::vector<model::ActualWork> records = {
      actual(1, "2025-04-01", false),                          // did not work after all
      actual(1, "2025-04-03", true, 600, 780),                 // worked on a planned rest day
      actual(2, "2025-04-01", true, 540, std::nullopt),        // end kept from the plan, break too
      actual(2, "2025-04-02", true, std::nullopt, std::nullopt),  // no end anywhere: no row
      actual(1, "2025-04-04", true, 540, 600),                 // closed day
      actual(2, "2025-04-05", true, 300, 420, 30),
  };
  EXPECT_EQ(summary(build_work_rows(plan, cells, records, 1320, 1740, false)),
            "2@0:600-900/0=300n0 1@0:540-1080/60=480n0 1@1:1320-1800/60=420n420 ");
  EXPECT_EQ(summary(build_work_rows(plan, cells, records, 1320, 1740, true)),
            "2@0:540-900/0=360n0A 2@4:300-420/30=90n0A 1@1:1320-1800/60=420n420 1@2:600-780/0=180n0A ");
  // A record with a null break keeps the plan's break.
  const std::vector<model::ActualWork> late = {actual(1, "2025-04-02", true, 1380, std::nullopt)};
  // The third row is staff 1 day 1, whose end 1800 and break 60 come from the cell: 1800 - 1380 -
  // 60 = 360.
  auto rows = build_work_rows(plan, cells, late, 1320, 1740, true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[2].breakMin, 60);
  EXPECT_EQ(rows[2].workMin, 360);
  EXPECT_EQ(rows[2].date, "2025-04-02");
  EXPECT_TRUE(rows[2].isActual);
}

}  // namespace
}  // namespace harvo::legal
