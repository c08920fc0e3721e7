/*
 * Checks a generated month against its plan input and reports blocking findings and notices.
 * post_diagnose first caps headcounts and takes the engine's blocking conflicts. It then builds
 * one Month, an index of each person's working assignment per day, which every later check reads
 * instead of scanning the rows again. The checks then run in a fixed order: time shortfalls, work
 * on closed days, unfilled need cells, per-person checks in staff order, coverage groups and
 * weekend balance, each appending to the same list.
 */
#include "diagnose/post_generation.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "engine/conflicts.hpp"
#include "engine/measures.hpp"
#include "engine/plan_day.hpp"
#include "engine/staffing_table.hpp"
#include "model/calendar.hpp"
#include "model/plan_limits.hpp"

namespace harvo::diagnose {

namespace {

using model::Finding;
using model::Id;

bool shares(const std::vector<Id>& a, const std::vector<Id>& b) {
  return std::any_of(a.begin(), a.end(), [&](Id r) { return std::find(b.begin(), b.end(), r) != b.end(); });
}

std::int64_t kind_minimum(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "quiet") return g.quiet;
  if (kind == "busy") return g.busy;
  return g.normal;
}

Finding at_day(Finding f, const model::PlanDay& day) { return model::finding_at_date(std::move(f), day.date, day.index); }

Finding person_at(const char* severity, const char* kind, const model::PlanDay& day, Id staff) {
  Finding f = at_day(model::new_finding(severity, kind), day);
  f.staffId = staff;
  return f;
}

bool flag(const std::vector<bool>& v, std::size_t d) { return d < v.size() && v[d]; }

// Half away from zero.
std::int64_t round_half_away(double v) { return static_cast<std::int64_t>(std::llround(v)); }

// Holds references to the plan and rows, so it must not outlive either; work points into rows.
struct Month {
  const model::PlanInput& plan;
  const std::vector<model::Assignment>& rows;
  // [staff][day]: the person's work that day (a later row replaces an earlier one).
  std::vector<std::vector<const model::Assignment*>> work;

  Month(const model::PlanInput& p, const std::vector<model::Assignment>& r) : plan(p), rows(r) {
    work.assign(plan.staff.size(), std::vector<const model::Assignment*>(plan.days.size(), nullptr));
    for (const model::Assignment& a : rows) {
      // Rest rows are not work, and rows whose date is not in the month or whose person is not in
      // the plan leave no mark.
      if (a.kind == "rest") continue;
      auto day = std::find_if(plan.days.begin(), plan.days.end(), [&](const model::PlanDay& d) { return d.date == a.date; });
      if (day == plan.days.end()) continue;
      for (std::size_t k = 0; k < plan.staff.size(); ++k) {
        if (plan.staff[k].staff.id == a.staffId) {
          work[k][day->index] = &a;
          break;
        }
      }
    }
  }

  // A custom row without a break, a pattern row whose pattern is gone, and any other kind all
  // count no break.
  std::int64_t break_of(const model::Assignment& a) const {
    if (a.kind == "custom") return a.breakMin ? *a.breakMin : 0;
    if (a.kind == "pattern" && a.patternId) {
      for (const model::ShiftPattern& p : plan.patterns) {
        if (p.id == *a.patternId) return p.breakMin;
      }
    }
    return 0;
  }
};

void time_shortfalls(const Month& m, std::vector<Finding>& out) {
  const std::vector<engine::DayStaffing> days = engine::collect_day_staffing(m.plan, m.rows, 0, m.plan.days.size());
  for (const engine::DayStaffing& ds : days) {
    // Only days the staffing table marks as timed are looked at, and a row missing fewer than one
    // person needs no finding.
    if (!ds.timed) continue;
    const model::PlanDay& day = m.plan.days[ds.day];
    for (const engine::TimeStaffing& row : ds.rows) {
      if (row.missing < 1) continue;
      Finding f = at_day(model::new_finding("notice", "time_staff_short"), day);
      f.fromMin = row.startMin;
      f.toMin = row.endMin;
      f.count = row.missing;
      f.count2 = row.need;
      out.push_back(std::move(f));
      // Each short time range is followed by its short roles, so role findings sit right after
      // their range.
      for (const engine::RoleStaffing& role : row.roles) {
        if (role.have >= role.need) continue;
        Finding r = at_day(model::new_finding("notice", "time_role_short"), day);
        r.fromMin = row.startMin;
        r.toMin = row.endMin;
        r.roleId = role.roleId;
        r.count = role.need - role.have;
        r.count2 = role.need;
        out.push_back(std::move(r));
      }
    }
  }
}

void closed_days(const Month& m, std::vector<Finding>& out) {
  for (const model::PlanDay& day : m.plan.days) {
    if (day.open) continue;
    for (std::size_t k = 0; k < m.plan.staff.size(); ++k) {
      if (m.work[k][day.index]) out.push_back(person_at("blocking", "closed_day_shift", day, m.plan.staff[k].staff.id));
    }
  }
}

void unfilled_cells(const Month& m, std::vector<Finding>& out) {
  std::vector<engine::PatternSeat> seats;
  std::vector<engine::SeatPerson> people;
  for (const model::PlanDay& day : m.plan.days) {
    seats.clear();
    for (const model::PlanNeed& n : m.plan.needs) {
      if (n.day != day.index) continue;
      // A cell asking for three people becomes three seats of the same role and pattern.
      for (std::int64_t i = 0; i < n.count; ++i) seats.push_back({n.roleId, n.patternId});
    }
    if (seats.empty()) continue;
    people.clear();
    for (std::size_t k = 0; k < m.plan.staff.size(); ++k) {
      if (const model::Assignment* a = m.work[k][day.index]) people.push_back({&m.plan.staff[k].staff, a});
    }
    const auto seated = engine::match_staff_to_roles(m.plan, people, seats);
    // The ordered map groups seats by role, then pattern, so a day's findings follow that order.
    // For example, three seats with one left unseated give a count of 1 of 3.
    std::map<std::pair<Id, Id>, std::pair<std::int64_t, std::int64_t>> tally;  // (role, pattern) -> (unmatched, seats)
    for (std::size_t s = 0; s < seats.size(); ++s) {
      auto& t = tally[{seats[s].roleId, seats[s].patternId}];
      ++t.second;
      if (!seated[s]) ++t.first;
    }
    for (const auto& [key, t] : tally) {
      if (t.first == 0) continue;
      Finding f = at_day(model::new_finding("notice", "short_staff"), day);
      f.roleId = key.first;
      f.patternId = key.second;
      f.count = t.first;
      f.count2 = t.second;
      out.push_back(std::move(f));
    }
  }
}

void person_checks(const Month& m, std::size_t k, std::vector<Finding>& out) {
  const model::PlanInput& plan = m.plan;
  const model::PlanStaff& ps = plan.staff[k];
  const Id id = ps.staff.id;
  const auto& work = m.work[k];
  const std::size_t n = plan.days.size();
  // a. Work on a day the person cannot work.
  for (std::size_t d = 0; d < n; ++d) {
    const model::Assignment* a = work[d];
    if (!a || flag(ps.availableDays, d)) continue;
    // Work the person was allowed over a must-rest day is only a notice; otherwise it is blocking.
    out.push_back(person_at(a->overMustRest ? "notice" : "blocking",
                            a->overMustRest ? "must_rest_overridden" : "hard_broken", plan.days[d], id));
  }
  // b. Work outside the person's hours or time wish.
  for (std::size_t d = 0; d < n; ++d) {
    const model::Assignment* a = work[d];
    if (!a) continue;
    const auto window = engine::shift_window(plan, *a);
    // A row with no resolvable window cannot be checked against hours.
    if (!window) continue;
    const std::int64_t from = window->startMin, to = window->endMin;
    auto timed = [&](const char* kind) {
      Finding f = person_at("blocking", kind, plan.days[d], id);
      f.count = from;
      f.count2 = to;
      out.push_back(std::move(f));
    };
    if (!engine::staff_available_at(plan, ps, d, from, to, a->overMustRest)) timed("outside_hours");
    if (d < ps.timeWishes.size() && ps.timeWishes[d]) {
      const auto& w = *ps.timeWishes[d];
      if (from < w[0] || w[1] < to) timed("outside_time_wish");
    }
  }
  // c. Work on a prefer-rest day.
  for (std::size_t d = 0; d < n; ++d) {
    if (work[d] && flag(ps.preferRestDays, d)) out.push_back(person_at("notice", "prefer_rest_broken", plan.days[d], id));
  }
  // d. The longest run, counted across the month's borders.
  {
    // No set limit means six, and a set limit below one is raised to one.
    const std::int64_t limit = ps.staff.maxConsecutive ? std::max<std::int64_t>(*ps.staff.maxConsecutive, 1) : 6;
    const auto adj = engine::adjacent_run(plan, id);
    const auto prev = static_cast<std::int64_t>(adj.before);
    const auto next = static_cast<std::int64_t>(adj.after);
    std::int64_t run = 0, start = 0, best = 0, best_start = 0;
    for (std::size_t d = 0; d < n; ++d) {
      if (!work[d]) {
        run = 0;
        continue;
      }
      if (run == 0) {
        start = static_cast<std::int64_t>(d);
        // Only a run starting on the first day carries the days worked before the month, and only
        // the run reaching the last day gains those after. With two days before and days 0 to 3
        // worked, the run reaches 6 on day 3.
        run = d == 0 ? prev : 0;
      }
      ++run;
      if (d + 1 == n) run += next;
      if (run > best) {
        best = run;
        best_start = start;
      }
    }
    if (best > limit) {
      Finding f = model::new_finding("notice", "long_run");
      f.staffId = id;
      f.count = best;
      f.count2 = limit;
      f.day = static_cast<std::uint64_t>(best_start);
      // A run carried in from the previous month is dated at its true start: two days carried in
      // after a 31-day month give the 30th, while day stays at zero.
      if (prev >= 1 && best_start == 0) {
        const model::YearMonth pm = model::previous_month(plan.year, plan.month);
        const std::int64_t last = model::days_in_month(pm.year, pm.month);
        f.date = model::format_date_text({pm.year, pm.month, static_cast<std::uint32_t>(last - prev + 1)});
      } else {
        f.date = plan.days[static_cast<std::size_t>(best_start)].date;
      }
      out.push_back(std::move(f));
    }
  }
  // e. Fixed days without work.
  for (std::size_t d = 0; d < n; ++d) {
    if (!work[d] && flag(ps.fixedDays, d)) out.push_back(person_at("notice", "fixed_day_missing", plan.days[d], id));
  }
  // f. Far from the wished number of days.
  const std::int64_t worked = std::count_if(work.begin(), work.end(), [](const model::Assignment* a) { return a; });
  // Only a gap of more than three days counts: 20 worked against 16 wished is reported, 19 is not.
  if (ps.staff.desiredDays && std::llabs(worked - *ps.staff.desiredDays) > 3) {
    Finding f = model::new_finding("notice", "days_gap");
    f.staffId = id;
    f.count = worked;
    f.count2 = *ps.staff.desiredDays;
    out.push_back(std::move(f));
  }
  // g. No work at all although the person could.
  const bool can_work = std::any_of(ps.availableDays.begin(), ps.availableDays.end(), [](bool b) { return b; });
  // A person who wished zero days is not reported for having none.
  if (worked == 0 && can_work && !(ps.staff.desiredDays && *ps.staff.desiredDays == 0)) {
    Finding f = model::new_finding("notice", "no_shift_at_all");
    f.staffId = id;
    out.push_back(std::move(f));
  }
  // h. A shift that starts before the previous day's shift has ended, across the month's borders.
  {
    const std::optional<model::Assignment> before_shift = engine::adjacent_month_shift(plan, id, true);
    const std::optional<model::Assignment> after_shift = engine::adjacent_month_shift(plan, id, false);
    const model::Assignment* before_month = before_shift ? &*before_shift : nullptr;
    const model::Assignment* after_month = after_shift ? &*after_shift : nullptr;
    // The loop runs one step past the month, so the last day is compared with the next month's
    // shift, as the first day is with the previous month's.
    for (std::size_t d = 0; d <= n; ++d) {
      const model::Assignment* prev = d == 0 ? before_month : work[d - 1];
      const model::Assignment* cur = d == n ? after_month : work[d];
      if (!prev || !cur) continue;
      const auto pw = engine::shift_window(plan, *prev);
      const auto cw = engine::shift_window(plan, *cur);
      if (!pw || !cw) continue;
      const std::int64_t e = pw->endMin, s = cw->startMin;
      // The previous end is moved into today's minutes by taking off a day. A shift ending at 1500
      // ends at 60 today, so one starting at 30 overlaps, giving count 60 and count2 30.
      if (s < e - 1440) {
        Finding f = model::new_finding("blocking", "overlap_prev_day");
        f.staffId = id;
        f.date = cur->date;
        // The next month's shift has no day index in this month.
        if (d < n) f.day = d;
        f.count = e - 1440;
        f.count2 = s;
        out.push_back(std::move(f));
      }
    }
  }
  // i. Far from the wished hours.
  {
    double hours = 0.0;
    for (std::size_t d = 0; d < n; ++d) {
      const model::Assignment* a = work[d];
      if (!a) continue;
      // Without shift patterns, only custom rows count towards hours.
      if (plan.patterns.empty() && a->kind != "custom") continue;
      const auto w = engine::shift_window(plan, *a);
      if (!w) continue;
      // Breaks are taken off each shift, never below zero.
      hours += static_cast<double>(std::max<std::int64_t>(0, w->endMin - w->startMin - m.break_of(*a))) / 60.0;
    }
    // A gap of 20 hours or more is reported, for example 150 worked against 130 wished. The count
    // is rounded half away from zero, so 145.5 hours show as 146.
    if (ps.staff.desiredHours && std::fabs(hours - static_cast<double>(*ps.staff.desiredHours)) >= 20.0) {
      Finding f = model::new_finding("notice", "hours_gap");
      f.staffId = id;
      f.count = round_half_away(hours);
      f.count2 = *ps.staff.desiredHours;
      out.push_back(std::move(f));
    }
  }
}

void coverage(const Month& m, std::vector<Finding>& out) {
  for (const model::CoverageGroup& g : m.plan.coverage) {
    for (const model::PlanDay& day : m.plan.days) {
      if (!day.open) continue;
      const std::int64_t minimum = kind_minimum(g, day.kind);
      if (minimum < 1) continue;
      std::int64_t covered = 0;
      for (std::size_t k = 0; k < m.plan.staff.size(); ++k) {
        if (m.work[k][day.index] && shares(m.plan.staff[k].staff.roleIds, g.roleIds)) ++covered;
      }
      if (covered < minimum) {
        Finding f = at_day(model::new_finding("notice", "coverage_short"), day);
        f.groupId = g.id;
        f.count = minimum - covered;
        f.count2 = minimum;
        out.push_back(std::move(f));
      }
    }
  }
}

void weekend_balance(const Month& m, std::vector<Finding>& out) {
  std::optional<std::int64_t> max_w, min_w;
  Id max_staff = 0;
  std::size_t qualified = 0;
  for (std::size_t k = 0; k < m.plan.staff.size(); ++k) {
    const model::PlanStaff& ps = m.plan.staff[k];
    bool weekend_ok = false;
    std::int64_t w = 0;
    for (const model::PlanDay& day : m.plan.days) {
      // Weekdays 0 and 6 are the weekend days here.
      if (day.weekday != 0 && day.weekday != 6) continue;
      weekend_ok = weekend_ok || flag(ps.availableDays, day.index);
      if (m.work[k][day.index]) ++w;
    }
    // Only people available on some weekend day take part in the comparison.
    if (!weekend_ok) continue;
    ++qualified;
    // On a tie for most weekend work, the first such person in staff order is named.
    if (!max_w || w > *max_w) {
      max_w = w;
      max_staff = ps.staff.id;
    }
    if (!min_w || w < *min_w) min_w = w;
  }
  // At least two people must take part. A spread of 5 against 1 weekend days is reported; 4
  // against 1 is not.
  if (qualified >= 2 && *max_w - *min_w > 3) {
    Finding f = model::new_finding("notice", "weekend_gap");
    f.staffId = max_staff;
    f.count = *max_w;
    f.count2 = *min_w;
    out.push_back(std::move(f));
  }
}

}  // namespace

std::vector<Finding> post_diagnose(const model::PlanInput& given, const std::vector<model::Assignment>& rows) {
  // A cell's seats are matched one by one: counts beyond what a save allows are taken as the most.
  std::optional<model::PlanInput> held;
  // plan may refer to the input kept in held, which is why held is declared in this scope, alive
  // while plan and m are used.
  const model::PlanInput& plan = model::within_headcount_limits(given, held);
  std::vector<Finding> out = engine::collect_blocking_conflicts(plan, rows);
  const Month m(plan, rows);
  time_shortfalls(m, out);
  closed_days(m, out);
  unfilled_cells(m, out);
  for (std::size_t k = 0; k < plan.staff.size(); ++k) person_checks(m, k, out);
  coverage(m, out);
  weekend_balance(m, out);
  return out;
}

}  // namespace harvo::diagnose
