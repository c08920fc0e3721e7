// Both planners against plain, unindexed forms of the same rules written the long way round:
// every placement check against the whole month, every cost from scratch, every list rebuilt.
// Without the clock (a budget that is never reached) the two must agree draw for draw on any
// month, so the planners' shortcuts (indexes, tracked costs, memos) can never change a result.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <random>

#include "engine/conflicts.hpp"
#include "engine/heuristic.hpp"
#include "engine/heuristic_cost.hpp"
#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"
#include "engine/timeline.hpp"

namespace harvo::engine {
namespace {

using testing::add_pattern;
using testing::add_person;
using testing::month_plan;

// A budget no run can reach, so both planners end only on their stall limit or their own step
// counts, and results cannot depend on machine speed.
constexpr std::uint64_t kNoClock = std::numeric_limits<std::uint64_t>::max();

// Returns the first pattern with the id, or null when none has it; the caller passes that null on
// as it is.
const model::ShiftPattern* pattern_of(const model::PlanInput& p, model::Id id) {
  for (const auto& x : p.patterns) {
    if (x.id == id) return &x;
  }
  return nullptr;
}

// Picks the group's minimum by day kind: "busy" and "quiet" use their own fields, and any other
// kind, the empty one included, takes the normal minimum.
std::int64_t kind_min(const model::CoverageGroup& g, const std::string& kind) {
  return kind == "busy" ? g.busy : kind == "quiet" ? g.quiet : g.normal;
}

bool has_role(const std::vector<model::Id>& roles, model::Id r) {
  return std::find(roles.begin(), roles.end(), r) != roles.end();
}

// True when the lists share at least one role. An empty list on either side shares nothing, so
// people without roles never count toward a coverage group in score.
bool shares(const std::vector<model::Id>& a, const std::vector<model::Id>& b) {
  return std::any_of(a.begin(), a.end(), [&](model::Id r) { return has_role(b, r); });
}

// ------------------------------------------------------------------ cell-mode planner, the long way

struct SlowHeuristic {
  // Held by reference: the input must outlive the struct.
  const model::PlanInput& plan;
  HeuristicState st;
  std::uint64_t rng;

  // The seed is forced odd so the xorshift state never starts at zero.
  SlowHeuristic(const model::PlanInput& p, std::uint64_t seed) : plan(p), rng(seed | 1) {
    // Adds one slot per head in each need cell, in the order the cells are listed; a count of zero
    // or less adds none. This order is also the order of the returned rows.
    for (const auto& n : plan.needs) {
      for (std::int64_t i = 0; i < n.count; ++i) st.slots.push_back({n.day, n.roleId, n.patternId});
    }
    // Paid hours per pattern, indexed like plan.patterns: (end − start − break) / 60, floored at
    // 0. For example, 540 to 1020 with a 60-minute break gives 7.0.
    for (const auto& pat : plan.patterns) {
      st.pattern_hours.push_back(static_cast<double>(std::max<std::int64_t>(pat.endMin - pat.startMin - pat.breakMin, 0)) /
                                 60.0);
    }
    const std::size_t ns = plan.staff.size(), nd = plan.days.size();
    // Each slot keeps the staff indexes that pass is_slot_candidate, in ascending order. Every
    // later choice and draw walks this list in that order.
    st.candidates.resize(st.slots.size());
    for (std::size_t s = 0; s < st.slots.size(); ++s) {
      for (std::size_t k = 0; k < ns; ++k) {
        if (is_slot_candidate(plan, st.slots[s], pattern_of(plan, st.slots[s].patternId), k)) {
          st.candidates[s].push_back(static_cast<std::int32_t>(k));
        }
      }
    }
    // The target is the slots spread evenly, rounded up and at least 1: 60 slots over 4 people
    // give 15, and 61 give 16. With no staff the target is 1.
    st.target_days = ns == 0 ? 1
                              : std::max<std::int64_t>(1, static_cast<std::int64_t>((st.slots.size() + ns - 1) / ns));
    st.slot_staff.assign(st.slots.size(), kNone);
    st.staff_days.assign(ns, std::vector<std::int32_t>(nd, kNone));
    st.hint_days.assign(ns, std::vector<std::optional<model::Id>>(nd));
    // One (before, after) pair per staff index: the worked days that run into this month from the
    // months on either side.
    for (const auto& ps : plan.staff) {
      auto r = adjacent_run(plan, ps.staff.id);
      st.adjacent.emplace_back(r.before, r.after);
    }
  }

  bool works(std::size_t k, std::uint32_t d) const { return st.staff_days[k][d] != kNone; }
  bool cand(std::size_t s, std::size_t k) const {
    return std::find(st.candidates[s].begin(), st.candidates[s].end(), static_cast<std::int32_t>(k)) !=
           st.candidates[s].end();
  }
  // The unindexed rule check rebuilds every held placement of the month and asks can_place_shift.
  // Callers free slot s first, so a held slot is never checked against itself.
  bool allowed(std::size_t s, std::size_t k) const {
    std::vector<Placement> placed;
    for (std::size_t t = 0; t < st.slots.size(); ++t) {
      if (st.slot_staff[t] == kNone) continue;
      placed.push_back({plan.staff[static_cast<std::size_t>(st.slot_staff[t])].staff.id, st.slots[t].day,
                        st.slots[t].patternId, st.slots[t].roleId});
    }
    return can_place_shift(plan, {plan.staff[k].staff.id, st.slots[s].day, st.slots[s].patternId, st.slots[s].roleId},
                               placed);
  }
  std::uint64_t draw() { return next_random(rng); }
  // Desired days override the shared target, and both are floored at 1. So a desire of 0 compares
  // with 1, and the division in score never sees zero.
  std::int64_t target(std::size_t k) const {
    return std::max<std::int64_t>(plan.staff[k].staff.desiredDays.value_or(st.target_days), 1);
  }
  std::int64_t days_worked(std::size_t k) const {
    return std::count_if(st.staff_days[k].begin(), st.staff_days[k].end(), [](std::int32_t x) { return x != kNone; });
  }
  bool weekend(std::uint32_t d) const { return plan.days[d].weekday == 6 || plan.days[d].weekday == 0; }

  // Lower is better. Load is 300 × days worked / target, plus 30 per day past the target and 30
  // more once the target is reached. With 3 days against a target of 2 that gives 450 + 30 + 30 =
  // 510.
  std::int64_t score(std::size_t s, std::size_t k) const {
    const Slot& slot = st.slots[s];
    const auto& ps = plan.staff[k];
    const std::uint32_t d = slot.day, n = static_cast<std::uint32_t>(plan.days.size());
    const std::int64_t t = days_worked(k), T = target(k);
    std::int64_t sc = 300 * t / T;
    if (t >= T) sc += 30 * (t - T) + 30;
    // Length of the run the new day would join, the day itself included. When the run touches a
    // month border the adjacent run is added, so 2 worked days before the 1st plus the 1st give 3.
    std::int64_t run = 1;
    std::uint32_t a = d, b = d;
    while (a > 0 && works(k, a - 1)) --a, ++run;
    while (b + 1 < n && works(k, b + 1)) ++b, ++run;
    if (a == 0) run += st.adjacent[k].first;
    if (b + 1 == n) run += st.adjacent[k].second;
    // Six is the default maximum. Every day over it costs 500, and reaching it exactly costs 40.
    const std::int64_t mx = ps.staff.maxConsecutive.value_or(6);
    if (run > mx) sc += 500 * (run - mx);
    else if (run == mx) sc += 40;
    if (ps.preferRestDays[d]) sc += 60;
    // A hint for this day pulls strongly toward its own pattern (−250) and weakly toward any other
    // pattern (−80).
    if (st.hint_days[k][d]) sc += *st.hint_days[k][d] == slot.patternId ? -250 : -80;
    if (weekend(d)) {
      std::int64_t w = 0;
      // On weekend days, 8 is added for each weekend day the person already works.
      for (std::uint32_t x = 0; x < n; ++x) w += weekend(x) && works(k, x);
      sc += 8 * w;
    }
    if (ps.fixedDays[d]) sc -= 200;
    // For each coverage group the person shares that has a positive minimum for the day's kind,
    // 300 comes off while fewer sharing workers than that minimum are on the day.
    for (const auto& g : plan.coverage) {
      const std::int64_t m = kind_min(g, plan.days[d].kind);
      if (m <= 0 || !shares(ps.staff.roleIds, g.roleIds)) continue;
      std::int64_t c = 0;
      for (std::size_t j = 0; j < plan.staff.size(); ++j) c += works(j, d) && shares(plan.staff[j].staff.roleIds, g.roleIds);
      if (c < m) sc -= 300;
    }
    return sc;
  }

  // Runs hints, fixed days, the greedy fill and then the local search, in that order; only the
  // last two take draws.
  PlanResult run(const std::vector<Placement>& hints, std::uint64_t stall_limit) {
    const std::size_t ns = plan.staff.size();
    // A hint with an unknown person or a day past the month's end is dropped. Any other hint is
    // recorded even when no slot takes it, so score and cost still see it. Its role is never
    // compared.
    for (const Placement& h : hints) {
      std::optional<std::size_t> k;
      for (std::size_t i = 0; i < ns && !k; ++i) {
        if (plan.staff[i].staff.id == h.staffId) k = i;
      }
      if (!k || h.day >= plan.days.size()) continue;
      st.hint_days[*k][h.day] = h.patternId;
      if (works(*k, h.day)) continue;
      for (std::size_t s = 0; s < st.slots.size(); ++s) {
        if (st.slot_staff[s] == kNone && st.slots[s].day == h.day && st.slots[s].patternId == h.patternId &&
            cand(s, *k) && allowed(s, *k)) {
          assign_slot(st, s, *k);
          break;
        }
      }
    }
    // Fixed days are filled in staff order: each unworked fixed day takes the first free slot of
    // that day the person may hold, so earlier staff claim contested slots first.
    for (std::size_t k = 0; k < ns; ++k) {
      for (std::uint32_t d = 0; d < plan.days.size(); ++d) {
        if (!plan.staff[k].fixedDays[d] || works(k, d)) continue;
        for (std::size_t s = 0; s < st.slots.size(); ++s) {
          if (st.slot_staff[s] == kNone && st.slots[s].day == d && cand(s, k) && allowed(s, k)) {
            assign_slot(st, s, k);
            break;
          }
        }
      }
    }
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s < st.slots.size(); ++s) {
      if (st.slot_staff[s] == kNone) order.push_back(s);
    }
    // Slots with the fewest candidates go first. The stable sort keeps slot order among ties, so
    // the fill order is fixed.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return st.candidates[a].size() < st.candidates[b].size(); });
    for (std::size_t s : order) {
      std::optional<std::size_t> best;
      std::int64_t best_score = 0;
      for (std::int32_t c : st.candidates[s]) {
        const auto k = static_cast<std::size_t>(c);
        if (works(k, st.slots[s].day) || !allowed(s, k)) continue;
        // A draw is taken only for candidates that pass both checks, so the number of draws, and
        // every later draw, depends on those checks. The noise is 0 to 4, and the strict < keeps
        // the earliest of equal scores.
        const std::int64_t sc = score(s, k) + static_cast<std::int64_t>(draw() % 5);
        if (!best || sc < best_score) best = k, best_score = sc;
      }
      // A slot with no usable candidate stays free.
      if (best) assign_slot(st, s, *best);
    }

    PlanResult r;
    if (!st.slots.empty()) {
      std::int64_t cur = heuristic_cost(plan, st);
      std::uint64_t stall = 0;
      // A worse move is undone. An equal move is kept without resetting the stall count, and a
      // better move resets it. So the search ends after stall_limit moves in a row without a
      // strict gain.
      auto trial = [&](auto undo) {
        const std::int64_t now = heuristic_cost(plan, st);
        if (now > cur) return undo();
        if (now < cur) stall = 0;
        cur = now;
      };
      for (;;) {
        if (stall >= stall_limit) break;
        // Iterations count every attempt, including those that end in continue.
        ++r.iterations;
        ++stall;
        std::vector<std::size_t> free, held;
        for (std::size_t s = 0; s < st.slots.size(); ++s) (st.slot_staff[s] == kNone ? free : held).push_back(s);
        // Kind 0 fills a free slot, 1 gives a held slot to another candidate, 2 swaps the holders
        // of two held slots on different days, and 3 moves one slot from the most-over-target
        // person to the most-under.
        const std::uint64_t kind = draw() % 4;
        if (kind == 0) {
          if (free.empty()) continue;
          const std::size_t s = free[draw() % free.size()];
          std::vector<std::size_t> list;
          for (std::int32_t c : st.candidates[s]) {
            if (!works(static_cast<std::size_t>(c), st.slots[s].day) && allowed(s, static_cast<std::size_t>(c))) {
              list.push_back(static_cast<std::size_t>(c));
            }
          }
          if (list.empty()) continue;
          assign_slot(st, s, list[draw() % list.size()]);
          trial([&] { unassign_slot(st, s); });
        } else if (kind == 1) {
          if (held.empty()) continue;
          const std::size_t s = held[draw() % held.size()];
          const auto old = static_cast<std::size_t>(st.slot_staff[s]);
          std::vector<std::size_t> list;
          for (std::int32_t c : st.candidates[s]) {
            if (static_cast<std::size_t>(c) != old && !works(static_cast<std::size_t>(c), st.slots[s].day)) {
              list.push_back(static_cast<std::size_t>(c));
            }
          }
          if (list.empty()) continue;
          const std::size_t k = list[draw() % list.size()];
          // The slot is freed before the check, so the newcomer is judged against the month
          // without the old holder's shift. If the newcomer is refused, the old holder gets the
          // slot back and no cost trial is run.
          unassign_slot(st, s);
          if (allowed(s, k)) {
            assign_slot(st, s, k);
            trial([&] {
              unassign_slot(st, s);
              assign_slot(st, s, old);
            });
          } else {
            assign_slot(st, s, old);
          }
        } else if (kind == 2) {
          if (held.size() < 2) continue;
          const std::size_t a = held[draw() % held.size()];
          // Both slots are drawn before any check, so a skipped swap still uses two draws.
          const std::size_t b = held[draw() % held.size()];
          if (a == b || st.slots[a].day == st.slots[b].day) continue;
          const auto ha = static_cast<std::size_t>(st.slot_staff[a]), hb = static_cast<std::size_t>(st.slot_staff[b]);
          if (!cand(a, hb) || !cand(b, ha) || works(hb, st.slots[a].day) || works(ha, st.slots[b].day)) continue;
          unassign_slot(st, a);
          unassign_slot(st, b);
          // Restore frees both slots first, so it works whichever holders are in place at the
          // time.
          auto restore = [&] {
            unassign_slot(st, a);
            unassign_slot(st, b);
            assign_slot(st, a, ha);
            assign_slot(st, b, hb);
          };
          if (!allowed(a, hb)) {
            restore();
            continue;
          }
          assign_slot(st, a, hb);
          if (!allowed(b, ha)) {
            restore();
            continue;
          }
          assign_slot(st, b, ha);
          trial(restore);
        } else {
          if (ns < 2) continue;
          // Most-over and most-under are chosen by days worked minus target; the strict
          // comparisons let the lowest index win ties.
          std::size_t over = 0, under = 0;
          for (std::size_t k = 1; k < ns; ++k) {
            const std::int64_t dev = days_worked(k) - target(k);
            if (dev > days_worked(over) - target(over)) over = k;
            if (dev < days_worked(under) - target(under)) under = k;
          }
          // A gap below 2 is skipped. With deviations +1 and 0, moving a slot would give 0 and +1,
          // only swapping who is over; with +3 and −1 it gives +2 and 0.
          if (over == under || (days_worked(over) - target(over)) - (days_worked(under) - target(under)) < 2) continue;
          std::vector<std::size_t> list;
          for (std::size_t s = 0; s < st.slots.size(); ++s) {
            if (st.slot_staff[s] == static_cast<std::int32_t>(over) && cand(s, under) && !works(under, st.slots[s].day)) {
              list.push_back(s);
            }
          }
          if (list.empty()) continue;
          const std::size_t s = list[draw() % list.size()];
          unassign_slot(st, s);
          if (allowed(s, under)) {
            assign_slot(st, s, under);
            trial([&] {
              unassign_slot(st, s);
              assign_slot(st, s, over);
            });
          } else {
            assign_slot(st, s, over);
          }
        }
      }
    }
    // Rows come out in slot order, each with the holder's id and the slot's day, pattern and role.
    for (std::size_t s = 0; s < st.slots.size(); ++s) {
      if (st.slot_staff[s] == kNone) continue;
      r.rows.push_back({plan.staff[static_cast<std::size_t>(st.slot_staff[s])].staff.id, st.slots[s].day,
                        st.slots[s].patternId, st.slots[s].roleId});
    }
    return r;
  }
};

// ------------------------------------------------------------------ time-of-day planner, the long way

PlanResult slow_timeline(const model::PlanInput& plan, const std::vector<Placement>& hints, std::uint64_t seed) {
  const std::size_t n = plan.days.size();
  // The shortfall for day d also counts the next day, because a shift on d can run past midnight
  // into d + 1.
  auto sf = [&](const std::vector<Placement>& rows, std::uint32_t d) {
    std::int64_t v = timeline_day_shortfall(plan, rows, d);
    if (d + 1 < n) v += timeline_day_shortfall(plan, rows, d + 1);
    return v;
  };
  std::vector<std::vector<Placement>> cands(n);
  for (std::uint32_t d = 0; d < n; ++d) {
    // Candidates per day are every person with every pattern, under the person's first role, or 0
    // without one. Each is kept only if can_place_shift allows it in an empty month; rules that
    // depend on other rows are checked again at placing time.
    for (const auto& ps : plan.staff) {
      for (const auto& pat : plan.patterns) {
        Placement c{ps.staff.id, d, pat.id, ps.staff.roleIds.empty() ? 0 : ps.staff.roleIds.front()};
        if (can_place_shift(plan, c, {})) cands[d].push_back(c);
      }
    }
  }
  // counter counts candidate evaluations over all attempts and is reported as the iterations.
  std::uint64_t rng = seed | 1, counter = 0;
  std::int64_t best = std::numeric_limits<std::int64_t>::max();
  std::vector<Placement> best_rows;
  // Allows up to three placements per person on each day, and one step when there is no staff.
  const std::size_t steps = plan.staff.empty() ? 1 : 3 * plan.staff.size();
  // Runs twelve greedy passes, with odd passes walking the days from last to first. The cheapest
  // pass wins, and the earliest pass wins ties.
  for (int attempt = 0; attempt < 12; ++attempt) {
    std::vector<Placement> rows;
    auto has_row = [&](model::Id id, std::int64_t d) {
      return std::any_of(rows.begin(), rows.end(),
                         [&](const Placement& r) { return r.staffId == id && static_cast<std::int64_t>(r.day) == d; });
    };
    for (std::size_t i = 0; i < n; ++i) {
      const auto d = static_cast<std::uint32_t>(attempt % 2 ? n - 1 - i : i);
      if (!plan.days[d].open) continue;
      for (std::size_t step = 0; step < steps; ++step) {
        const std::int64_t base = sf(rows, d);
        // Moves on from a day once the summed shortfall of it and the next day is zero.
        if (base == 0) break;
        std::optional<Placement> top;
        std::int64_t top_score = 0;
        for (const Placement& c : cands[d]) {
          ++counter;
          std::vector<Placement> nearby;
          for (const Placement& r : rows) {
            const std::int64_t gap = static_cast<std::int64_t>(r.day) - d;
            // Only rows within two days are seen, minus the candidate's own row on this day, which
            // the candidate would replace.
            if (gap >= -2 && gap <= 2 && !(r.day == d && r.staffId == c.staffId)) nearby.push_back(r);
          }
          if (!can_place_shift(plan, c, nearby)) continue;
          nearby.push_back(c);
          const std::int64_t gain = base - sf(nearby, d);
          // A candidate that removes no shortfall is skipped before any draw is taken for it.
          if (gain <= 0) continue;
          const std::uint64_t dr = next_random(rng);
          const auto k = *std::find_if(plan.staff.begin(), plan.staff.end(),
                                       [&](const model::PlanStaff& s) { return s.staff.id == c.staffId; });
          // Higher is better: each unit of shortfall removed is worth 100,000, and the terms below
          // adjust from there.
          std::int64_t sc = 100000 * gain;
          if (k.fixedDays[d]) sc += 200;
          if (k.preferRestDays[d]) sc -= 200;
          sc -= static_cast<std::int64_t>(dr % 90);
          const std::int64_t mine =
              std::count_if(rows.begin(), rows.end(), [&](const Placement& r) { return r.staffId == c.staffId; });
          // Uses desired days floored at 1, or 20 when unset.
          const std::int64_t T = k.staff.desiredDays ? std::max<std::int64_t>(*k.staff.desiredDays, 1) : 20;
          // Load counts the person's rows after placing. With 4 rows on other days and a target of
          // 20, 300 × 5 / 20 = 75 comes off. A row already on d is replaced, so it adds no day.
          sc -= 300 * (mine + (has_row(c.staffId, d) ? 0 : 1)) / T;
          if (std::any_of(hints.begin(), hints.end(), [&](const Placement& h) {
                return h.staffId == c.staffId && h.day == d && h.patternId == c.patternId;
              })) {
            sc += 220;
          }
          const auto adj = adjacent_run(plan, c.staffId);
          std::int64_t a = d, b = d;
          while (a > 0 && has_row(c.staffId, a - 1)) --a;
          while (b + 1 < static_cast<std::int64_t>(n) && has_row(c.staffId, b + 1)) ++b;
          // Run length through d from rows already placed, with an adjacent month's run added only
          // when the run reaches that month's border. Each day over the maximum costs 500.
          std::int64_t run = b - a + 1 + (a == 0 ? adj.before : 0) + (b + 1 == static_cast<std::int64_t>(n) ? adj.after : 0);
          sc -= 500 * std::max<std::int64_t>(run - k.staff.maxConsecutive.value_or(6), 0);
          const auto* pat = pattern_of(plan, c.patternId);
          // Takes paid minutes / 15 off, so 540 to 1020 with a 60-minute break costs 28.
          sc -= std::max<std::int64_t>(pat->endMin - pat->startMin - pat->breakMin, 0) / 15;
          if (!top || sc > top_score) top = c, top_score = sc;
        }
        if (!top) break;
        // A person holds at most one row per day, so the winner replaces any row it has on d.
        std::erase_if(rows, [&](const Placement& r) { return r.staffId == top->staffId && r.day == d; });
        rows.push_back(*top);
      }
    }
    std::int64_t cost = timeline_cost(plan, rows);
    // Prunes from the last row back: a row is removed only if that does not raise the shortfall of
    // its day and the next, and strictly lowers the total cost.
    for (std::size_t i = rows.size(); i-- > 0;) {
      std::vector<Placement> without = rows;
      without.erase(without.begin() + static_cast<std::ptrdiff_t>(i));
      if (sf(without, rows[i].day) > sf(rows, rows[i].day)) continue;
      const std::int64_t c2 = timeline_cost(plan, without);
      if (c2 < cost) {
        rows = std::move(without);
        cost = c2;
      }
    }
    if (cost < best) best = cost, best_rows = rows;
  }
  PlanResult r;
  r.rows = best_rows;
  r.iterations = counter;
  return r;
}

// ------------------------------------------------------------------ random months

struct Months {
  // A separate generator builds the months, so their content does not depend on next_random.
  std::mt19937_64 rng;
  explicit Months(std::uint64_t seed) : rng(seed) {}
  std::uint64_t pick(std::uint64_t n) { return rng() % n; }
  // True about once in every `in` draws.
  bool chance(std::uint64_t in) { return pick(in) == 0; }

  model::PlanInput make(bool timed, std::size_t staff) {
    model::PlanInput p = month_plan(2026, 2);  // 28 days, starts on a Sunday
    add_pattern(p, 1, 540, 1020, 60);
    add_pattern(p, 2, 720, 1320, 30);
    add_pattern(p, 3, 1320, 1800);  // night into the next day
    if (chance(2)) add_pattern(p, 4, 600, 900);
    for (model::PlanDay& d : p.days) {
      if (chance(9)) d.open = false;
      if (chance(6)) d.kind = chance(2) ? "busy" : "quiet";
    }
    for (std::size_t k = 0; k < staff; ++k) {
      const auto id = static_cast<model::Id>(10 + k);
      std::vector<model::Id> roles;
      if (!chance(4)) roles.push_back(1);
      if (chance(2)) roles.push_back(2);
      // Sometimes the person has no role at all, so the timeline's role-0 candidates are produced.
      if (chance(8)) roles.clear();
      auto& s = add_person(p, id, roles);
      if (chance(3)) s.staff.desiredDays = static_cast<std::int64_t>(pick(20));
      if (chance(3)) s.staff.desiredHours = static_cast<std::int64_t>(pick(160));
      if (chance(3)) s.staff.maxConsecutive = static_cast<std::int64_t>(1 + pick(6));
      if (chance(5)) s.staff.availableFrom = 600;
      if (chance(6)) s.staff.availableTo = 1440;
      for (const model::PlanDay& d : p.days) {
        // Closed days are never available, and fixed days fall only on open days.
        s.availableDays[d.index] = d.open && !chance(5);
        s.fixedDays[d.index] = d.open && chance(10);
        s.preferRestDays[d.index] = chance(10);
        if (chance(15)) s.timeWishes[d.index] = std::array<std::int64_t, 2>{480, 1080};
        if (chance(30)) p.allWishes.push_back({id, d.date, "must_rest", std::nullopt, std::nullopt});
        if (chance(30)) p.allWishes.push_back({id, d.date, "time", 600, 1300});
      }
      // Worked days on the two days either side of February feed adjacent_run and the border
      // checks.
      for (const char* date : {"2026-01-30", "2026-01-31", "2026-03-01", "2026-03-02"}) {
        if (chance(2)) p.adjacentAssignments.push_back(testing::pattern_shift(id, date, 1 + static_cast<model::Id>(pick(3))));
      }
    }
    for (int i = 0; i < 2; ++i) {
      if (staff >= 2 && chance(2)) {
        // Both ids are picked independently, so a pair may name one person twice.
        p.rules.pairs.push_back({10 + static_cast<model::Id>(pick(staff)), 10 + static_cast<model::Id>(pick(staff)), chance(2)});
      }
    }
    if (chance(2)) p.rules.patternRules.push_back({3, std::nullopt, chance(2) ? "next_day" : "after_end"});
    if (chance(3)) p.rules.patternRules.push_back({2, 780, "none"});
    if (chance(2)) p.coverage.push_back({1, "g", 1, {2}, 1, 2, 0});
    for (const model::PlanDay& d : p.days) {
      if (!d.open) continue;
      if (timed && chance(4)) continue;  // a legacy day inside a timed month
      for (model::Id role : {1, 2}) {
        for (model::Id pat : {1, 2, 3}) {
          if (chance(3)) p.needs.push_back({d.index, role, pat, 1 + static_cast<std::int64_t>(pick(2))});
        }
      }
    }
    if (timed) {
      const std::vector<model::TimeNeed> week = {{540, 780, 2, {{2, 1}}}, {780, 1320, 1, {}}, {1320, 1500, 1, {}}};
      p.rules.weekdayNeeds.assign(7, std::nullopt);
      for (std::size_t w = 0; w < 7; ++w) {
        if (!chance(4)) p.rules.weekdayNeeds[w] = week;
      }
      p.rules.dateNeeds.push_back({"2026-02-11", std::nullopt, std::nullopt, {{600, 1200, 3, {{1, 2}}}}});
      // Legacy cells stay only on days without time needs.
      std::erase_if(p.needs, [&](const model::PlanNeed& c) {
        const auto& d = p.days[c.day];
        return d.date == "2026-02-11" || p.rules.weekdayNeeds[d.weekday].has_value();
      });
    }
    return p;
  }

  // Ids run to one past the last person and days to 29 in a 28-day month, so unknown people and
  // days outside the month both appear. The role is 0.
  std::vector<Placement> hints(const model::PlanInput& p) {
    std::vector<Placement> out;
    for (int i = 0; i < 12; ++i) {
      out.push_back({10 + static_cast<model::Id>(pick(p.staff.size() + 1)), static_cast<std::uint32_t>(pick(30)),
                     1 + static_cast<model::Id>(pick(3)), 0});
    }
    return out;
  }
};

// Uses 32 months of 2 to 9 staff, with hints on odd months; equal iteration counts mean both
// planners tried the same number of moves.
TEST(PlannerReference, CellModeAgreesDrawForDrawWithThePlainRules) {
  Months months(4242);
  for (int m = 0; m < 32; ++m) {
    const model::PlanInput p = months.make(false, 2 + static_cast<std::size_t>(m % 8));
    const std::vector<Placement> hints = m % 2 ? months.hints(p) : std::vector<Placement>{};
    const std::uint64_t seed = 1000 + static_cast<std::uint64_t>(m);
    const PlanResult fast = run_heuristic(p, hints, kNoClock, 1000, seed);
    const PlanResult slow = SlowHeuristic(p, seed).run(hints, 1000);
    ASSERT_EQ(fast.rows, slow.rows) << "month " << m;
    ASSERT_EQ(fast.iterations, slow.iterations) << "month " << m;
  }
}

// Uses five timed months of 2 to 7 staff, each with hints. Here the iteration count is the number
// of candidate evaluations.
TEST(PlannerReference, TimeOfDayAgreesDrawForDrawWithThePlainRules) {
  Months months(777);
  for (int m = 0; m < 5; ++m) {
    const model::PlanInput p = months.make(true, 2 + static_cast<std::size_t>(m % 6));
    const std::vector<Placement> hints = months.hints(p);
    const std::uint64_t seed = 50 + static_cast<std::uint64_t>(m);
    const PlanResult fast = run_timeline(p, hints, kNoClock, seed);
    const PlanResult slow = slow_timeline(p, hints, seed);
    ASSERT_EQ(fast.rows, slow.rows) << "month " << m;
    ASSERT_EQ(fast.iterations, slow.iterations) << "month " << m;
  }
}

}  // namespace
}  // namespace harvo::engine
