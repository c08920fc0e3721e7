#pragma once

// The head office's extra planning conditions across all stores: a master switch, two limits,
// three preferences, the early/late class of store patterns and one profile per person.

#include <cstdint>
#include <string>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"

namespace harvo::company {

struct ShiftClass {
  std::int64_t storeId = 0;
  std::int64_t patternId = 0;
  std::string kind;  // "early" or "late"
  bool operator==(const ShiftClass&) const = default;
};

// A person without a profile behaves as this default one.
struct PersonProfile {
  std::int64_t personId = 0;
  std::string grade = "unspecified";  // "senior", "middle", "junior" or "unspecified"
  bool canClean = false;
  bool canClose = false;
  std::string jinjerId;  // empty = not set
  bool operator==(const PersonProfile&) const = default;
};

struct PlanningPolicy {
  bool enabled = false;
  std::uint8_t restDaysPerBlock = 0;  // 0 = no limit
  std::uint8_t maxConsecutive = 0;    // 0 = only the person's own limit
  bool balanceShifts = false;
  bool mixGrades = false;
  bool assignLateTasks = false;
  std::vector<ShiftClass> shiftClasses;
  std::vector<PersonProfile> people;
  bool operator==(const PlanningPolicy&) const = default;
};

json::ReadResult read(const json::Value& v, ShiftClass& out);
json::ReadResult read(const json::Value& v, PersonProfile& out);
json::ReadResult read(const json::Value& v, PlanningPolicy& out);
void write(json::Writer& w, const ShiftClass& r);
void write(json::Writer& w, const PersonProfile& r);
void write(json::Writer& w, const PlanningPolicy& r);

}  // namespace harvo::company
