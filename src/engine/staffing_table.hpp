#pragma once

// The staffing table of one day: the people needed against the people at work, per time slot and
// role on a day with time-range needs, per shift pattern and role on a day without. A pure
// computation over the month's plan input and a list of assignments; it reads no database.
//
// The time-of-day planner rebuilds a day's table for every candidate it weighs, so the work is
// done by `StaffingTable`, which indexes the plan once and then fills a caller's `DayStaffing`
// reusing its buffers. `build_staffing_table` is the one-off form of the same computation.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "json/write.hpp"
#include "model/id_index.hpp"
#include "model/plan_input.hpp"
#include "model/store_records.hpp"
#include "model/time_range.hpp"

namespace harvo::engine {

struct RoleStaffing {
  std::int64_t roleId = 0;
  std::int64_t need = 0;
  std::int64_t have = 0;
  std::vector<std::int64_t> staffIds;  // in seat order
  bool operator==(const RoleStaffing&) const = default;
};

// One time slot (patternId null) or one shift pattern of the day.
struct TimeStaffing {
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  std::optional<std::int64_t> patternId;
  std::int64_t need = 0;
  std::int64_t have = 0;
  std::int64_t missing = 0;
  std::vector<RoleStaffing> roles;
  bool operator==(const TimeStaffing&) const = default;
};

struct DayStaffing {
  std::uint32_t day = 0;
  std::string date;
  bool timed = false;  // the day has a time-need list, open or not
  std::int64_t need = 0;
  std::int64_t assigned = 0;  // the day's rows that are not rests, whoever works them
  std::int64_t missing = 0;
  std::vector<TimeStaffing> rows;
  std::optional<std::vector<model::TimeRange>> openingHours;
  std::optional<std::string> profileName;
  bool operator==(const DayStaffing&) const = default;
};

void write(json::Writer& w, const RoleStaffing& r);
void write(json::Writer& w, const TimeStaffing& r);
void write(json::Writer& w, const DayStaffing& r);

// Half-open minutes [start, end) counted from the midnight of the day being tabled.
struct WorkInterval {
  std::int64_t start = 0;
  std::int64_t end = 0;
  bool operator==(const WorkInterval&) const = default;
};

// One assignment's work on the tabled day: one interval, or two around the break.
struct AssignmentWork {
  std::int64_t staffId = 0;
  std::size_t count = 0;
  std::array<WorkInterval, 2> intervals{};
  std::span<const WorkInterval> list() const { return {intervals.data(), count}; }
};

// The work of an assignment dated on the tabled day or the day before (shifted by -1440), for an
// active staff member with a working window; nothing otherwise.
std::optional<AssignmentWork> work_intervals_of_assignment(const model::PlanInput& plan, const model::Assignment& a,
                                                           std::size_t day);

struct SeatPerson {
  const model::Staff* staff = nullptr;
  const model::Assignment* assignment = nullptr;
};

struct PatternSeat {
  std::int64_t roleId = 0;
  std::int64_t patternId = 0;
};

// Seats people in pattern seats by augmenting paths, people and seats in order: for each seat,
// the index of the person seated there, or none. A person fits a seat of a role they hold when
// they work that pattern, or a custom shift that covers the pattern's times.
std::vector<std::optional<std::size_t>> match_staff_to_roles(const model::PlanInput& plan,
                                                            std::span<const SeatPerson> people,
                                                            std::span<const PatternSeat> seats);

// The table of one day. `day` must be a valid index into plan.days.
DayStaffing build_staffing_table(const model::PlanInput& plan, std::span<const model::Assignment> rows,
                                 std::size_t day);

// The tables of the days first .. end-1, in order; empty when first is not below end.
std::vector<DayStaffing> collect_day_staffing(const model::PlanInput& plan, std::span<const model::Assignment> rows,
                                              std::size_t first, std::size_t end);

// The plan indexed once for many tables. The plan must outlive it and stay unchanged.
class StaffingTable {
 public:
  explicit StaffingTable(const model::PlanInput& plan);

  // Fills `out` with the day's table, reusing the buffers `out` already holds.
  void build(std::span<const model::Assignment> rows, std::size_t day, DayStaffing& out);

  const model::PlanInput& plan() const { return *plan_; }

 private:
  struct Interval {
    std::int64_t staffId;
    std::uint32_t staffPos;
    std::int64_t start;
    std::int64_t end;
  };
  struct Seat {
    bool hasRole;
    std::int64_t roleId;
    std::int64_t patternId;  // pattern seats only
  };
  struct DayInfo {
    std::int64_t epoch;
    std::string prevDate;
    std::string nextDate;
    const std::vector<model::TimeNeed>* timeNeeds;  // null: the day has no time-need list
    const model::DayRanges* openingHours;           // null: no entry for the weekday
    const std::optional<std::string>* profileName;  // null: the date has no entry
    std::uint32_t needFirst, needEnd;               // range in needOrder_
    std::uint32_t adjFirst, adjEnd;                 // range in adjWork_
  };

  std::optional<std::uint32_t> staff_pos(std::int64_t id) const;
  std::optional<std::uint32_t> pattern_pos(std::int64_t id) const;
  bool holds_role(std::uint32_t staffPos, std::int64_t roleId) const;
  // d of the row relative to the tabled day: 0, -1, or anything else meaning "not used".
  int day_offset(const model::Assignment& a, std::size_t day) const;
  // Appends the row's intervals (offset d) to `out`; false when it gives none.
  void add_work(const model::Assignment& a, int d, std::vector<Interval>& out) const;
  bool try_seat(std::size_t person, std::uint32_t staffPos, const model::Assignment* a);
  void time_rows(std::span<const model::Assignment> rows, std::size_t day, DayStaffing& out);
  void pattern_rows(std::span<const model::Assignment> rows, const DayInfo& info, std::size_t day, DayStaffing& out);
  TimeStaffing& next_row(DayStaffing& out);

  const model::PlanInput* plan_;
  model::IdIndex<std::uint32_t> staffById_;
  model::IdIndex<std::uint32_t> patternById_;
  std::vector<std::optional<std::int64_t>> breakStart_;  // per pattern position
  std::vector<DayInfo> days_;
  std::vector<std::uint32_t> needOrder_;  // plan.needs positions grouped by day
  std::vector<Interval> adjWork_;         // neighbouring-month work, grouped by the day it reaches

  // Buffers reused between calls.
  std::size_t rowCount_ = 0;
  std::vector<TimeStaffing> spareRows_;
  std::vector<Interval> work_;
  std::vector<std::int64_t> bounds_;
  std::vector<std::uint32_t> present_;  // indexes into work_ of the present members' first interval
  std::vector<Seat> seats_;
  std::vector<std::int64_t> seatOwner_;  // person index, -1 free
  std::vector<std::uint32_t> seatSeen_;
  std::uint32_t seenStamp_ = 0;
  std::vector<std::uint32_t> personStaff_;
  std::vector<const model::Assignment*> personRow_;
};

}  // namespace harvo::engine
