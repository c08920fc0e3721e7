// Helping with a change by hand: who could take a shift on a day, ranked with what speaks against
// each person, and how each day of the month is staffed against its need.

#include <algorithm>
#include <mutex>

#include "commands/candidate_commands.hpp"
#include "commands/body_helpers.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "db/wishes.hpp"
#include "engine/conflicts.hpp"
#include "engine/measures.hpp"
#include "engine/plan_day.hpp"
#include "engine/staffing_table.hpp"
#include "error_text.hpp"
#include "model/replies.hpp"

namespace harvo::commands {

namespace {

// Refusal when the requested date is not among the plan's days.
constexpr std::string_view kNoSuchDay = "その日が見つかりません";

// Lower ranks better. The weights are added, not compared in turn: a candidate who lacks the role,
// misses the time and is already working scores 50 + 40 + 20 = 110, which ranks behind one who is
// only unavailable at 100.
std::int64_t candidate_score(const model::ReplacementCandidate& c) {
  std::int64_t score = 0;
  if (!c.available) score += 100;
  if (!c.canRole) score += 50;
  if (!c.timeOk) score += 40;
  if (c.now == "working") score += 20;
  if (c.wish) score += 10;
  if (c.runIfPlaced > c.maxConsecutive) score += 5;
  return score;
}

}  // namespace

// The ranking itself, apart from the database: one candidate per staff member of the plan, best
// first, equal scores in staff order.
std::vector<model::ReplacementCandidate> rank_replacement_candidates(const model::PlanInput& plan,
                                                                     const std::vector<model::Assignment>& rows,
                                                                     const std::vector<model::DayWish>& wishes,
                                                                     std::size_t d, model::Id pattern_id,
                                                                     const std::vector<model::Id>& role_ids) {
  // d must index plan.days; nothing here checks it.
  const std::string& date = plan.days[d].date;
  const std::size_t n = plan.days.size();
  // Stays null when no pattern has pattern_id, and then the time checks below are skipped, so
  // timeOk stays true.
  const model::ShiftPattern* pattern = nullptr;
  for (const model::ShiftPattern& p : plan.patterns) {
    if (p.id == pattern_id) {
      pattern = &p;
      break;
    }
  }
  std::vector<model::ReplacementCandidate> out;
  // worked[i] marks the days on which this staff member has a non-rest row; it is reused for each
  // staff member and cleared first.
  std::vector<bool> worked(n);
  for (const model::PlanStaff& ps : plan.staff) {
    const model::Id id = ps.staff.id;
    model::ReplacementCandidate c;
    c.staffId = id;
    c.now = "none";
    std::fill(worked.begin(), worked.end(), false);
    for (const model::Assignment& a : rows) {
      if (a.staffId != id) continue;
      // A row on the target date sets what the person does now; a later row for the same date
      // overwrites an earlier one.
      if (a.date == date) {
        c.now = a.kind == "rest" ? "rest" : "working";
        c.nowPatternId = a.patternId;
      }
      // Rest rows mark no worked day, so they never lengthen a run.
      if (a.kind == "rest") continue;
      for (std::size_t i = 0; i < n; ++i) {
        if (plan.days[i].date == a.date) worked[i] = true;
      }
    }
    // Days past the end of availableDays count as unavailable.
    c.available = d < ps.availableDays.size() && ps.availableDays[d];
    // An empty role list accepts anyone; otherwise one shared role id is enough.
    c.canRole = role_ids.empty() || std::any_of(ps.staff.roleIds.begin(), ps.staff.roleIds.end(), [&](model::Id r) {
                  return std::find(role_ids.begin(), role_ids.end(), r) != role_ids.end();
                });
    c.timeOk = true;
    if (pattern) {
      const std::int64_t s = pattern->startMin, e = pattern->endMin;
      c.timeOk = engine::staff_available_at(plan, ps, d, s, e, false);
      // A time wish for the day narrows the window: the pattern must lie wholly inside it. A wish
      // of 540 to 1020 accepts a pattern from 600 to 900 but not one from 480 to 900.
      if (c.timeOk && d < ps.timeWishes.size() && ps.timeWishes[d]) {
        const auto& w = *ps.timeWishes[d];
        c.timeOk = w[0] <= s && e <= w[1];
      }
      // Checked last, and only while the earlier time checks passed.
      c.timeOk = c.timeOk && engine::fits_adjacent_months(plan, id, d, s, e);
    }
    for (const model::DayWish& w : wishes) {
      if (w.staffId == id && w.date == date) {
        c.wish = w.kind;
        break;
      }
    }
    // Grows outward from d over the neighbouring worked days and counts d as worked: with work on
    // d-2, d-1 and d+1, left is d-2, right is d+1 and runIfPlaced is 4.
    std::size_t left = d, right = d;
    while (left > 0 && worked[left - 1]) --left;
    while (right + 1 < n && worked[right + 1]) ++right;
    c.runIfPlaced = static_cast<std::int64_t>(right - left + 1);
    const auto adj = engine::adjacent_run(plan, id);
    // A run touching the first or last day of the month continues into the neighbouring month's
    // run as engine::adjacent_run reports it.
    if (left == 0) c.runIfPlaced += static_cast<std::int64_t>(adj.before);
    if (right + 1 == n) c.runIfPlaced += static_cast<std::int64_t>(adj.after);
    // A staff member without a limit is measured against 6.
    c.maxConsecutive = ps.staff.maxConsecutive ? *ps.staff.maxConsecutive : 6;
    out.push_back(std::move(c));
  }
  // stable_sort keeps staff order among equal scores; each comparison computes both scores again.
  std::stable_sort(out.begin(), out.end(), [](const model::ReplacementCandidate& a, const model::ReplacementCandidate& b) {
    return candidate_score(a) < candidate_score(b);
  });
  return out;
}

namespace {

// The month is checked before the lock is taken, then plan, rows and wishes are read under one
// lock, so no write holding the same mutex falls between the readings.
Outcome<std::vector<model::ReplacementCandidate>> replacement_candidates(startup::Db& db, std::int32_t year,
                                                                        std::uint32_t month, const std::string& date,
                                                                        std::int64_t pattern_id,
                                                                        const std::vector<std::int64_t>& role_ids) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto data = read_month(db.conn, year, month);
  if (!data) return std::unexpected(data.error());
  const model::PlanInput& plan = data->plan;
  const std::vector<model::Assignment>& rows = data->rows;
  auto wishes = user_result(db::list_month_wishes(db.conn, year, month));
  if (!wishes) return std::unexpected(wishes.error());
  auto day = std::find_if(plan.days.begin(), plan.days.end(), [&](const model::PlanDay& d) { return d.date == date; });
  if (day == plan.days.end()) return std::unexpected(std::string(kNoSuchDay));
  // The found day's index is what the ranking uses as d.
  return rank_replacement_candidates(plan, rows, *wishes, day->index, pattern_id, role_ids);
}

// Answers the count of non-rest rows on the date and the day's peak need; an unknown date gives 0
// and 0 rather than the refusal that replacement_candidates returns.
Outcome<std::pair<std::int64_t, std::int64_t>> day_summary(startup::Db& db, std::int32_t year, std::uint32_t month,
                                                           const std::string& date) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto data = read_month(db.conn, year, month);
  if (!data) return std::unexpected(data.error());
  const model::PlanInput& plan = data->plan;
  const std::vector<model::Assignment>& rows = data->rows;
  auto day = std::find_if(plan.days.begin(), plan.days.end(), [&](const model::PlanDay& d) { return d.date == date; });
  if (day == plan.days.end()) return std::pair<std::int64_t, std::int64_t>{0, 0};
  // Counts rows of every staff member, so two non-rest rows on the date count as two.
  const auto working = std::count_if(rows.begin(), rows.end(),
                                     [&](const model::Assignment& a) { return a.date == date && a.kind != "rest"; });
  return std::pair<std::int64_t, std::int64_t>{working, model::day_need_peak(plan, day->index)};
}

Outcome<std::vector<engine::DayStaffing>> staffing_detail(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto data = read_month(db.conn, year, month);
  if (!data) return std::unexpected(data.error());
  // The range from 0 to the number of days covers the whole month.
  return engine::collect_day_staffing(data->plan, data->rows, 0, data->plan.days.size());
}

}  // namespace

// Each Arg's type must match the body's parameter at the same place after DbInput, and its key is
// the name the page sends.
void add_candidate_commands(std::vector<Command>& table) {
  table.push_back({"replacement_candidates",
                   commands::bind(replacement_candidates, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"},
                                  Arg<std::string>{"date"}, Arg<std::int64_t>{"patternId"},
                                  Arg<std::vector<std::int64_t>>{"roleIds"})});
  table.push_back({"day_summary", commands::bind(day_summary, DbInput{}, Arg<std::int32_t>{"year"},
                                                 Arg<std::uint32_t>{"month"}, Arg<std::string>{"date"})});
  table.push_back({"staffing_detail",
                   commands::bind(staffing_detail, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
}

}  // namespace harvo::commands
