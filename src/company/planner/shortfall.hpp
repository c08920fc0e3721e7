#pragma once

// How many people a store still lacks on a day, and for how long: the single-store staffing table
// fed with the company's duties instead of the store's own assignments, plus the store's groups
// of roles that need a minimum of members at work.
//
// The generator measures every candidate, so `StoreMeter` indexes one store's duties by day and
// keeps one staffing table; the free functions build one for a single answer.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "engine/staffing_table.hpp"
#include "model/plan_input.hpp"

namespace harvo::company {

// The day's staffing with the company's duties: `assigned` counts the people with a duty dated on
// the day, and on an open day `missing` is at least the role groups' shortage.
engine::DayStaffing store_day_shortages(const Company& company, const model::PlanInput& plan, std::int64_t store_id,
                                    std::size_t day);

// People missing from the store's role groups on the day (never negative).
std::int64_t coverage_group_shortage(const std::vector<Duty>& duties, const model::PlanInput& plan,
                                     std::int64_t store_id, std::size_t day);

// Minutes of missing people: per time slot its length, per pattern row an hour.
std::int64_t shortage_minutes(const engine::DayStaffing& staffing);

// The shortfall of the selected stores over the month's days (every listed id must be in plans).
std::int64_t total_shortage(const std::vector<std::int64_t>& store_ids, std::size_t day_count,
                            const Company& company, const StorePlans& plans);

// One store's days measured again and again against the company's changing duties. The company
// and the plan must outlive it; after the company's duties change, tell it.
class StoreMeter {
 public:
  StoreMeter(const Company& company, const model::PlanInput& plan, std::int64_t store_id);
  StoreMeter(const StoreMeter&) = delete;
  StoreMeter& operator=(const StoreMeter&) = delete;

  // The day's staffing; the reference stays valid until the next call.
  const engine::DayStaffing& staffing(std::size_t day);
  std::int64_t coverage(std::size_t day);
  // Shortage minutes of the staffing plus an hour per missing group member.
  std::int64_t day_shortfall(std::size_t day);

  void duty_appended();
  void last_duty_removed();
  void reindex();

  const model::PlanInput& plan() const { return *plan_; }
  // Positions in the company's duties of this store's duties whose date reads as the epoch day,
  // ascending.
  const std::vector<std::uint32_t>& duties_dated(std::int64_t epoch) const { return dated(epoch); }
  std::int64_t day_epoch(std::size_t day) const { return dayEpoch_[day]; }

 private:
  using Shape = std::tuple<std::int64_t, std::int64_t, std::int64_t, std::int64_t>;
  struct ShapeHash {
    std::size_t operator()(const Shape& s) const;
  };
  void index(std::uint32_t pos);
  std::int64_t shape_id(const Duty& d);
  // Positions of the duties of this store dated on the day, ascending.
  const std::vector<std::uint32_t>& dated(std::int64_t epoch) const;
  void persons_on_duty(std::size_t day);

  const Company* company_;
  const model::PlanInput* plan_;
  std::int64_t storeId_;
  // The plan with one pattern per distinct duty shape, so a duty's break sits where the duty has it.
  model::PlanInput measured_;
  std::unique_ptr<engine::StaffingTable> table_;
  bool tableStale_ = true;
  std::unordered_map<Shape, std::int64_t, ShapeHash> shapes_;
  std::vector<std::int64_t> dayEpoch_;
  std::vector<bool> dayTimed_;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byEpoch_;
  std::vector<std::int64_t> dutyEpoch_;  // per company duty position, for this store's duties
  std::vector<std::uint32_t> none_;
  bool anyTimed_ = false;
  // Scratch.
  std::vector<model::Assignment> rows_;
  std::vector<std::int64_t> persons_;
  engine::DayStaffing out_;
};

}  // namespace harvo::company
