#pragma once

// Where a duty lies in time and what the company's settings say about one: absolute minutes, the
// rest a duty asks for after it, travel between stores, a month's text prefix, shift classes and
// person profiles. Shared by the checks, the shortfall measure, the generator and the diagnosis.

#include <cstdint>
#include <string>
#include <string_view>

#include "company/commands/operation.hpp"
#include "company/records.hpp"

namespace harvo::company {

inline constexpr std::int64_t kMinutesPerDay = 1440;

// Days since 1970-01-01 of a date text; a text that does not read counts as day 0.
std::int64_t date_epoch_day(std::string_view date);

// The half-open span of absolute minutes a duty occupies, and until when it keeps its person free.
struct DutySpan {
  std::int64_t epoch = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t restUntil = 0;
};
DutySpan duty_span(const Duty& d);

inline bool spans_overlap(const DutySpan& a, const DutySpan& b) { return a.start < b.end && b.start < a.end; }

inline std::int64_t work_minutes(const Duty& d) { return d.toMin - d.fromMin - d.breakMin; }

// Minutes to get from one store to the other: 0 within one store.
std::int64_t travel_minutes(const Company& company, std::int64_t store_a, std::int64_t store_b);

inline bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The kind of the first shift class of a store's pattern, or null.
const ShiftClass* first_shift_class(const PlanningPolicy& policy, std::int64_t store_id, std::int64_t pattern_id);

// A duty on a pattern whose first class in its store is "late".
bool is_late_duty(const PlanningPolicy& policy, const Duty& d);

// The first profile of a person, or null.
const PersonProfile* profile_of(const PlanningPolicy& policy, std::int64_t person_id);

}  // namespace harvo::company
