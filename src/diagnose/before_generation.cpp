/*
 * Looks for what will stop or spoil a month before anything is placed, using only the plan input:
 * who is available on which day, which roles they hold, their wished days, the need cells and the
 * coverage minimums. diagnose_before_generation runs six checks in a fixed order and appends their
 * findings to one list, so blocking findings and notices come interleaved in that order. The
 * capacity comparisons of wished days are skipped when the month has time needs.
 */
#include "diagnose/before_generation.hpp"

#include <algorithm>

#include "engine/conflicts.hpp"
#include "engine/heuristic.hpp"
#include "engine/measures.hpp"
#include "model/calendar.hpp"

namespace harvo::diagnose {

namespace {

using model::Finding;
using model::Id;

bool holds(const std::vector<Id>& roles, Id role) { return std::find(roles.begin(), roles.end(), role) != roles.end(); }

bool shares(const std::vector<Id>& a, const std::vector<Id>& b) {
  return std::any_of(a.begin(), a.end(), [&](Id r) { return holds(b, r); });
}

// A day index beyond the person's availability vector counts as unavailable rather than out of
// range.
bool available(const model::PlanStaff& ps, std::size_t d) { return d < ps.availableDays.size() && ps.availableDays[d]; }

Finding at_day(Finding f, const model::PlanDay& day) { return model::finding_at_date(std::move(f), day.date, day.index); }

// A person with no wished days counts as zero towards capacity.
std::int64_t desired(const model::PlanStaff& ps) { return ps.staff.desiredDays ? *ps.staff.desiredDays : 0; }

// Any day kind other than quiet or busy, including an unknown one, uses the normal minimum.
std::int64_t kind_minimum(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "quiet") return g.quiet;
  if (kind == "busy") return g.busy;
  return g.normal;
}

void unplaceable_staff(const model::PlanInput& plan, std::vector<Finding>& out) {
  const bool any_open = std::any_of(plan.days.begin(), plan.days.end(), [](const model::PlanDay& d) { return d.open; });
  // With no open day nobody could be placed anyway, so nobody is reported.
  if (!any_open) return;
  const std::string last_date =
      model::format_date_text({plan.year, plan.month, model::days_in_month(plan.year, plan.month)});
  for (const model::PlanStaff& ps : plan.staff) {
    if (std::any_of(ps.availableDays.begin(), ps.availableDays.end(), [](bool b) { return b; })) continue;
    const char* kind = "no_day_at_all";
    // The start date is compared with the month's last date as text. A late start is named before
    // a missing weekday, and any other reason stays no_day_at_all.
    if (ps.staff.startedOn && last_date < *ps.staff.startedOn) {
      kind = "not_started_yet";
    } else if (ps.staff.availableWeekdays == 0) {
      kind = "no_weekday";
    }
    Finding f = model::new_finding("notice", kind);
    f.staffId = ps.staff.id;
    out.push_back(std::move(f));
  }
}

void day_roles(const model::PlanInput& plan, std::vector<Finding>& out) {
  for (const model::PlanDay& day : plan.days) {
    if (!day.open) continue;
    for (const model::Role& role : plan.roles) {
      // Several cells can ask for the same role on one day through different patterns, so their
      // counts are summed before comparing.
      std::int64_t need = 0;
      for (const model::PlanNeed& n : plan.needs) {
        if (n.day == day.index && n.roleId == role.id) need += n.count;
      }
      if (need == 0) continue;
      std::int64_t candidates = 0;
      for (const model::PlanStaff& ps : plan.staff) {
        // Candidates are counted by day and role only, and their hours are left to need_cells, so
        // one person may count for every role they hold.
        if (available(ps, day.index) && holds(ps.staff.roleIds, role.id)) ++candidates;
      }
      if (candidates < need) {
        Finding f = at_day(model::new_finding("blocking", "no_candidate_day_role"), day);
        f.roleId = role.id;
        f.count = candidates;
        f.count2 = need;
        out.push_back(std::move(f));
      }
    }
  }
}

void need_cells(const model::PlanInput& plan, std::vector<Finding>& out) {
  for (const model::PlanNeed& cell : plan.needs) {
    auto pattern = std::find_if(plan.patterns.begin(), plan.patterns.end(),
                                [&](const model::ShiftPattern& p) { return p.id == cell.patternId; });
    // Cells naming an unknown pattern or a day past the month are skipped, not reported.
    if (pattern == plan.patterns.end() || cell.day >= plan.days.size()) continue;
    std::int64_t counted = 0;
    for (const model::PlanStaff& ps : plan.staff) {
      if (!available(ps, cell.day) || !holds(ps.staff.roleIds, cell.roleId)) continue;
      if (!engine::staff_available_at(plan, ps, cell.day, pattern->startMin, pattern->endMin, false)) continue;
      // A time wish must hold the whole pattern: a wish of 480 to 960 admits a pattern of 540 to
      // 900 but not one ending at 1000.
      if (cell.day < ps.timeWishes.size() && ps.timeWishes[cell.day]) {
        const auto& w = *ps.timeWishes[cell.day];
        if (!(w[0] <= pattern->startMin && pattern->endMin <= w[1])) continue;
      }
      // Each cell is counted on its own, so one person can count for several cells of the same
      // day.
      ++counted;
    }
    if (counted < cell.count) {
      Finding f = at_day(model::new_finding("blocking", "no_candidate_pattern"), plan.days[cell.day]);
      f.roleId = cell.roleId;
      f.patternId = cell.patternId;
      f.count = counted;
      f.count2 = cell.count;
      out.push_back(std::move(f));
    }
  }
}

void capacity(const model::PlanInput& plan, bool time_based, std::vector<Finding>& out) {
  if (time_based) return;
  std::int64_t s = 0;
  for (const model::PlanStaff& ps : plan.staff) s += desired(ps);
  const std::int64_t t = engine::total_need(plan);
  // Nobody with wished days means no capacity finding. An excess needs more than an eighth above
  // the need: with a need of 80, a wished total of 92 is reported (80 + 92/8 = 91) and 91 is not.
  if (s > 0 && s < t) {
    Finding f = model::new_finding("blocking", "capacity_short");
    f.count = s;
    f.count2 = t;
    out.push_back(std::move(f));
  } else if (s >= 1 && s > t + s / 8) {
    Finding f = model::new_finding("notice", "capacity_excess");
    f.count = s;
    f.count2 = t;
    out.push_back(std::move(f));
  }
}

void roles(const model::PlanInput& plan, bool time_based, std::vector<Finding>& out) {
  if (plan.needs.empty()) return;
  for (const model::Role& role : plan.roles) {
    std::int64_t r = 0;
    for (const model::PlanNeed& n : plan.needs) {
      if (n.roleId == role.id) r += n.count;
    }
    if (r == 0) continue;
    std::int64_t d = 0;
    bool anyone = false;
    for (const model::PlanStaff& ps : plan.staff) {
      if (!holds(ps.staff.roleIds, role.id)) continue;
      anyone = true;
      d += desired(ps);
    }
    // The role's wished-day total is compared only when some holder wished days at all, as
    // capacity does.
    if (!time_based && d > 0 && d < r) {
      Finding f = model::new_finding("blocking", "role_capacity_short");
      f.roleId = role.id;
      f.count = d;
      f.count2 = r;
      out.push_back(std::move(f));
    }
    // A role nobody holds is blocking even in a month with time needs.
    if (!anyone) {
      Finding f = model::new_finding("blocking", "no_one_for_role");
      f.roleId = role.id;
      f.count2 = r;
      out.push_back(std::move(f));
    }
  }
}

void coverage(const model::PlanInput& plan, std::vector<Finding>& out) {
  for (const model::CoverageGroup& g : plan.coverage) {
    const bool anyone = std::any_of(plan.staff.begin(), plan.staff.end(),
                                    [&](const model::PlanStaff& ps) { return shares(ps.staff.roleIds, g.roleIds); });
    if (!anyone) {
      // With nobody to cover the group there is no single day to report, so the largest of its
      // three minimums is given instead.
      const std::int64_t largest = std::max({g.normal, g.busy, g.quiet});
      if (largest >= 1) {
        Finding f = model::new_finding("blocking", "coverage_no_one");
        f.groupId = g.id;
        f.count2 = largest;
        out.push_back(std::move(f));
      }
      continue;
    }
    for (const model::PlanDay& day : plan.days) {
      if (!day.open) continue;
      const std::int64_t m = kind_minimum(g, day.kind);
      if (m < 1) continue;
      std::int64_t covering = 0;
      for (const model::PlanStaff& ps : plan.staff) {
        // Covering counts availability only; people needed elsewhere that day are not subtracted.
        if (available(ps, day.index) && shares(ps.staff.roleIds, g.roleIds)) ++covering;
      }
      if (covering < m) {
        Finding f = at_day(model::new_finding("blocking", "coverage_no_candidate"), day);
        f.groupId = g.id;
        f.count = covering;
        f.count2 = m;
        out.push_back(std::move(f));
      }
    }
  }
}

}  // namespace

std::vector<Finding> diagnose_before_generation(const model::PlanInput& plan) {
  std::vector<Finding> out;
  const bool time_based = engine::month_has_time_needs(plan);
  unplaceable_staff(plan, out);
  day_roles(plan, out);
  need_cells(plan, out);
  capacity(plan, time_based, out);
  roles(plan, time_based, out);
  coverage(plan, out);
  return out;
}

}  // namespace harvo::diagnose
