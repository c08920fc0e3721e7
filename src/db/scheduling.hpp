#pragma once

// Storage of the scheduling rules document (one row of `scheduling_rules`) and the checks that
// need the store's roles, staff and patterns. A check answers nothing or the one Japanese
// sentence of the first fault, in a fixed order; nothing is written when a check fails.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/connection.hpp"
#include "expected.hpp"
#include "json/parse.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"
#include "model/time_checks.hpp"

namespace harvo::db {

using model::Check;

// The stored document, or the empty one when none was saved. A stored text that no longer reads
// is a database error of the conversion sort. `bound`: a store made from a file from elsewhere
// (json/parse.hpp).
Result<model::SchedulingRules> load_scheduling_rules(Connection& conn, const json::Bound* bound = nullptr);
// The checks a document must pass to be saved, in their fixed order, against the store's roles,
// staff (retired too) and patterns.
Check check_scheduling_rules(const model::SchedulingRules& rules, const std::vector<model::Role>& roles,
                             const std::vector<model::Staff>& staff, const std::vector<model::ShiftPattern>& patterns);
// Validates against the store's roles, staff and patterns, then replaces the stored document.
// A database failure answers its own text.
Check save_scheduling_rules_body(Connection& conn, const model::SchedulingRules& rules);
// Replaces the stored text unchecked; 0 when no document is stored (none is created).
Result<std::int64_t> update_scheduling_rules_body(Connection& conn, std::string_view body);

// For a changed pattern: a fixed break start of its pattern rule must still fit.
Check check_pattern_break_fit(Connection& conn, const model::PatternInput& pattern);
// A pattern named by a pattern rule may not be deleted.
Check check_pattern_rules_before_delete(Connection& conn, std::int64_t pattern_id);

}  // namespace harvo::db
