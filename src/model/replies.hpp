/*
 * Declares the records that store commands fill in for their replies, with one JSON write overload
 * for each. WorkReport bundles the per-day work rows with a CostSummary, which holds per-staff
 * CostRows and a month total. MakeShiftResult carries the findings from before and after making a
 * month, together with the fill counts and the elapsed time.
 */
#pragma once

// Records made only for the replies of store commands: the month's work and cost report, the
// result of making a month, the carry-over preview, replacement candidates and a role's uses.
// Written, never read back.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/write.hpp"
#include "model/finding.hpp"

namespace harvo::model {

// One staff member on one day. startMin and endMin are optional, while the minute totals default
// to zero.
struct WorkDayRow {
  std::int64_t staffId = 0;
  std::string date;
  std::uint64_t day = 0;  // day of month − 1
  // worked starts as true, so a rest-day row must clear it explicitly.
  bool worked = true;
  std::optional<std::int64_t> startMin;
  std::optional<std::int64_t> endMin;
  std::int64_t breakMin = 0;
  std::int64_t workMin = 0;
  std::int64_t nightMin = 0;
  bool isActual = false;
  bool operator==(const WorkDayRow&) const = default;
};

// Minutes and money amounts alike are whole int64 numbers; no field holds fractions.
struct CostRow {
  std::int64_t staffId = 0;
  std::int64_t days = 0;
  std::int64_t workMin = 0;
  std::int64_t nightMin = 0;
  std::int64_t overtimeMin = 0;
  std::int64_t overtimeOverMin = 0;
  std::int64_t holidayMin = 0;
  std::int64_t base = 0;
  std::int64_t nightExtra = 0;
  std::int64_t overtimeExtra = 0;
  std::int64_t overtimeOverExtra = 0;
  std::int64_t holidayExtra = 0;
  std::int64_t monthly = 0;
  std::int64_t commute = 0;
  std::int64_t allowance = 0;
  std::int64_t total = 0;
  bool operator==(const CostRow&) const = default;
};

struct CostSummary {
  std::string basis;  // the request's basis text, echoed
  std::vector<CostRow> staff;
  std::int64_t total = 0;
  // Names are kept as plain strings.
  std::vector<std::string> ratesUnset;
  std::int64_t actualDays = 0;
  bool operator==(const CostSummary&) const = default;
};

struct WorkReport {
  std::vector<WorkDayRow> records;
  CostSummary cost;
  bool operator==(const WorkReport&) const = default;
};

struct MakeShiftResult {
  std::vector<Finding> before;
  std::vector<Finding> after;
  std::int64_t filled = 0;
  std::int64_t total = 0;
  std::uint64_t elapsedMs = 0;
  bool operator==(const MakeShiftResult&) const = default;
};

// fromYear and fromMonth use the same types as a Date's year and month.
struct CarryPreview {
  std::int32_t fromYear = 0;
  std::uint32_t fromMonth = 0;
  std::int64_t lastCount = 0;
  std::int64_t draftCount = 0;
  bool operator==(const CarryPreview&) const = default;
};

// available, canRole and timeOk start false, so the filler must set each one it has checked.
struct ReplacementCandidate {
  std::int64_t staffId = 0;
  bool available = false;
  bool canRole = false;
  bool timeOk = false;
  std::string now;  // "none", "rest" or "working"
  std::optional<std::int64_t> nowPatternId;
  std::optional<std::string> wish;
  std::int64_t runIfPlaced = 0;
  // Starts at 6 when the filler does not set it.
  std::int64_t maxConsecutive = 6;
  bool operator==(const ReplacementCandidate&) const = default;
};

struct RoleUsage {
  std::int64_t staff = 0;
  std::int64_t needs = 0;
  std::int64_t dayNeeds = 0;
  std::int64_t coverage = 0;
  bool operator==(const RoleUsage&) const = default;
};

// One overload per record, so callers pick the form by argument type.
void write(json::Writer& w, const WorkDayRow& r);
void write(json::Writer& w, const CostRow& r);
void write(json::Writer& w, const CostSummary& r);
void write(json::Writer& w, const WorkReport& r);
void write(json::Writer& w, const MakeShiftResult& r);
void write(json::Writer& w, const CarryPreview& r);
void write(json::Writer& w, const ReplacementCandidate& r);
void write(json::Writer& w, const RoleUsage& r);

}  // namespace harvo::model
