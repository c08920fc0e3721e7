/*
 * Plans a month whose needs are role and pattern cells. run_heuristic caps the headcounts, hands
 * months with time-range needs to the timeline planner, and otherwise drives a Planner through
 * build, hints, fixed days, a greedy fill and a local search. HeuristicState holds the assignment
 * both ways: slot to holder, and person-day to slot. Two RankSets mirror which slots are free or
 * held, so a move can draw one at random. Every change goes through assign or release so these
 * views and the day counters stay in step; each search move changes the state first, reports the
 * touched people and days, then keeps or undoes itself on the new total cost.
 */
#include "engine/heuristic.hpp"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/conflicts.hpp"
#include "engine/heuristic_cost.hpp"
#include "engine/measures.hpp"
#include "engine/timeline.hpp"
#include "model/plan_limits.hpp"

namespace harvo::engine {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds since start on the steady clock, truncated toward zero.
std::uint64_t elapsed_ms(Clock::time_point start) {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Linear search by id; nullptr when no plan pattern has it, which is_slot_candidate answers with
// no candidates.
const model::ShiftPattern* find_pattern(const model::PlanInput& plan, model::Id id) {
  for (const model::ShiftPattern& p : plan.patterns) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

bool holds_role(const model::Staff& s, model::Id role) {
  return std::find(s.roleIds.begin(), s.roleIds.end(), role) != s.roleIds.end();
}

// Flags over the slot numbers with "the k-th set flag" in logarithmic time, so the search can
// draw from the free or the held slots in slot order without listing them.
class RankSet {
 public:
  // A Fenwick tree over n flags: tree_ is 1-based and entry 0 is unused. step_ ends as the largest
  // power of two not above n, the first stride kth tries; it stays 1 when n is 0 or 1.
  explicit RankSet(std::size_t n) : tree_(n + 1, 0), flags_(n, false) {
    for (step_ = 1; step_ * 2 <= n; step_ *= 2) {
    }
  }
  // Setting a flag to the value it already has changes nothing, so count_ and the tree sums never
  // count a slot twice.
  void set(std::size_t i, bool on) {
    if (flags_[i] == on) return;
    flags_[i] = on;
    const std::int32_t delta = on ? 1 : -1;
    count_ += delta;
    // x & (~x + 1) is the lowest set bit of x, so the loop visits every tree node whose range
    // covers flag i.
    for (std::size_t x = i + 1; x < tree_.size(); x += x & (~x + 1)) tree_[x] += delta;
  }
  std::int32_t count() const { return count_; }
  // The position of the k-th (0-based) set flag; k < count().
  std::size_t kth(std::int32_t k) const {
    // Descends by halving strides, stepping over any node whose sum is still below k+1, so pos
    // ends as the longest 1-based prefix holding only k set flags. Example: flags 1 and 3 of four
    // are set and k = 1. Stride 4 sums 2, which is not below 2. Stride 2 sums 1, so pos = 2.
    // Stride 1 adds node 3 (flag 2, unset), so pos = 3, the answer.
    std::size_t pos = 0;
    std::int32_t rest = k + 1;
    for (std::size_t s = step_; s > 0; s /= 2) {
      if (pos + s < tree_.size() && tree_[pos + s] < rest) {
        pos += s;
        rest -= tree_[pos];
      }
    }
    return pos;  // 0-based index of the flag is pos (tree is 1-based)
  }

 private:
  std::vector<std::int32_t> tree_;
  std::vector<bool> flags_;
  std::size_t step_ = 1;
  std::int32_t count_ = 0;
};

// The group's minimum for a day kind; any kind other than busy and quiet reads the normal figure.
std::int64_t day_minimum(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "busy") return g.busy;
  if (kind == "quiet") return g.quiet;
  return g.normal;
}

}  // namespace

bool month_has_time_needs(const model::PlanInput& plan) {
  for (const model::PlanDay& day : plan.days) {
    for (const model::DateNeeds& dn : plan.rules.dateNeeds) {
      // Date entries match the day by exact string equality.
      if (dn.date == day.date) return true;
    }
    // A weekday past the end of weekdayNeeds counts as having no needs.
    if (day.weekday < plan.rules.weekdayNeeds.size() && plan.rules.weekdayNeeds[day.weekday]) return true;
  }
  return false;
}

bool is_slot_candidate(const model::PlanInput& plan, const Slot& slot, const model::ShiftPattern* pattern,
                       std::size_t k, const ConflictChecker* checker) {
  const model::PlanStaff& ps = plan.staff[k];
  // A day beyond the person's availability list counts as unavailable.
  if (slot.day >= ps.availableDays.size() || !ps.availableDays[slot.day]) return false;
  if (!holds_role(ps.staff, slot.roleId)) return false;
  // A slot whose pattern id is unknown has no candidates at all, so it can only stay unfilled.
  if (!pattern) return false;
  // The whole pattern window, counted from the slot day's midnight, must fit the person's hours;
  // their own must-rest wish of that day still refuses here.
  const bool hours_ok = checker ? checker->available_at(k, slot.day, pattern->startMin, pattern->endMin, false)
                                : staff_available_at(plan, ps, slot.day, pattern->startMin, pattern->endMin, false);
  if (!hours_ok) return false;
  // A time wish for the day narrows this further: the pattern must lie inside it, so a wish of 480
  // to 960 accepts a 540 to 900 pattern but not 420 to 900.
  if (slot.day < ps.timeWishes.size() && ps.timeWishes[slot.day]) {
    const auto& w = *ps.timeWishes[slot.day];
    if (!(pattern->startMin >= w[0] && w[1] >= pattern->endMin)) return false;
  }
  // With nothing placed, only the plan itself can refuse. That is what lets
  // check_assignment_allowed reuse candidate_mask when no placement is nearby.
  const Placement p{ps.staff.id, slot.day, slot.patternId, slot.roleId};
  return checker ? checker->can_place(p, {}) : can_place_shift(plan, p, {});
}

namespace {

// The held placements that can matter to the person's shift on `day`: their own and their pair
// partners' within two days. Any other held slot cannot make the hard-rule check fail, so checking
// against these alone gives the same answer as checking against every held slot.
void nearby_placements(const HeuristicState& state, const model::PlanInput& plan, std::size_t k, std::uint32_t day,
                       std::vector<Placement>& out) {
  out.clear();
  const std::uint32_t n_days = static_cast<std::uint32_t>(plan.days.size());
  // The window is clipped to the month: for day 1 of 30 it covers days 0 to 3, for day 29 it
  // covers 27 to 29.
  const std::uint32_t lo = day >= 2 ? day - 2 : 0;
  const std::uint32_t hi = std::min(day + 2, n_days == 0 ? 0 : n_days - 1);
  auto add_person = [&](std::size_t who) {
    for (std::uint32_t d = lo; d <= hi; ++d) {
      const std::int32_t s = state.staff_days[who][d];
      // A person holds at most one slot a day, so each day adds at most one placement per person.
      if (s == kNone) continue;
      const Slot& slot = state.slots[static_cast<std::size_t>(s)];
      out.push_back({plan.staff[who].staff.id, slot.day, slot.patternId, slot.roleId});
    }
  };
  add_person(k);
  for (std::int32_t partner : state.pair_partners[k]) add_person(static_cast<std::size_t>(partner));
}

}  // namespace

bool check_assignment_allowed(const HeuristicState& state, const model::PlanInput& plan, std::size_t slot,
                              std::size_t k) {
  const Slot& s = state.slots[slot];
  // The buffer is thread_local and reused, so a check does not allocate a new vector each call.
  thread_local std::vector<Placement> placed;
  nearby_placements(state, plan, k, s.day, placed);
  // With no nearby placements the candidate test already ran this same hard-rule check against an
  // empty set, so a listed candidate passes without asking again.
  if (placed.empty() && state.candidate_mask[slot][k]) return true;
  const Placement p{plan.staff[k].staff.id, s.day, s.patternId, s.roleId};
  return state.checker ? state.checker->can_place(p, placed) : can_place_shift(plan, p, placed);
}

// Only the two state views change; the planner's rank sets and counters are kept by
// Planner::assign.
void assign_slot(HeuristicState& state, std::size_t slot, std::size_t k) {
  state.slot_staff[slot] = static_cast<std::int32_t>(k);
  state.staff_days[k][state.slots[slot].day] = static_cast<std::int32_t>(slot);
}

// A free slot is left as it is. For a held slot, the holder's day entry is cleared first, because
// the holder is read from the slot.
void unassign_slot(HeuristicState& state, std::size_t slot) {
  const std::int32_t holder = state.slot_staff[slot];
  if (holder != kNone) state.staff_days[static_cast<std::size_t>(holder)][state.slots[slot].day] = kNone;
  state.slot_staff[slot] = kNone;
}

namespace {

class Planner {
 public:
  // The seed's low bit is forced on, so seeds that differ only in that bit give the same run.
  Planner(const model::PlanInput& plan, std::uint64_t seed, Clock::time_point start)
      : plan_(plan), start_(start), rng_(seed | 1), checker_(plan) {
    // The state points at this planner's own checker, so the planner must stay where it was built
    // while the state is in use.
    st_.checker = &checker_;
  }

  void build() {
    const std::size_t n_days = plan_.days.size();
    const std::size_t n_staff = plan_.staff.size();
    for (const model::PlanNeed& need : plan_.needs) {
      // A need with count n gives n identical slots; a count of zero or less gives none.
      for (std::int64_t i = 0; i < need.count; ++i) st_.slots.push_back({need.day, need.roleId, need.patternId});
    }
    const std::size_t n_slots = st_.slots.size();
    for (const model::ShiftPattern& p : plan_.patterns) {
      // Paid hours are the pattern's length less its break, floored at zero: 540 to 1020 with a
      // 30-minute break gives 7.5.
      st_.pattern_hours.push_back(static_cast<double>(std::max<std::int64_t>(p.endMin - p.startMin - p.breakMin, 0)) /
                                  60.0);
    }
    st_.candidate_mask.assign(n_slots, std::vector<bool>(n_staff, false));
    st_.candidates.resize(n_slots);
    slots_by_day_.assign(n_days, {});
    for (std::size_t s = 0; s < n_slots; ++s) {
      const Slot& slot = st_.slots[s];
      // Slots dated past the month get no day list, so hints and fixed days never reach them.
      if (slot.day < n_days) slots_by_day_[slot.day].push_back(static_cast<std::int32_t>(s));
      const model::ShiftPattern* pattern = find_pattern(plan_, slot.patternId);
      for (std::size_t k = 0; k < n_staff; ++k) {
        if (is_slot_candidate(plan_, slot, pattern, k, &checker_)) {
          st_.candidates[s].push_back(static_cast<std::int32_t>(k));
          st_.candidate_mask[s][k] = true;
        }
      }
    }
    // The default day target is the slots shared evenly and rounded up: 50 slots among 8 people
    // gives 7.
    st_.target_days =
        n_staff == 0 ? 1 : std::max<std::int64_t>(1, static_cast<std::int64_t>((n_slots + n_staff - 1) / n_staff));
    st_.slot_staff.assign(n_slots, kNone);
    st_.staff_days.assign(n_staff, std::vector<std::int32_t>(n_days, kNone));
    st_.hint_days.assign(n_staff, std::vector<std::optional<model::Id>>(n_days));
    st_.pair_partners.assign(n_staff, {});
    for (std::size_t k = 0; k < n_staff; ++k) {
      auto run = adjacent_run(plan_, plan_.staff[k].staff.id);
      st_.adjacent.emplace_back(static_cast<std::int64_t>(run.before), static_cast<std::int64_t>(run.after));
      const model::Id id = plan_.staff[k].staff.id;
      for (const model::StaffPair& pair : plan_.rules.pairs) {
        // This is the other member of any pair naming this person. A pair naming them on both
        // sides gives their own id and is skipped.
        const model::Id other = pair.staffA == id ? pair.staffB : pair.staffB == id ? pair.staffA : id;
        if (other == id) continue;
        for (std::size_t j = 0; j < n_staff; ++j) {
          // Every staff position with the partner's id is added once, however many pairs repeat
          // it.
          if (plan_.staff[j].staff.id == other &&
              std::find(st_.pair_partners[k].begin(), st_.pair_partners[k].end(), j) == st_.pair_partners[k].end()) {
            st_.pair_partners[k].push_back(static_cast<std::int32_t>(j));
          }
        }
      }
    }
    days_worked_.assign(n_staff, 0);
    weekend_worked_.assign(n_staff, 0);
    free_ = std::make_unique<RankSet>(n_slots);
    held_ = std::make_unique<RankSet>(n_slots);
    // Every slot starts free and none held; assign and release move slots between the two sets.
    for (std::size_t s = 0; s < n_slots; ++s) free_->set(s, true);
  }

  void place_hints(const std::vector<Placement>& hints) {
    for (const Placement& h : hints) {
      std::optional<std::size_t> k;
      for (std::size_t i = 0; i < plan_.staff.size(); ++i) {
        if (plan_.staff[i].staff.id == h.staffId) {
          k = i;
          break;
        }
      }
      // Hints for unknown people or for days past the month are dropped.
      if (!k || h.day >= plan_.days.size()) continue;
      // The hinted pattern is recorded before any placement, so scoring and cost see the hint even
      // when no slot can take it.
      st_.hint_days[*k][h.day] = h.patternId;
      // A person already working that day keeps that shift.
      if (works(*k, h.day)) continue;
      // Takes the first free slot of the day, in slot order, with the hinted pattern where the
      // person is a candidate and passes the hard rules, whatever the slot's role. Hints run
      // before fixed days, so they win when both want the same slot.
      for (std::int32_t s : slots_by_day_[h.day]) {
        const auto slot = static_cast<std::size_t>(s);
        if (st_.slot_staff[slot] != kNone || st_.slots[slot].patternId != h.patternId) continue;
        if (!st_.candidate_mask[slot][*k] || !check_assignment_allowed(st_, plan_, slot, *k)) continue;
        assign(slot, *k);
        break;
      }
    }
  }

  void place_fixed_days() {
    // People are served in staff order, so on a day with fewer free slots than fixed people the
    // earlier ones get them.
    for (std::size_t k = 0; k < plan_.staff.size(); ++k) {
      const model::PlanStaff& ps = plan_.staff[k];
      for (std::uint32_t d = 0; d < plan_.days.size(); ++d) {
        if (d >= ps.fixedDays.size() || !ps.fixedDays[d] || works(k, d)) continue;
        // Any free slot of that day where they are a candidate will do, whatever its pattern.
        for (std::int32_t s : slots_by_day_[d]) {
          const auto slot = static_cast<std::size_t>(s);
          if (st_.slot_staff[slot] != kNone || !st_.candidate_mask[slot][k]) continue;
          if (!check_assignment_allowed(st_, plan_, slot, k)) continue;
          assign(slot, k);
          break;
        }
      }
    }
  }

  void greedy() {
    std::vector<std::size_t> order;
    for (std::size_t s = 0; s < st_.slots.size(); ++s) {
      if (st_.slot_staff[s] == kNone) order.push_back(s);
    }
    // Slots with fewer candidates go first, ties kept in slot order, so the hardest slots choose
    // before their candidates are used up.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      return st_.candidates[a].size() < st_.candidates[b].size();
    });
    for (std::size_t slot : order) {
      const Slot& s = st_.slots[slot];
      std::optional<std::size_t> best;
      std::int64_t best_score = 0;
      for (std::int32_t c : st_.candidates[slot]) {
        const auto k = static_cast<std::size_t>(c);
        if (works(k, s.day) || !check_assignment_allowed(st_, plan_, slot, k)) continue;
        // A random 0 to 4 is added so that near-equal people are picked in varying order; the
        // lowest score wins and an exact tie keeps the earlier candidate.
        const std::int64_t score = greedy_score(slot, k) + static_cast<std::int64_t>(next_random(rng_) % 5);
        if (!best || score < best_score) {
          best = k;
          best_score = score;
        }
      }
      // A slot nobody can take stays free for the search.
      if (best) assign(slot, *best);
    }
  }

  std::uint64_t search(std::uint64_t budget_ms, std::uint64_t stall_limit) {
    best_ms_ = elapsed_ms(start_);
    // With no slots there is nothing to search and no cost tracker is built, so final_cost stays
    // 0.
    if (st_.slots.empty()) return 0;
    // The tracker caches the costs of the state left by the constructive passes; from here every
    // change to the state must be reported through note_changes.
    cost_ = std::make_unique<CostTracker>(plan_, st_);
    std::int64_t current = cost_->total(free_->count());
    final_cost_ = current;
    std::uint64_t iterations = 0, stall = 0;
    std::vector<std::int32_t> list;
    for (;;) {
      // The clock is read only every 64th step, the first included, so a run may pass the budget
      // by up to 63 steps.
      if (iterations % 64 == 0 && elapsed_ms(start_) >= budget_ms) break;
      // stall counts steps since the last strict drop in cost, including steps whose move found
      // nothing to do.
      if (stall >= stall_limit) break;
      ++iterations;
      ++stall;
      // Each of the four moves is drawn with the same chance.
      switch (next_random(rng_) % 4) {
        case 0:
          move_fill(current, stall, list);
          break;
        case 1:
          move_reassign(current, stall, list);
          break;
        case 2:
          move_swap(current, stall);
          break;
        default:
          move_level(current, stall, list);
          break;
      }
      // Trials never keep a rise, so current never grows. final_cost_ and best_ms_ change only on
      // strict drops, so best_ms_ is when the final cost was first reached.
      if (current < final_cost_) {
        final_cost_ = current;
        best_ms_ = elapsed_ms(start_);
      }
    }
    return iterations;
  }

  std::int64_t final_cost() const { return final_cost_; }
  std::uint64_t best_ms() const { return best_ms_; }

  // Read after the search, the state has the lowest cost seen, since no kept move raises it.
  std::vector<Placement> rows() const {
    std::vector<Placement> out;
    for (std::size_t s = 0; s < st_.slots.size(); ++s) {
      if (st_.slot_staff[s] == kNone) continue;
      const Slot& slot = st_.slots[s];
      out.push_back({plan_.staff[static_cast<std::size_t>(st_.slot_staff[s])].staff.id, slot.day, slot.patternId,
                     slot.roleId});
    }
    return out;
  }

  const HeuristicState& state() const { return st_; }

 private:
  bool works(std::size_t k, std::uint32_t d) const { return st_.staff_days[k][d] != kNone; }

  // Keeps the state, both rank sets and the day counters together; every planner placement goes
  // through here.
  void assign(std::size_t slot, std::size_t k) {
    assign_slot(st_, slot, k);
    free_->set(slot, false);
    held_->set(slot, true);
    ++days_worked_[k];
    if (is_weekend(st_.slots[slot].day)) ++weekend_worked_[k];
  }

  // Frees the slot and answers its former holder.
  std::size_t release(std::size_t slot) {
    // The slot must be held: its holder is read before it is cleared.
    const auto k = static_cast<std::size_t>(st_.slot_staff[slot]);
    unassign_slot(st_, slot);
    free_->set(slot, true);
    held_->set(slot, false);
    --days_worked_[k];
    if (is_weekend(st_.slots[slot].day)) --weekend_worked_[k];
    return k;
  }

  bool is_weekend(std::uint32_t d) const { return plan_.days[d].weekday == 6 || plan_.days[d].weekday == 0; }

  // Desired days or the shared target, never below 1, so greedy_score can divide by it.
  std::int64_t target(std::size_t k) const {
    const auto& dd = plan_.staff[k].staff.desiredDays;
    return std::max<std::int64_t>(dd ? *dd : st_.target_days, 1);
  }

  std::int64_t greedy_score(std::size_t slot, std::size_t k) const {
    const Slot& s = st_.slots[slot];
    const model::PlanStaff& ps = plan_.staff[k];
    const std::uint32_t d = s.day;
    const std::uint32_t n_days = static_cast<std::uint32_t>(plan_.days.size());
    // Lower is better.
    std::int64_t score = 0;
    const std::int64_t t = days_worked_[k];
    const std::int64_t T = target(k);
    // The load term is 300 times the share of the target already worked, by integer division, so 3
    // of 6 adds 150. At or past the target it adds a further 30 plus 30 per day over, so 6 of 6
    // adds 330.
    score += 300 * t / T;
    if (t >= T) score += 30 * (t - T) + 30;
    // Run through this day if the person took it.
    std::uint32_t first = d, last = d;
    while (first > 0 && works(k, first - 1)) --first;
    while (last + 1 < n_days && works(k, last + 1)) ++last;
    // The run counts this day as worked: with days d-2, d-1 and d+1 worked it is 4. A run touching
    // the month's first or last day adds the worked days just outside the month.
    std::int64_t run = static_cast<std::int64_t>(last - first) + 1;
    if (first == 0) run += st_.adjacent[k].first;
    if (last + 1 == n_days) run += st_.adjacent[k].second;
    // 6 is the run limit when the person has none set.
    const std::int64_t max_run = ps.staff.maxConsecutive ? *ps.staff.maxConsecutive : 6;
    // Each day over the limit costs 500; landing exactly on it costs 40.
    if (run > max_run) {
      score += 500 * (run - max_run);
    } else if (run == max_run) {
      score += 40;
    }
    if (d < ps.preferRestDays.size() && ps.preferRestDays[d]) score += 60;
    // A hint for this day pulls hard: -250 if it names this slot's pattern, -80 if it names
    // another.
    if (const auto& hint = st_.hint_days[k][d]) score += *hint == s.patternId ? -250 : -80;
    // Each weekend day already worked makes another weekend day 8 dearer.
    if (is_weekend(d)) score += 8 * weekend_worked_[k];
    if (d < ps.fixedDays.size() && ps.fixedDays[d]) score -= 200;
    // For every coverage group the person belongs to by role, with a positive minimum for the
    // day's kind, the score drops by 300 while fewer group members than that minimum work the day.
    // The day kind is read whether or not the day is open.
    for (const model::CoverageGroup& g : plan_.coverage) {
      const std::int64_t m = day_minimum(g, plan_.days[d].kind);
      if (m <= 0) continue;
      bool shares = false;
      for (model::Id r : ps.staff.roleIds) shares = shares || std::find(g.roleIds.begin(), g.roleIds.end(), r) != g.roleIds.end();
      if (!shares) continue;
      std::int64_t count = 0;
      for (std::size_t j = 0; j < plan_.staff.size(); ++j) {
        if (!works(j, d)) continue;
        bool holds = false;
        for (model::Id r : plan_.staff[j].staff.roleIds) {
          holds = holds || std::find(g.roleIds.begin(), g.roleIds.end(), r) != g.roleIds.end();
        }
        if (holds) ++count;
      }
      if (count < m) score -= 300;
    }
    return score;
  }

  // A trial: the state already holds the move. Keeps it when the cost does not rise; otherwise
  // `undo` puts the state back. Only people and days in `touched_*` changed.
  template <class Undo>
  void trial(std::int64_t& current, std::uint64_t& stall, Undo undo) {
    // The total uses the current free count, so a fill move is credited for the slot it took.
    const std::int64_t now = cost_->total(free_->count());
    // An equal cost is kept so the search can drift across plateaus, but only a strict drop resets
    // stall.
    if (now > current) {
      // undo restores the state and rollback restores the tracker's cached figures; both are
      // needed, because the tracker is not recomputed from the restored state.
      undo();
      cost_->rollback();
      return;
    }
    if (now < current) stall = 0;
    current = now;
  }

  // Snapshots the sums, then recomputes each listed person and day from the state as it now
  // stands, so it must run after the move and before trial.
  void note_changes(std::initializer_list<std::size_t> people, std::initializer_list<std::uint32_t> days) {
    cost_->begin_trial();
    for (std::size_t k : people) cost_->person_changed(k);
    for (std::uint32_t d : days) cost_->day_changed(d);
  }

  void move_fill(std::int64_t& current, std::uint64_t& stall, std::vector<std::int32_t>& list) {
    const std::int32_t n = free_->count();
    if (n == 0) return;
    // A free slot drawn uniformly by its rank among the free ones.
    const std::size_t slot = free_->kth(static_cast<std::int32_t>(next_random(rng_) % static_cast<std::uint64_t>(n)));
    const std::uint32_t d = st_.slots[slot].day;
    list.clear();
    for (std::int32_t c : st_.candidates[slot]) {
      const auto k = static_cast<std::size_t>(c);
      if (!works(k, d) && check_assignment_allowed(st_, plan_, slot, k)) list.push_back(c);
    }
    if (list.empty()) return;
    const auto k = static_cast<std::size_t>(list[next_random(rng_) % list.size()]);
    assign(slot, k);
    note_changes({k}, {d});
    // On rejection the slot is simply freed again.
    trial(current, stall, [&] { release(slot); });
  }

  void move_reassign(std::int64_t& current, std::uint64_t& stall, std::vector<std::int32_t>& list) {
    const std::int32_t n = held_->count();
    if (n == 0) return;
    const std::size_t slot = held_->kth(static_cast<std::int32_t>(next_random(rng_) % static_cast<std::uint64_t>(n)));
    const std::uint32_t d = st_.slots[slot].day;
    const std::int32_t holder = st_.slot_staff[slot];
    list.clear();
    for (std::int32_t c : st_.candidates[slot]) {
      // Any other candidate free that day; the hard rules are checked only for the one drawn.
      if (c != holder && !works(static_cast<std::size_t>(c), d)) list.push_back(c);
    }
    if (list.empty()) return;
    const auto k = static_cast<std::size_t>(list[next_random(rng_) % list.size()]);
    // The slot is released before the check so that the present holder's shift, which may belong
    // to a pair partner, does not count against the newcomer.
    const std::size_t old = release(slot);
    if (!check_assignment_allowed(st_, plan_, slot, k)) {
      // A refused move puts the old holder back before the tracker has been told anything, so no
      // rollback is needed.
      assign(slot, old);
      return;
    }
    assign(slot, k);
    note_changes({k, old}, {d});
    trial(current, stall, [&] {
      release(slot);
      assign(slot, old);
    });
  }

  void move_swap(std::int64_t& current, std::uint64_t& stall) {
    const std::int32_t n = held_->count();
    if (n < 2) return;
    const std::size_t a = held_->kth(static_cast<std::int32_t>(next_random(rng_) % static_cast<std::uint64_t>(n)));
    const std::size_t b = held_->kth(static_cast<std::int32_t>(next_random(rng_) % static_cast<std::uint64_t>(n)));
    // The two slots must differ and lie on different days. One holder on both is ruled out by the
    // works check below, since that person works both days.
    if (a == b) return;
    const std::uint32_t da = st_.slots[a].day, db = st_.slots[b].day;
    if (da == db) return;
    const auto ha = static_cast<std::size_t>(st_.slot_staff[a]);
    const auto hb = static_cast<std::size_t>(st_.slot_staff[b]);
    // Each holder must be a listed candidate for the other's slot and free on its day.
    if (!st_.candidate_mask[a][hb] || !st_.candidate_mask[b][ha]) return;
    if (works(hb, da) || works(ha, db)) return;
    // Both slots are emptied first, so neither holder's old shift counts against the other's new
    // one.
    release(a);
    release(b);
    // Releases whichever slots have been filled so far and puts both original holders back; it
    // serves both a refused check and a rejected trial.
    auto restore = [&] {
      if (st_.slot_staff[a] != kNone) release(a);
      if (st_.slot_staff[b] != kNone) release(b);
      assign(a, ha);
      assign(b, hb);
    };
    if (!check_assignment_allowed(st_, plan_, a, hb)) {
      restore();
      return;
    }
    assign(a, hb);
    if (!check_assignment_allowed(st_, plan_, b, ha)) {
      restore();
      return;
    }
    assign(b, ha);
    note_changes({ha, hb}, {da, db});
    trial(current, stall, restore);
  }

  void move_level(std::int64_t& current, std::uint64_t& stall, std::vector<std::int32_t>& list) {
    const std::size_t n_staff = plan_.staff.size();
    if (n_staff < 2) return;
    std::size_t over = 0, under = 0;
    std::int64_t over_dev = 0, under_dev = 0;
    for (std::size_t k = 0; k < n_staff; ++k) {
      const std::int64_t dev = days_worked_[k] - target(k);
      // Finds the person furthest over target and the one furthest under; the first in staff order
      // wins ties.
      if (k == 0 || dev > over_dev) {
        over = k;
        over_dev = dev;
      }
      if (k == 0 || dev < under_dev) {
        under = k;
        under_dev = dev;
      }
    }
    // A gap under 2 would only swap their places. With +3 and -1, moving a day gives +2 and 0;
    // with +1 and 0 it would give 0 and +1.
    if (over == under || over_dev - under_dev < 2) return;
    list.clear();
    // The over person's slots, in slot order.
    for (std::size_t s = 0; s < st_.slots.size(); ++s) {
      if (st_.slot_staff[s] != static_cast<std::int32_t>(over)) continue;
      // Only the over person's slots where the under person is a candidate and free that day
      // qualify.
      if (!st_.candidate_mask[s][under] || works(under, st_.slots[s].day)) continue;
      list.push_back(static_cast<std::int32_t>(s));
    }
    if (list.empty()) return;
    const auto slot = static_cast<std::size_t>(list[next_random(rng_) % list.size()]);
    const std::uint32_t d = st_.slots[slot].day;
    release(slot);
    // Mirrors move_reassign: release, test, and put the slot back without telling the tracker when
    // refused.
    if (!check_assignment_allowed(st_, plan_, slot, under)) {
      assign(slot, over);
      return;
    }
    assign(slot, under);
    note_changes({over, under}, {d});
    trial(current, stall, [&] {
      release(slot);
      assign(slot, over);
    });
  }

  // The plan must outlive the planner; in run_heuristic it may be the capped copy held there.
  const model::PlanInput& plan_;
  Clock::time_point start_;
  std::uint64_t rng_;
  ConflictChecker checker_;
  HeuristicState st_;
  // Slot indices per day, in slot order.
  std::vector<std::vector<std::int32_t>> slots_by_day_;
  // Days and weekend days held per person, kept by assign and release.
  std::vector<std::int64_t> days_worked_;
  std::vector<std::int64_t> weekend_worked_;
  // Every slot is in exactly one of free_ and held_.
  std::unique_ptr<RankSet> free_;
  std::unique_ptr<RankSet> held_;
  // Built only when search starts.
  std::unique_ptr<CostTracker> cost_;
  std::int64_t final_cost_ = 0;
  std::uint64_t best_ms_ = 0;
};

}  // namespace

PlanResult run_heuristic(const model::PlanInput& given, const std::vector<Placement>& hints, std::uint64_t budget_ms,
                         std::uint64_t stall_limit, std::uint64_t seed) {
  // Every person a cell asks for is a slot: a count beyond what a save allows is taken as the most.
  std::optional<model::PlanInput> held;
  const model::PlanInput& plan = model::within_headcount_limits(given, held);
  // A month with time-range needs goes to the timeline planner, which receives no stall limit.
  if (month_has_time_needs(plan)) return run_timeline(plan, hints, budget_ms, seed);
  // The clock starts after that choice, so the elapsed and best times cover this planner's own
  // work.
  const Clock::time_point start = Clock::now();
  Planner planner(plan, seed, start);
  // The passes run in this order: hints, then fixed days, then the greedy fill, each taking only
  // slots still free.
  planner.build();
  planner.place_hints(hints);
  planner.place_fixed_days();
  planner.greedy();
  PlanResult result;
  result.iterations = planner.search(budget_ms, stall_limit);
  result.rows = planner.rows();
  result.cost = planner.final_cost();
  result.best_ms = planner.best_ms();
  result.attempts = 1;
  result.elapsed_ms = elapsed_ms(start);
  return result;
}

}  // namespace harvo::engine
