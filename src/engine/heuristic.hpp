#pragma once

// The month planner for needs given as role × shift-pattern cells. Every needed person of every
// cell is one slot; a constructive pass (hints, fixed days, then the hardest slots first) fills
// them and a randomised local search improves the filling until the time budget is spent or no
// improvement has come for `stall_limit` steps. A month with any time-range need goes to the
// time-of-day planner instead.
//
// With a fixed seed the result depends only on the plan and on how many search steps fit into the
// budget; a budget that is never reached makes it depend on the plan and the seed alone.

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/plan_result.hpp"
#include "model/plan_input.hpp"

namespace harvo::engine {

class ConflictChecker;

struct Slot {
  std::uint32_t day = 0;
  model::Id roleId = 0;
  model::Id patternId = 0;
};

inline constexpr std::int32_t kNone = -1;

// The working state of one planner call. Staff are referred to by their position in the plan's
// staff list, days by day index.
struct HeuristicState {
  std::vector<Slot> slots;
  std::vector<std::vector<std::int32_t>> candidates;  // per slot, staff positions in staff order
  std::vector<double> pattern_hours;                  // per plan pattern, paid hours
  std::vector<std::int32_t> slot_staff;               // per slot: holder or kNone
  std::vector<std::vector<std::int32_t>> staff_days;  // [staff][day]: slot worked or kNone
  std::vector<std::vector<std::optional<model::Id>>> hint_days;  // [staff][day]: hinted pattern
  std::vector<std::pair<std::int64_t, std::int64_t>> adjacent;   // [staff]: (before, after)
  std::int64_t target_days = 1;
  // Lookups the planner keeps beside the state.
  std::vector<std::vector<bool>> candidate_mask;      // [slot][staff]: listed in candidates
  std::vector<std::vector<std::int32_t>> pair_partners;  // [staff]: staff kept apart from them
  const ConflictChecker* checker = nullptr;           // the plan indexed for the hard rules
};

// Whether the person may take that kind of slot at all, ignoring every other placement.
// `checker`, when given, is the plan's indexed hard-rule checker (same answers, faster).
bool is_slot_candidate(const model::PlanInput& plan, const Slot& slot, const model::ShiftPattern* pattern,
                       std::size_t staff, const ConflictChecker* checker = nullptr);

// The person's shift for the slot passes the hard rules against every slot currently held.
bool check_assignment_allowed(const HeuristicState& state, const model::PlanInput& plan, std::size_t slot,
                              std::size_t staff);

void assign_slot(HeuristicState& state, std::size_t slot, std::size_t staff);
void unassign_slot(HeuristicState& state, std::size_t slot);

// Fills the month. Hints carry staffId, day and patternId; their roleId is not read.
PlanResult run_heuristic(const model::PlanInput& plan, const std::vector<Placement>& hints, std::uint64_t budget_ms,
                         std::uint64_t stall_limit, std::uint64_t seed);

// True when some day of the month has time-range needs (a date entry, or a weekday entry that is
// set, even to an empty list): such a month is planned by the time-of-day planner.
bool month_has_time_needs(const model::PlanInput& plan);

}  // namespace harvo::engine
