#pragma once

// Storage of the scheduling rules document (one row of `scheduling_rules`) and the checks that
// stand between the page and a stored document. A check answers nothing or the one Japanese
// sentence of the first fault, in a fixed order; nothing is written when a check fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "expected.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"

namespace harvo::db {

using Check = Expected<void, std::string>;

// The stored document, or the empty one when none was saved. A stored text that no longer reads
// is a database error of the conversion sort.
Result<model::SchedulingRules> load_scheduling_rules(Connection& conn);
// Validates against the store's roles, staff and patterns, then replaces the stored document.
// A database failure answers its own text.
Check save_scheduling_rules_body(Connection& conn, const model::SchedulingRules& rules);
// Replaces the stored text unchecked; 0 when no document is stored (none is created).
Result<std::int64_t> update_scheduling_rules_body(Connection& conn, std::string_view body);

// A real date written exactly YYYY-MM-DD with a year from 1900 to 2200.
bool is_valid_date_text(std::string_view text);
Check validate_time_ranges(const std::vector<model::TimeRange>& ranges);
// A week of ranges: 0 or 7 entries, each present entry valid.
Check validate_weekday_needs(const model::WeekOfRanges& week);
Check validate_time_needs(const std::vector<model::TimeNeed>& needs, const std::vector<model::Role>& roles);

// For a changed pattern: a fixed break start of its pattern rule must still fit.
Check check_pattern_break_fit(Connection& conn, const model::PatternInput& pattern);
// A pattern named by a pattern rule may not be deleted.
Check check_pattern_rules_before_delete(Connection& conn, std::int64_t pattern_id);

}  // namespace harvo::db
