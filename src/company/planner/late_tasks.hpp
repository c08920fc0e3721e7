#pragma once

// Handing out the register closing and the cleaning among the late duties of each store and day
// after a generation run. A task a duty already carries (set by hand, kept on a locked duty) stays
// and counts as handed out; no duty ends with both tasks.

#include <cstdint>
#include <string>
#include <vector>

#include "company/records.hpp"

namespace harvo::company {

// `dates`: the month's date texts, ascending. Changes only lateTask of duties of those stores
// and dates, and only while the policy is on and asks for it.
void assign_late_tasks(Company& company, const std::vector<std::int64_t>& store_ids,
                       const std::vector<std::string>& dates);

}  // namespace harvo::company
