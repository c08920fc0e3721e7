#pragma once

// The hard rules two shifts must not break (one person's overlapping shifts, the rest a pattern
// asks for after it, two people of a staff pair working together) and whether one person may
// work a window of minutes on a day. Pure functions of the month's plan input and the shifts
// given; they never touch the database.
//
// The planners ask `can_place_shift` for every candidate, so `ConflictChecker` indexes the plan
// once (staff, patterns, rules, pairs, wishes and neighbouring-month shifts by person) and then
// answers without allocating. The free functions give the same answers without an index.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/finding.hpp"
#include "model/placement.hpp"
#include "model/id_index.hpp"
#include "model/plan_input.hpp"
#include "model/store_records.hpp"

namespace harvo::engine {

inline constexpr std::string_view kOverlappingShift = "overlapping_shift";
inline constexpr std::string_view kRestAfterShift = "rest_after_shift";
inline constexpr std::string_view kStaffPairConflict = "staff_pair_conflict";

// Minutes from the shift's own midnight; the end may pass 1440.
struct ShiftWindow {
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  bool operator==(const ShiftWindow&) const = default;
};

// A custom shift with both times, or a pattern shift of a known pattern; nothing else has a window
// (and so never conflicts).
std::optional<ShiftWindow> shift_window(const model::PlanInput& plan, const model::Assignment& shift);

// The placement as a pattern shift of its day's date. The day index must be valid.
model::Assignment candidate_shift(const model::PlanInput& plan, const model::Placement& p);

// The conflict code of two shifts, or none.
std::optional<std::string_view> pair_conflict(const model::PlanInput& plan, const model::Assignment& a,
                                              const model::Assignment& b);

// Whether the person may work [from, to) minutes counted from the midnight of day `day` (valid
// index): weekly hours or the simple time window, then the wishes of every day the window
// touches. With `ignore_own_must_rest` a must-rest wish of day `day` itself does not refuse.
bool staff_available_at(const model::PlanInput& plan, const model::PlanStaff& staff, std::size_t day,
                        std::int64_t from, std::int64_t to, bool ignore_own_must_rest);

// Whether the placement may join the placed ones: an active person on an available day, within
// their hours and time wish, one shift a day, and no conflict with placements within two days or
// with the neighbouring months' shifts.
bool can_place_shift(const model::PlanInput& plan, const model::Placement& p,
                     std::span<const model::Placement> placed);

// The blocking findings of a month's assignments: each pair of month shifts once, each month
// shift once with each neighbouring-month shift. Overlaps of shifts dated a day apart are left to
// the diagnosis of the previous day.
std::vector<model::Finding> collect_blocking_conflicts(const model::PlanInput& plan,
                                                       std::span<const model::Assignment> assignments);

// The plan indexed once for many checks. The plan must outlive it and stay unchanged.
class ConflictChecker {
 public:
  explicit ConflictChecker(const model::PlanInput& plan);

  // Same answer as the free can_place_shift.
  bool can_place(const model::Placement& p, std::span<const model::Placement> placed) const;
  // Same answer as the free staff_available_at for plan.staff[staff_pos].
  bool available_at(std::size_t staff_pos, std::size_t day, std::int64_t from, std::int64_t to,
                    bool ignore_own_must_rest) const;
  // The position of the staff member in plan.staff.
  std::optional<std::size_t> staff_position(std::int64_t staff_id) const;

  const model::PlanInput& plan() const { return *plan_; }

 public:
  // Internal records, public only so that the implementation's helpers can name them.
  enum class Rest : std::uint8_t { none, next_day, after_end };
  struct Wish {
    std::int64_t epoch;
    std::uint8_t kind;  // 0 other, 1 must_rest, 2 time
    std::optional<std::int64_t> fromMin;
    std::optional<std::int64_t> toMin;
  };
  struct Partner {
    std::int64_t staffId;
    bool sameDay;
  };
  struct Shift {
    std::int64_t staffId;
    std::int64_t epoch;
    std::int64_t start;  // absolute minutes
    std::int64_t end;
    std::int64_t localEnd;  // minutes from its own midnight
    Rest rest;
    std::string_view date;
  };

 private:
  std::optional<std::size_t> pattern_position(std::int64_t pattern_id) const;
  Rest rest_of(std::int64_t pattern_id) const;
  const Partner* partner(std::size_t staff_pos, std::int64_t other) const;
  bool conflicts(std::size_t a_pos, const Shift& a, const Shift& b) const;

  const model::PlanInput* plan_;
  model::IdIndex<std::uint32_t> staffById_;
  model::IdIndex<std::uint32_t> patternById_;
  model::IdIndex<Rest> restByPattern_;
  std::vector<std::int64_t> dayEpoch_;
  // Per staff position.
  std::vector<std::vector<std::optional<std::vector<model::TimeRange>>>> weekSorted_;
  std::vector<std::vector<Wish>> wishes_;
  std::vector<std::vector<Partner>> partners_;
  std::vector<std::vector<Shift>> adjacent_;  // the person's own and their partners' shifts
};

}  // namespace harvo::engine
