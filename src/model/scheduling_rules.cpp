/*
 * Reads and writes the scheduling rules document, and each record inside it, as JSON. Each read
 * overload resets its target, chains one RecordReader call per field in declared order, and
 * returns the result of finish(). Nested records and lists are read through these same overloads.
 * Each write overload emits an object whose keys follow that same order.
 * scheduling_rules_from_text parses the text first and hands the value to
 * scheduling_rules_from_value, so parse errors and record errors both reach the caller as one
 * error string.
 */
#include "model/scheduling_rules.hpp"

#include "json/parse.hpp"
#include "json/record_write.hpp"

namespace harvo::model {

using json::member;
using json::ReadResult;
using json::RecordReader;

ReadResult read(const json::Value& v, RoleNeed& out) {
  // Resetting first means any field the chain does not assign keeps its declared default, not a
  // value left from an earlier use of out.
  out = {};
  // The number passed to RecordReader equals the count of fields chained after it, in every reader
  // of this file (2 here: roleId and count).
  return RecordReader(v, "RoleNeed", 2).required("roleId", out.roleId).required("count", out.count).finish();
}

ReadResult read(const json::Value& v, TimeNeed& out) {
  out = {};
  return RecordReader(v, "TimeNeed", 4)
      .required("startMin", out.startMin)
      .required("endMin", out.endMin)
      .required("total", out.total)
      .defaulted("roles", out.roles)
      .finish();
}

ReadResult read(const json::Value& v, NeedProfile& out) {
  out = {};
  return RecordReader(v, "NeedProfile", 4)
      .required("id", out.id)
      .required("name", out.name)
      .defaulted("archived", out.archived)
      .required("needs", out.needs)
      .finish();
}

ReadResult read(const json::Value& v, DateNeeds& out) {
  out = {};
  // profileId and profileName are nullable, so a date's needs can stand without the profile they
  // were copied from.
  return RecordReader(v, "DateNeeds", 4)
      .required("date", out.date)
      .nullable("profileId", out.profileId)
      .nullable("profileName", out.profileName)
      .required("needs", out.needs)
      .finish();
}

ReadResult read(const json::Value& v, StaffPair& out) {
  out = {};
  return RecordReader(v, "StaffPair", 3)
      .required("staffA", out.staffA)
      .required("staffB", out.staffB)
      .required("sameDay", out.sameDay)
      .finish();
}

ReadResult read(const json::Value& v, PatternRule& out) {
  out = {};
  return RecordReader(v, "PatternRule", 3)
      .required("patternId", out.patternId)
      .nullable("breakStartMin", out.breakStartMin)
      .required("restAfter", out.restAfter)
      .finish();
}

ReadResult read(const json::Value& v, SchedulingRules& out) {
  out = {};
  // Every member of the whole document is read with defaulted, while the nested records keep their
  // key fields required.
  return RecordReader(v, "SchedulingRules", 6)
      .defaulted("openingHours", out.openingHours)
      .defaulted("weekdayNeeds", out.weekdayNeeds)
      .defaulted("profiles", out.profiles)
      .defaulted("dateNeeds", out.dateNeeds)
      .defaulted("pairs", out.pairs)
      .defaulted("patternRules", out.patternRules)
      .finish();
}

void write(json::Writer& w, const RoleNeed& r) {
  w.begin_object();
  member(w, "roleId", r.roleId);
  member(w, "count", r.count);
  w.end_object();
}

void write(json::Writer& w, const TimeNeed& r) {
  w.begin_object();
  member(w, "startMin", r.startMin);
  member(w, "endMin", r.endMin);
  member(w, "total", r.total);
  member(w, "roles", r.roles);
  w.end_object();
}

void write(json::Writer& w, const NeedProfile& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "archived", r.archived);
  member(w, "needs", r.needs);
  w.end_object();
}

void write(json::Writer& w, const DateNeeds& r) {
  w.begin_object();
  member(w, "date", r.date);
  member(w, "profileId", r.profileId);
  member(w, "profileName", r.profileName);
  member(w, "needs", r.needs);
  w.end_object();
}

void write(json::Writer& w, const StaffPair& r) {
  w.begin_object();
  member(w, "staffA", r.staffA);
  member(w, "staffB", r.staffB);
  member(w, "sameDay", r.sameDay);
  w.end_object();
}

void write(json::Writer& w, const PatternRule& r) {
  w.begin_object();
  member(w, "patternId", r.patternId);
  member(w, "breakStartMin", r.breakStartMin);
  member(w, "restAfter", r.restAfter);
  w.end_object();
}

void write(json::Writer& w, const SchedulingRules& r) {
  w.begin_object();
  member(w, "openingHours", r.openingHours);
  member(w, "weekdayNeeds", r.weekdayNeeds);
  member(w, "profiles", r.profiles);
  member(w, "dateNeeds", r.dateNeeds);
  member(w, "pairs", r.pairs);
  member(w, "patternRules", r.patternRules);
  w.end_object();
}

Expected<SchedulingRules, std::string> scheduling_rules_from_value(const json::Value& v) {
  SchedulingRules rules;
  // The read fills a local value; on failure only the error text is passed on, and the partly
  // filled rules are dropped.
  if (auto r = read(v, rules); !r) return std::unexpected(r.error());
  return rules;
}

Expected<SchedulingRules, std::string> scheduling_rules_from_text(std::string_view text, const json::Bound* bound) {
  // bound goes straight to json::parse, and the text must parse before any record is read.
  auto v = json::parse(text, bound);
  if (!v) return std::unexpected(v.error());
  return scheduling_rules_from_value(*v);
}

// The text form comes from json::to_json_text over the whole rules value; no limits are checked on
// the way out.
std::string scheduling_rules_serialize(const SchedulingRules& rules) { return json::to_json_text(rules); }

}  // namespace harvo::model
