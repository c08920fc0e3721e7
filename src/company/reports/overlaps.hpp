#pragma once

// Two blocks of one person that run at the same time, in any stores and on any dates (a night block
// reaches into the next day's morning). Each such pair is named in one warning.

#include <cstdint>
#include <string>
#include <vector>

#include "company/records.hpp"
#include "company/reports/work_entries.hpp"

namespace harvo::company {

struct OverlapWarning {
  std::vector<std::string> dates;  // the earlier block's date, then the other's
  std::int64_t personId = 0;
  std::string message;
  bool operator==(const OverlapWarning&) const = default;
};

// Person by person (ascending id); inside one person by the first block of the pair, then the
// second, blocks taken by start, end, date and store. Touching blocks do not overlap.
std::vector<OverlapWarning> overlap_warnings(const std::vector<Person>& people, const WorkEntryMap& entries);

}  // namespace harvo::company
