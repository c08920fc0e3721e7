#pragma once

// Operations that show or change money across stores must be given the PIN of every member store
// whose costs are locked.

#include <string>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::company {

// `payload`'s key "pins" maps store ids (decimal text) to PIN texts; anything missing or not a
// text counts as an empty PIN. Names the first locked store whose PIN does not match. Reads only.
Outcome<void> check_cost_pins(const Company& company, const json::Value& payload);

}  // namespace harvo::company
