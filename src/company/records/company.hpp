#pragma once

// The company document: every member store with its tables, the people, their duties, wishes and
// actual work, travel times, early patterns and the planning policy. It owns everything by value;
// records refer to one another by id only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/records/actual_day.hpp"
#include "company/records/branch.hpp"
#include "company/records/duty.hpp"
#include "company/records/person.hpp"
#include "company/records/planning_policy.hpp"
#include "company/records/travel.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::company {

// The form a freshly created document has; format 1 keeps actual work in the store tables.
struct Company {
  std::int64_t format = 1;
  std::int64_t revision = 0;
  std::int64_t nextId = 1;  // one counter for new persons and duties
  std::vector<Branch> stores;
  std::vector<Person> people;
  std::vector<SourceLink> sources;
  std::vector<Duty> duties;
  std::vector<DayWish> wishes;  // staffId holds the person id
  std::int64_t defaultTravelMinutes = 30;
  std::vector<Travel> travel;
  std::vector<EarlyPattern> earlyPatterns;
  PlanningPolicy planningPolicy;
  std::optional<std::vector<ActualDay>> actualDays;
  bool operator==(const Company&) const = default;
};

json::ReadResult read(const json::Value& v, Company& out);
void write(json::Writer& w, const Company& r);

// The stored text: compact, every key in declared order, actualDays null when there are none.
std::string write_company_json(const Company& company);
// Only whitespace may follow the record; nothing partial is returned. `bound`: a text from
// elsewhere (json/parse.hpp).
Outcome<Company> read_company_json(std::string_view text, const json::Bound* bound = nullptr);

}  // namespace harvo::company
