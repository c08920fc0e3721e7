/*
 * Plans a month greedily against a staffing-table shortfall and keeps the cheapest of several
 * attempts. `run_timeline` caps the plan's headcounts and hands it to `Timeline`, whose
 * constructor lists every staff × pattern candidate that passes the conflict check on its own for
 * each day, groups people by role set and files the hints by day. `run` repeats `construct`,
 * `month_cost` and `prune`. `construct` places one shift at a time on each open day, picking the
 * candidate that removes the most shortfall. One `ShortfallMeter` serves all three steps and
 * reuses its table buffers, so its calls must not overlap.
 */
#include "engine/timeline.hpp"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>

#include "engine/conflicts.hpp"
#include "engine/measures.hpp"
#include "engine/staffing_table.hpp"
#include "model/plan_limits.hpp"

namespace harvo::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds since `start`; every budget check compares this against the caller's budget.
std::uint64_t elapsed_ms(Clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Any kind other than "busy" or "quiet", an empty one included, takes the normal minimum.
std::int64_t day_minimum(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "busy") return g.busy;
  if (kind == "quiet") return g.quiet;
  return g.normal;
}

// The day shortfall over one plan, with the staffing table's indexes and buffers kept between
// calls. The value is the same whatever the order of the rows given.
class ShortfallMeter {
 public:
  // `in_group_[g][k]` is true when staff position k holds at least one role of coverage group g.
  // `by_id_` holds (id, position) pairs sorted for the binary search in `staff_pos`.
  explicit ShortfallMeter(const model::PlanInput& plan) : plan_(plan), table_(plan) {
    for (const model::CoverageGroup& g : plan.coverage) {
      std::vector<bool> members;
      for (const model::PlanStaff& ps : plan.staff) {
        bool holds = false;
        for (model::Id r : ps.staff.roleIds) {
          holds = holds || std::find(g.roleIds.begin(), g.roleIds.end(), r) != g.roleIds.end();
        }
        members.push_back(holds);
      }
      in_group_.push_back(std::move(members));
    }
    for (std::size_t k = 0; k < plan.staff.size(); ++k) by_id_.emplace_back(plan.staff[k].staff.id, k);
    std::sort(by_id_.begin(), by_id_.end());
  }

  // Searching with position 0 lands on the first pair carrying `id`, so a repeated id resolves to
  // its lowest position.
  std::optional<std::size_t> staff_pos(model::Id id) const {
    auto it = std::lower_bound(by_id_.begin(), by_id_.end(), std::make_pair(id, std::size_t{0}));
    if (it == by_id_.end() || it->first != id) return std::nullopt;
    return it->second;
  }

  // `rows` may hold rows of any day; those of day - 1 .. day + 1 are used. `extra`, when set, is
  // one more row after them.
  std::int64_t operator()(std::span<const Placement> rows, std::uint32_t day, const Placement* extra = nullptr) {
    assignments_.clear();
    auto take = [&](const Placement& r) {
      // Written as `r.day + 1 >= day` rather than `r.day >= day - 1` so that day 0 does not wrap
      // around in unsigned arithmetic.
      if (r.day + 1 >= day && r.day <= day + 1) assignments_.push_back(candidate_shift(plan_, r));
    };
    for (const Placement& r : rows) take(r);
    if (extra) take(*extra);
    // The table reads rows dated on the day and on the day before, so rows of day + 1 add nothing
    // to it. The coverage count below uses only the day's own rows.
    table_.build(assignments_, day, staffing_);
    std::int64_t total = 0;
    for (const TimeStaffing& row : staffing_.rows) {
      // A pattern row counts 480 per missing person, and a time slot counts its length times the
      // missing count. For example, slot 540–600 with 2 missing adds 120.
      total += (row.patternId ? 480 : row.endMin - row.startMin) * row.missing;
    }
    // `day` must be a valid index into `plan_.days`.
    const std::string& kind = plan_.days[day].kind;
    for (std::size_t g = 0; g < plan_.coverage.size(); ++g) {
      const std::int64_t m = day_minimum(plan_.coverage[g], kind);
      std::int64_t count = 0;
      auto count_row = [&](const Placement& r) {
        if (r.day != day) return;
        if (auto k = staff_pos(r.staffId); k && in_group_[g][*k]) ++count;
      };
      for (const Placement& r : rows) count_row(r);
      if (extra) count_row(*extra);
      // For example, a minimum of 3 with 1 matching row adds 60 × 2 = 120. Rows are counted, not
      // distinct people.
      if (m - count > 0) total += 60 * (m - count);
    }
    return total;
  }

 private:
  const model::PlanInput& plan_;
  StaffingTable table_;
  DayStaffing staffing_;
  std::vector<model::Assignment> assignments_;
  std::vector<std::vector<bool>> in_group_;
  std::vector<std::pair<model::Id, std::size_t>> by_id_;
};

// Without a `maxConsecutive`, max_run is 6. `before` and `after` are days added to a run that
// touches the first or the last day of the month.
struct PersonRules {
  std::int64_t max_run = 6;
  std::int64_t before = 0;
  std::int64_t after = 0;
};

std::vector<PersonRules> person_rules(const model::PlanInput& plan) {
  std::vector<PersonRules> out;
  for (const model::PlanStaff& ps : plan.staff) {
    auto run = adjacent_run(plan, ps.staff.id);
    out.push_back({ps.staff.maxConsecutive ? *ps.staff.maxConsecutive : 6, static_cast<std::int64_t>(run.before),
                   static_cast<std::int64_t>(run.after)});
  }
  return out;
}

// Pattern length less its break, never negative. An unknown pattern id gives 0. The search is a
// linear scan over the patterns.
std::int64_t paid_minutes(const model::PlanInput& plan, model::Id pattern) {
  for (const model::ShiftPattern& p : plan.patterns) {
    if (p.id == pattern) return std::max<std::int64_t>(p.endMin - p.startMin - p.breakMin, 0);
  }
  return 0;
}

// The person's part of the month cost, from their rows among `rows`.
std::int64_t person_cost(const model::PlanInput& plan, const PersonRules& pr, std::size_t k,
                         std::span<const Placement> rows, std::vector<bool>& worked) {
  const model::PlanStaff& ps = plan.staff[k];
  const model::Staff& st = ps.staff;
  const std::size_t n = plan.days.size();
  // `worked` is caller-owned scratch and is resized and cleared on every call.
  worked.assign(n, false);
  std::int64_t count = 0, minutes = 0;
  for (const Placement& r : rows) {
    if (r.staffId != st.id) continue;
    ++count;
    minutes += paid_minutes(plan, r.patternId);
    // A row dated past the month still counts toward days and minutes, but not toward runs.
    if (r.day < n) worked[r.day] = true;
  }
  std::int64_t cost = 0;
  if (st.desiredDays) cost += 10 * std::llabs(count - *st.desiredDays);
  // One point per 15 minutes off target. For example, a target of 160 h (9600 min) against 9000
  // worked minutes costs 600 / 15 = 40.
  if (st.desiredHours) cost += std::llabs(minutes - 60 * *st.desiredHours) / 15;
  std::int64_t run = 0, longest = 0;
  for (std::size_t d = 0; d < n; ++d) {
    if (worked[d]) {
      // A run starting on day 0 includes `before`. For example, with before 2, working days 0–4
      // gives a run of 7, which is 100 over a max_run of 6.
      run = d == 0 ? pr.before + 1 : run + 1;
      if (d + 1 == n) run += pr.after;
      longest = std::max(longest, run);
      if (d < ps.preferRestDays.size() && ps.preferRestDays[d]) cost += 60;
    } else {
      run = 0;
      if (d < ps.fixedDays.size() && ps.fixedDays[d]) cost += 120;
    }
  }
  if (longest > pr.max_run) cost += 100 * (longest - pr.max_run);
  return cost;
}

std::int64_t month_cost(const model::PlanInput& plan, ShortfallMeter& meter, const std::vector<PersonRules>& rules,
                        std::span<const Placement> rows) {
  std::int64_t shortfall = 0;
  for (std::uint32_t d = 0; d < plan.days.size(); ++d) shortfall += meter(rows, d);
  // Each point of shortfall outweighs any realistic sum of the other terms, so less missing
  // staffing always comes first. Every row then adds 5.
  std::int64_t cost = 100000 * shortfall + 5 * static_cast<std::int64_t>(rows.size());
  std::vector<bool> worked;
  for (std::size_t k = 0; k < plan.staff.size(); ++k) cost += person_cost(plan, rules[k], k, rows, worked);
  return cost;
}

}  // namespace

std::int64_t timeline_day_shortfall(const model::PlanInput& plan, const std::vector<Placement>& rows,
                                    std::uint32_t day) {
  // A fresh meter each call re-indexes the plan, so calling this for many days repeats that setup.
  ShortfallMeter meter(plan);
  return meter(rows, day);
}

std::int64_t timeline_cost(const model::PlanInput& plan, const std::vector<Placement>& rows) {
  ShortfallMeter meter(plan);
  return month_cost(plan, meter, person_rules(plan), rows);
}

namespace {

class Timeline {
 public:
  Timeline(const model::PlanInput& plan, const std::vector<Placement>& hints, std::uint64_t budget_ms,
           std::uint64_t seed, Clock::time_point start)
      : plan_(plan), budget_ms_(budget_ms), start_(start), rng_(seed | 1), checker_(plan), meter_(plan),
        rules_(person_rules(plan)) {
    const std::size_t n_days = plan.days.size();
    day_candidates_.resize(n_days);
    for (std::uint32_t d = 0; d < n_days; ++d) {
      for (const model::PlanStaff& ps : plan.staff) {
        const model::Id role = ps.staff.roleIds.empty() ? 0 : ps.staff.roleIds.front();
        for (const model::ShiftPattern& p : plan.patterns) {
          const Placement c{ps.staff.id, d, p.id, role};
          // Each candidate carries the person's first role, or 0 when they have none. It is
          // checked against an empty list, so only conflicts that need no other rows filter it
          // here.
          if (checker_.can_place(c, {})) day_candidates_[d].push_back(c);
        }
      }
    }
    // People with the same roles weigh the same in a staffing table: one class per role set.
    std::vector<std::vector<model::Id>> sets;
    for (const model::PlanStaff& ps : plan.staff) {
      std::vector<model::Id> roles = ps.staff.roleIds;
      std::sort(roles.begin(), roles.end());
      auto it = std::find(sets.begin(), sets.end(), roles);
      // The class is the index of the first person with the same sorted role set, which lets
      // `place_best` share gains between equivalent people.
      role_class_.push_back(static_cast<std::int32_t>(it - sets.begin()));
      if (it == sets.end()) sets.push_back(std::move(roles));
    }
    hints_by_day_.resize(n_days);
    for (const Placement& h : hints) {
      // Hints dated outside the month are dropped.
      if (h.day < n_days) hints_by_day_[h.day].push_back(h);
    }
    for (const model::ShiftPattern& p : plan.patterns) {
      // Paid length in quarter hours, subtracted from the score as a small pull toward shorter
      // shifts.
      pattern_length_.emplace_back(p.id, std::max<std::int64_t>(p.endMin - p.startMin - p.breakMin, 0) / 15);
    }
  }

  PlanResult run() {
    PlanResult result;
    std::int64_t best_cost = std::numeric_limits<std::int64_t>::max();
    std::vector<Placement> best_rows;
    for (std::uint64_t attempt = 0; attempt < 12; ++attempt) {
      // Attempt 0 runs even when the budget is already spent, so a result always exists.
      if (attempt >= 1 && over_budget()) break;
      construct(attempt % 2 == 1);
      std::int64_t cost = month_cost(plan_, meter_, rules_, rows_);
      // `prune` lowers `cost` in place to match the rows it leaves.
      prune(cost);
      ++result.attempts;
      // A strict comparison keeps the earlier attempt on ties.
      if (cost < best_cost) {
        best_cost = cost;
        best_rows = rows_;
        result.best_ms = elapsed_ms(start_);
      }
    }
    result.rows = std::move(best_rows);
    result.cost = best_cost;
    // Candidates examined across all attempts.
    result.iterations = counter_;
    result.elapsed_ms = elapsed_ms(start_);
    return result;
  }

 private:
  bool over_budget() const { return elapsed_ms(start_) >= budget_ms_; }

  std::size_t n_days() const { return plan_.days.size(); }

  std::optional<std::size_t> row_of(std::size_t k, std::uint32_t d) const {
    const model::Id id = plan_.staff[k].staff.id;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].day == d && rows_[i].staffId == id) return i;
    }
    return std::nullopt;
  }

  // A row on day d shows in the table of d and, through the previous-day shift, in that of d + 1,
  // so both are summed. The last day has no d + 1.
  std::int64_t pair_shortfall(std::span<const Placement> rows, std::uint32_t d, const Placement* extra = nullptr) {
    std::int64_t v = meter_(rows, d, extra);
    if (d + 1 < n_days()) v += meter_(rows, d + 1, extra);
    return v;
  }

  void construct(bool backwards) {
    rows_.clear();
    const std::size_t n = n_days();
    // A cap of three placements per person per day keeps a day that can never reach zero shortfall
    // from looping without end.
    const std::size_t steps = plan_.staff.empty() ? 1 : 3 * plan_.staff.size();
    worked_.assign(plan_.staff.size(), std::vector<bool>(n, false));
    month_rows_.assign(plan_.staff.size(), 0);
    for (std::size_t i = 0; i < n; ++i) {
      const auto d = static_cast<std::uint32_t>(backwards ? n - 1 - i : i);
      if (over_budget()) return;
      if (!plan_.days[d].open) continue;
      for (std::size_t step = 0; step < steps; ++step) {
        if (over_budget()) break;
        const std::int64_t base = pair_shortfall(rows_, d);
        // Stops once the day and the next are fully covered, or when no candidate lowers the
        // shortfall.
        if (base == 0) break;
        if (!place_best(d, base)) break;
      }
    }
  }

  // Caches a candidate's gain keyed by the person's current pattern that day, the candidate
  // pattern and the role class. Equivalent people reuse it instead of rebuilding two tables.
  struct MemoEntry {
    std::optional<model::Id> own;  // the person's current pattern that day
    model::Id pattern;
    std::int32_t role_class;
    std::int64_t gain;
  };

  // One placement step on day d; false when no candidate qualifies.
  bool place_best(std::uint32_t d, std::int64_t base) {
    nearby_.clear();
    for (const Placement& r : rows_) {
      // Covers days d − 2 .. d + 2, a superset of the d − 1 .. d + 2 that the two meter calls
      // read. Unsigned-safe, as in the meter.
      if (r.day + 2 >= d && r.day <= d + 2) nearby_.push_back(r);
    }
    memo_.clear();
    std::optional<Placement> best;
    std::int64_t best_score = 0;
    const std::size_t n = n_days();
    for (const Placement& c : day_candidates_[d]) {
      const std::uint64_t before = counter_++;
      // The clock is read only on every 32nd candidate to keep the loop cheap.
      if (before % 32 == 31 && over_budget()) break;
      const std::size_t k = *meter_.staff_pos(c.staffId);
      // The rows around the day without the person's own row of the day.
      trial_.clear();
      std::optional<model::Id> own;
      for (const Placement& r : nearby_) {
        if (r.day == d && r.staffId == c.staffId) {
          own = r.patternId;
          continue;
        }
        trial_.push_back(r);
      }
      if (!checker_.can_place(c, trial_)) continue;
      std::optional<std::int64_t> gain;
      for (const MemoEntry& m : memo_) {
        if (m.own == own && m.pattern == c.patternId && m.role_class == role_class_[k]) gain = m.gain;
      }
      if (!gain) {
        // The gain is the shortfall removed when the candidate replaces the person's own row of
        // the day, if they have one.
        gain = base - pair_shortfall(trial_, d, &c);
        memo_.push_back({own, c.patternId, role_class_[k], *gain});
      }
      // Only a positive gain qualifies. The other score terms below only rank among these.
      if (*gain <= 0) continue;
      const std::uint64_t draw = next_random(rng_);
      const model::PlanStaff& ps = plan_.staff[k];
      std::int64_t score = 100000 * *gain;
      if (d < ps.fixedDays.size() && ps.fixedDays[d]) score += 200;
      if (d < ps.preferRestDays.size() && ps.preferRestDays[d]) score -= 200;
      score -= static_cast<std::int64_t>(draw % 90);
      // A replacement on an already-worked day adds no row, so the load term does not grow.
      const std::int64_t v = worked_[k][d] ? 0 : 1;
      const std::int64_t t =
          ps.staff.desiredDays ? std::max<std::int64_t>(*ps.staff.desiredDays, 1) : 20;
      // For example, with a desired 20 days and 10 rows so far, a new day costs 300 × 11 / 20 =
      // 165 with integer division.
      score -= 300 * (month_rows_[k] + v) / t;
      for (const Placement& h : hints_by_day_[d]) {
        if (h.staffId == c.staffId && h.patternId == c.patternId) {
          score += 220;
          break;
        }
      }
      // The run always counts d itself, since placing makes it worked, and joins the worked days
      // on either side.
      std::uint32_t first = d, last = d;
      while (first > 0 && worked_[k][first - 1]) --first;
      while (last + 1 < n && worked_[k][last + 1]) ++last;
      std::int64_t run = static_cast<std::int64_t>(last - first) + 1;
      if (first == 0) run += rules_[k].before;
      if (last + 1 == n) run += rules_[k].after;
      score -= 500 * std::max<std::int64_t>(run - rules_[k].max_run, 0);
      for (const auto& [id, len] : pattern_length_) {
        if (id == c.patternId) {
          score -= len;
          break;
        }
      }
      // The best score wins even when it is negative. Among equal scores, the earliest candidate
      // in `day_candidates_` stays.
      if (!best || score > best_score) {
        best = c;
        best_score = score;
      }
    }
    if (!best) return false;
    const std::size_t k = *meter_.staff_pos(best->staffId);
    // A person has at most one row per day here: their old row is replaced, and the load count is
    // kept.
    if (auto i = row_of(k, d)) {
      rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*i));
      --month_rows_[k];
    }
    rows_.push_back(*best);
    worked_[k][d] = true;
    ++month_rows_[k];
    return true;
  }

  void prune(std::int64_t& cost) {
    std::vector<Placement> without;
    std::vector<bool> scratch;
    // Walking from the end means an erase at i leaves the indexes still to visit unchanged.
    for (std::size_t i = rows_.size(); i-- > 0;) {
      if (over_budget()) return;
      const Placement row = rows_[i];
      without.assign(rows_.begin(), rows_.end());
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      const std::int64_t with_sum = pair_shortfall(rows_, row.day);
      const std::int64_t without_sum = pair_shortfall(without, row.day);
      // Rows whose removal raises the shortfall stay. Equal shortfall goes on to the cost test.
      if (without_sum > with_sum) continue;
      // Only the row's day and the next see the row, and only its person's own terms change.
      const std::size_t k = *meter_.staff_pos(row.staffId);
      // An incremental cost: the shortfall change, less the row's 5, plus the change in this
      // person's own terms.
      const std::int64_t new_cost = cost + 100000 * (without_sum - with_sum) - 5 +
                                    person_cost(plan_, rules_[k], k, without, scratch) -
                                    person_cost(plan_, rules_[k], k, rows_, scratch);
      // Removal must lower the cost strictly. Stopping early on the budget leaves `rows_` and
      // `cost` still in step.
      if (new_cost < cost) {
        rows_.swap(without);
        cost = new_cost;
      }
    }
  }

  const model::PlanInput& plan_;
  std::vector<std::vector<Placement>> hints_by_day_;
  std::uint64_t budget_ms_;
  Clock::time_point start_;
  std::uint64_t rng_;
  ConflictChecker checker_;
  // Shared by construction, pruning and `month_cost`, reusing one staffing table's buffers.
  ShortfallMeter meter_;
  std::vector<PersonRules> rules_;
  std::vector<std::vector<Placement>> day_candidates_;
  std::vector<std::int32_t> role_class_;
  std::vector<std::pair<model::Id, std::int64_t>> pattern_length_;
  std::uint64_t counter_ = 0;
  // The attempt being built.
  std::vector<Placement> rows_;
  // `worked_[k][d]` and `month_rows_[k]` are indexed by staff position and reset by each
  // `construct`.
  std::vector<std::vector<bool>> worked_;
  std::vector<std::int64_t> month_rows_;
  // Scratch of one placement step.
  std::vector<Placement> nearby_;
  std::vector<Placement> trial_;
  std::vector<MemoEntry> memo_;
};

}  // namespace

PlanResult run_timeline(const model::PlanInput& given, const std::vector<Placement>& hints, std::uint64_t budget_ms,
                        std::uint64_t seed) {
  // The budget clock starts before `Timeline` enumerates its candidates, so that setup counts
  // against the budget.
  const Clock::time_point start = Clock::now();
  // The shortfall weighs each missing person: counts beyond what a save allows are taken as the most.
  std::optional<model::PlanInput> held;
  // `held` is declared before `t`, so it outlives `t`, which keeps a reference to the plan it is
  // given.
  Timeline t(model::within_headcount_limits(given, held), hints, budget_ms, seed, start);
  return t.run();
}

}  // namespace harvo::engine
