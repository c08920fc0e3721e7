/*
 * Builds issue records and turns them into JSON in two ways: streamed through a Writer, or built
 * as an in-memory object value. Both forms list the same fields in the same order, fromMin first
 * and months last, so the two stay interchangeable.
 */
#include "model/finding.hpp"

#include "json/record_write.hpp"

namespace harvo::model {

using json::member;

Finding new_finding(std::string severity, std::string kind) {
  Finding f;
  f.severity = std::move(severity);
  f.kind = std::move(kind);
  return f;
}

// Takes the finding by value and returns the changed copy, so it chains onto a fresh new_finding
// result; a nullopt day keeps whatever day was set before.
Finding finding_at_date(Finding f, std::string date, std::optional<std::uint64_t> day) {
  f.date = std::move(date);
  if (day) f.day = day;
  return f;
}

void write(json::Writer& w, const Finding& f) {
  w.begin_object();
  member(w, "fromMin", f.fromMin);
  member(w, "toMin", f.toMin);
  member(w, "otherStaffId", f.otherStaffId);
  member(w, "severity", f.severity);
  member(w, "kind", f.kind);
  member(w, "day", f.day);
  member(w, "date", f.date);
  member(w, "roleId", f.roleId);
  member(w, "staffId", f.staffId);
  member(w, "patternId", f.patternId);
  member(w, "groupId", f.groupId);
  member(w, "count", f.count);
  member(w, "count2", f.count2);
  member(w, "months", f.months);
  w.end_object();
}

json::Value finding_value(const Finding& f) {
  // Each optional field becomes its held value, or a default-constructed Value when empty.
  auto opt = [](const auto& v) { return v ? json::Value(*v) : json::Value(); };
  json::Value out{json::Object{}};
  out.set("fromMin", opt(f.fromMin));
  out.set("toMin", opt(f.toMin));
  out.set("otherStaffId", opt(f.otherStaffId));
  // Severity and kind are plain strings, so they are always set, even when empty.
  out.set("severity", f.severity);
  out.set("kind", f.kind);
  out.set("day", opt(f.day));
  out.set("date", opt(f.date));
  out.set("roleId", opt(f.roleId));
  out.set("staffId", opt(f.staffId));
  out.set("patternId", opt(f.patternId));
  out.set("groupId", opt(f.groupId));
  out.set("count", opt(f.count));
  out.set("count2", opt(f.count2));
  out.set("months", opt(f.months));
  return out;
}

}  // namespace harvo::model
