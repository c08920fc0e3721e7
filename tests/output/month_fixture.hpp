#pragma once

// Months set up cell by cell for the output tests.

#include <cstdio>
#include <string>
#include <vector>

#include "model/plan_input.hpp"

namespace harvo::output::testing {

inline int days_in(int year, unsigned month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : days[month - 1];
}

// Weekday of the 1st by Zeller's rule, 0 = Sunday.
inline unsigned first_weekday(int year, unsigned month) {
  int y = year, m = static_cast<int>(month);
  if (m < 3) {
    m += 12;
    --y;
  }
  int h = (1 + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  return static_cast<unsigned>((h + 6) % 7);
}

inline std::string date_of(int year, unsigned month, int day) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02d", year, month, day);
  return buf;
}

// A month open on the weekdays of the mask (bit n = weekday n).
inline model::PlanInput month(int year, unsigned month, unsigned open_mask = 0x7F) {
  model::PlanInput p;
  p.year = year;
  p.month = month;
  unsigned wd = first_weekday(year, month);
  for (int d = 1; d <= days_in(year, month); ++d) {
    model::PlanDay day;
    day.index = static_cast<std::uint32_t>(d - 1);
    day.date = date_of(year, month, d);
    day.weekday = (wd + static_cast<unsigned>(d - 1)) % 7;
    day.open = (open_mask >> day.weekday) & 1;
    p.days.push_back(day);
  }
  return p;
}

inline void add_staff(model::PlanInput& p, model::Id id, std::string name) {
  model::PlanStaff s;
  s.staff.id = id;
  s.staff.name = std::move(name);
  s.staff.employment = "part_time";
  s.staff.status = "active";
  std::size_t n = p.days.size();
  s.availableDays.assign(n, true);
  s.fixedDays.assign(n, false);
  s.preferRestDays.assign(n, false);
  s.timeWishes.assign(n, std::nullopt);
  p.staff.push_back(std::move(s));
}

inline void add_pattern(model::PlanInput& p, model::Id id, std::string name, std::int64_t start, std::int64_t end,
                        std::int64_t brk) {
  p.patterns.push_back({id, std::move(name), start, end, brk, static_cast<std::int64_t>(p.patterns.size() + 1)});
}

inline model::Assignment on_pattern(model::Id staff, std::string date, model::Id pattern) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "pattern";
  a.patternId = pattern;
  return a;
}

inline model::Assignment custom(model::Id staff, std::string date, std::optional<std::int64_t> from,
                                std::optional<std::int64_t> to, std::optional<std::int64_t> brk = std::nullopt) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "custom";
  a.fromMin = from;
  a.toMin = to;
  a.breakMin = brk;
  return a;
}

inline model::Assignment rest(model::Id staff, std::string date) {
  model::Assignment a;
  a.staffId = staff;
  a.date = std::move(date);
  a.kind = "rest";
  return a;
}

// The small fixed month of the golden files: April 2026, closed on Tuesdays, three people, three
// patterns (one of them missing from a row), a custom shift past midnight, a rest row, a row of
// somebody outside the chart, needs from all three sources, and a store name with "&".
struct SmallMonth {
  model::PlanInput plan;
  std::vector<model::Assignment> rows;
  std::string store = "駅前店 & カフェ";
};

inline SmallMonth small_month() {
  SmallMonth m;
  m.plan = month(2026, 4, 0x7F & ~(1u << 2));
  add_staff(m.plan, 11, "山田 花子");
  add_staff(m.plan, 12, "Smith");
  add_staff(m.plan, 13, "長谷川");
  add_pattern(m.plan, 1, "早番", 540, 1020, 60);
  add_pattern(m.plan, 2, "遅番", 780, 1320, 60);
  add_pattern(m.plan, 6, "<中>", 600, 960, 0);
  // 2026-04-01 is a Wednesday.
  m.rows = {
      on_pattern(11, "2026-04-01", 1), on_pattern(12, "2026-04-01", 2), custom(13, "2026-04-01", 1500, 1620, 15),
      on_pattern(11, "2026-04-02", 6), rest(12, "2026-04-02"),          on_pattern(13, "2026-04-02", 99),
      on_pattern(99, "2026-04-02", 1), on_pattern(11, "2026-04-07", 1), custom(12, "2026-04-08", std::nullopt, 600),
      on_pattern(11, "2026-04-30", 2),
  };
  model::DateNeeds empty_day;
  empty_day.date = "2026-04-02";
  m.plan.rules.dateNeeds.push_back(empty_day);
  m.plan.rules.weekdayNeeds.assign(7, std::nullopt);
  m.plan.rules.weekdayNeeds[4] = std::vector<model::TimeNeed>{{540, 720, 2, {}}, {720, 1020, 3, {}}};
  m.plan.needs = {{0, 1, 1, 2}, {0, 1, 2, 1}, {2, 1, 1, 4}};
  return m;
}

}  // namespace harvo::output::testing
