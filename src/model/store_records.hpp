#pragma once

// The store's records as they travel between the page and the core: the store row, roles, staff
// members, day wishes, month assignments, actual work, shift patterns, need cells and coverage
// groups. Every reader takes the object form or the array form (fields by position in the order
// declared here); every writer gives the compact object form with the keys in that order. The
// readers check value kinds only: limits and allowed words belong to the commands and the
// database layer.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/time_range.hpp"

namespace harvo::model {

using Id = std::int64_t;
using OptInt = std::optional<std::int64_t>;

struct Store {
  std::string name;
  std::int64_t openWeekdays = 0;  // bit n = weekday n
  OptInt openFrom;
  OptInt openTo;
  bool costLocked = false;
  std::int64_t setupStep = 0;
  bool hasPin = false;
  bool operator==(const Store&) const = default;
};

struct Role {
  Id id = 0;
  std::string name;
  std::int64_t sortOrder = 0;
  bool active = true;
  bool operator==(const Role&) const = default;
};

// A staff member as the page sends it to be saved; `id` null is a new person.
struct StaffInput {
  std::optional<Id> id;
  std::string name;
  std::string employment;
  std::string status;
  std::optional<std::string> startedOn;
  std::optional<std::string> birthday;
  std::int64_t availableWeekdays = 0;
  std::optional<WeekOfRanges> weeklyHours;
  OptInt availableFrom;
  OptInt availableTo;
  std::int64_t fixedWeekdays = 0;
  OptInt desiredDays;
  OptInt desiredHours;
  OptInt maxConsecutive;
  OptInt hourlyWage;
  OptInt monthlyWage;
  OptInt commuteFee;
  OptInt allowance;
  std::vector<Id> roleIds;
  bool operator==(const StaffInput&) const = default;
};

// A staff member as the core sends it: always an id, and its position in staff lists.
struct Staff {
  Id id = 0;
  std::string name;
  std::string employment;
  std::string status;
  std::optional<std::string> startedOn;
  std::optional<std::string> birthday;
  std::int64_t availableWeekdays = 0;
  std::optional<WeekOfRanges> weeklyHours;
  OptInt availableFrom;
  OptInt availableTo;
  std::int64_t fixedWeekdays = 0;
  OptInt desiredDays;
  OptInt desiredHours;
  OptInt maxConsecutive;
  OptInt hourlyWage;
  OptInt monthlyWage;
  OptInt commuteFee;
  OptInt allowance;
  std::int64_t sortOrder = 0;
  std::vector<Id> roleIds;
  bool operator==(const Staff&) const = default;
};

struct DayWish {
  Id staffId = 0;
  std::string date;
  std::string kind;  // "must_rest", "prefer_rest" or "time"
  OptInt fromMin;
  OptInt toMin;
  bool operator==(const DayWish&) const = default;
};

struct Assignment {
  Id staffId = 0;
  std::string date;
  std::string kind;  // "pattern", "custom" or "rest"
  std::optional<Id> patternId;
  OptInt fromMin;
  OptInt toMin;  // may pass 1440 for a shift that ends after midnight
  OptInt breakMin;
  bool overMustRest = false;
  bool operator==(const Assignment&) const = default;
};

struct ActualWork {
  Id staffId = 0;
  std::string date;
  bool worked = false;
  OptInt startMin;
  OptInt endMin;
  OptInt breakMin;
  std::string note;
  bool operator==(const ActualWork&) const = default;
};

struct PatternInput {
  std::optional<Id> id;
  std::string name;
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  std::int64_t breakMin = 0;
  bool operator==(const PatternInput&) const = default;
};

struct ShiftPattern {
  Id id = 0;
  std::string name;
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  std::int64_t breakMin = 0;
  std::int64_t sortOrder = 0;
  bool operator==(const ShiftPattern&) const = default;
};

struct NeedCell {
  Id roleId = 0;
  Id patternId = 0;
  std::int64_t count = 0;
  bool operator==(const NeedCell&) const = default;
};

// The most people one need cell asks for: a larger count is saved as this one.
inline constexpr std::int64_t kMostNeedCount = 99;

// Roles of which at least `normal` / `busy` / `quiet` people must work on a day of that kind.
struct CoverageGroupInput {
  std::optional<Id> id;
  std::string name;
  std::vector<Id> roleIds;
  std::int64_t normal = 0;
  std::int64_t busy = 0;
  std::int64_t quiet = 0;
  bool operator==(const CoverageGroupInput&) const = default;
};

struct CoverageGroup {
  Id id = 0;
  std::string name;
  std::int64_t sortOrder = 0;
  std::vector<Id> roleIds;
  std::int64_t normal = 0;
  std::int64_t busy = 0;
  std::int64_t quiet = 0;
  bool operator==(const CoverageGroup&) const = default;
};

json::ReadResult read(const json::Value& v, Store& out);
json::ReadResult read(const json::Value& v, StaffInput& out);
json::ReadResult read(const json::Value& v, Staff& out);
json::ReadResult read(const json::Value& v, DayWish& out);
json::ReadResult read(const json::Value& v, Assignment& out);
json::ReadResult read(const json::Value& v, ActualWork& out);
json::ReadResult read(const json::Value& v, PatternInput& out);
json::ReadResult read(const json::Value& v, NeedCell& out);
json::ReadResult read(const json::Value& v, CoverageGroupInput& out);

void write(json::Writer& w, const Store& r);
void write(json::Writer& w, const Role& r);
void write(json::Writer& w, const Staff& r);
void write(json::Writer& w, const DayWish& r);
void write(json::Writer& w, const Assignment& r);
void write(json::Writer& w, const ActualWork& r);
void write(json::Writer& w, const ShiftPattern& r);
void write(json::Writer& w, const NeedCell& r);
void write(json::Writer& w, const CoverageGroup& r);

}  // namespace harvo::model
