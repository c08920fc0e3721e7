#pragma once

// The scheduling rules document of a store: opening hours and time-range needs per weekday, named
// need profiles, the needs of single dates, staff pairs to keep apart, and extra settings of
// shift patterns. Always handled whole; the readers check form and value kinds only (the limits
// are checked when the document is saved).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.hpp"
#include "json/parse.hpp"
#include "json/read.hpp"
#include "json/value.hpp"
#include "json/write.hpp"
#include "model/time_range.hpp"

namespace harvo::model {

struct RoleNeed {
  std::int64_t roleId = 0;
  std::int64_t count = 0;
  bool operator==(const RoleNeed&) const = default;
};

// At least `total` people at work throughout the range; `roles` is the part of it that must hold
// each role (one person counts once).
struct TimeNeed {
  std::int64_t startMin = 0;
  std::int64_t endMin = 0;
  std::int64_t total = 0;
  std::vector<RoleNeed> roles;
  bool operator==(const TimeNeed&) const = default;
};

struct NeedProfile {
  std::string id;  // a text, unique in the document
  std::string name;
  bool archived = false;
  std::vector<TimeNeed> needs;
  bool operator==(const NeedProfile&) const = default;
};

// The needs of one date: a copy, so later edits of the profile it came from leave it unchanged.
struct DateNeeds {
  std::string date;
  std::optional<std::string> profileId;
  std::optional<std::string> profileName;
  std::vector<TimeNeed> needs;
  bool operator==(const DateNeeds&) const = default;
};

struct StaffPair {
  std::int64_t staffA = 0;
  std::int64_t staffB = 0;
  bool sameDay = false;  // true: never the same day; false: never overlapping times
  bool operator==(const StaffPair&) const = default;
};

struct PatternRule {
  std::int64_t patternId = 0;
  std::optional<std::int64_t> breakStartMin;  // null: the break is placed automatically
  std::string restAfter;                      // "none", "next_day" or "after_end"
  bool operator==(const PatternRule&) const = default;
};

using WeekOfNeeds = std::vector<std::optional<std::vector<TimeNeed>>>;

struct SchedulingRules {
  WeekOfRanges openingHours;
  WeekOfNeeds weekdayNeeds;
  std::vector<NeedProfile> profiles;
  std::vector<DateNeeds> dateNeeds;
  std::vector<StaffPair> pairs;
  std::vector<PatternRule> patternRules;
  bool operator==(const SchedulingRules&) const = default;
};

json::ReadResult read(const json::Value& v, RoleNeed& out);
json::ReadResult read(const json::Value& v, TimeNeed& out);
json::ReadResult read(const json::Value& v, NeedProfile& out);
json::ReadResult read(const json::Value& v, DateNeeds& out);
json::ReadResult read(const json::Value& v, StaffPair& out);
json::ReadResult read(const json::Value& v, PatternRule& out);
json::ReadResult read(const json::Value& v, SchedulingRules& out);

void write(json::Writer& w, const RoleNeed& r);
void write(json::Writer& w, const TimeNeed& r);
void write(json::Writer& w, const NeedProfile& r);
void write(json::Writer& w, const DateNeeds& r);
void write(json::Writer& w, const StaffPair& r);
void write(json::Writer& w, const PatternRule& r);
void write(json::Writer& w, const SchedulingRules& r);

Expected<SchedulingRules, std::string> scheduling_rules_from_value(const json::Value& v);
// Exactly one JSON value with only JSON whitespace around it; a key given twice in one object of
// the document is refused. `bound`: a text from elsewhere (json/parse.hpp).
Expected<SchedulingRules, std::string> scheduling_rules_from_text(std::string_view text,
                                                                  const json::Bound* bound = nullptr);
std::string scheduling_rules_serialize(const SchedulingRules& rules);

}  // namespace harvo::model
