#pragma once

// The people of a company. A Person carries a whole store staff record whose id is the person id,
// plus what only the company knows; a SourceLink ties one staff row of a member store to its person.

#include <cstdint>
#include <optional>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/store_records.hpp"

namespace harvo::company {

struct Membership {
  std::int64_t storeId = 0;
  std::vector<std::int64_t> roleIds;
  bool operator==(const Membership&) const = default;
};

struct Person {
  model::Staff staff;  // staff.id is the person id
  std::int64_t homeStoreId = 0;
  std::vector<Membership> memberships;
  std::optional<std::int64_t> maxMonthMinutes;  // summed over all stores; none = no limit
  std::optional<std::int64_t> maxEarlyCount;
  bool conditionsConfirmed = false;
  bool operator==(const Person&) const = default;
};

struct SourceLink {
  std::int64_t storeId = 0;
  std::int64_t staffId = 0;  // row id in that store's staff table
  std::int64_t personId = 0;
  bool operator==(const SourceLink&) const = default;
};

// The person a member store's staff row is linked to, if any.
std::optional<std::int64_t> linked_person(const std::vector<SourceLink>& sources, std::int64_t storeId,
                                          std::int64_t staffId);

json::ReadResult read(const json::Value& v, Membership& out);
json::ReadResult read(const json::Value& v, Person& out);
json::ReadResult read(const json::Value& v, SourceLink& out);
void write(json::Writer& w, const Membership& r);
void write(json::Writer& w, const Person& r);
void write(json::Writer& w, const SourceLink& r);

}  // namespace harvo::company
