/*
 * Writes the month's plan picture as JSON and builds a staff lookup by id. Each record's write
 * lists its keys in declaration order. The PlanInput write hands the nested records and vectors to
 * member as whole values. The text and value forms come from the json library's generic helpers.
 */
#include "model/plan_input.hpp"

#include "json/record_write.hpp"

namespace harvo::model {

using json::member;

void write(json::Writer& w, const PlanDay& d) {
  w.begin_object();
  member(w, "index", d.index);
  member(w, "date", d.date);
  member(w, "weekday", d.weekday);
  member(w, "open", d.open);
  member(w, "kind", d.kind);
  member(w, "note", d.note);
  w.end_object();
}

namespace {
// One boolean per day, in day order, so each position is the day index.
void write_flags(json::Writer& w, const std::vector<bool>& flags) {
  w.begin_array();
  for (bool f : flags) w.value(f);
  w.end_array();
}
}  // namespace

void write(json::Writer& w, const PlanStaff& s) {
  w.begin_object();
  member(w, "staff", s.staff);
  w.key("availableDays");
  write_flags(w, s.availableDays);
  w.key("fixedDays");
  write_flags(w, s.fixedDays);
  w.key("preferRestDays");
  write_flags(w, s.preferRestDays);
  // Each day's wish is written as a two-number array [fromMin, toMin], or as null on a day without
  // one. Null entries keep the array at one entry per day, so positions still line up with day
  // indices.
  w.key("timeWishes").begin_array();
  for (const auto& wish : s.timeWishes) {
    if (wish) {
      w.begin_array().value((*wish)[0]).value((*wish)[1]).end_array();
    } else {
      w.null();
    }
  }
  w.end_array();
  w.end_object();
}

void write(json::Writer& w, const PlanNeed& n) {
  w.begin_object();
  member(w, "day", n.day);
  member(w, "roleId", n.roleId);
  member(w, "patternId", n.patternId);
  member(w, "count", n.count);
  w.end_object();
}

void write(json::Writer& w, const PlanInput& p) {
  w.begin_object();
  member(w, "rules", p.rules);
  member(w, "allWishes", p.allWishes);
  member(w, "year", p.year);
  member(w, "month", p.month);
  member(w, "days", p.days);
  member(w, "roles", p.roles);
  member(w, "patterns", p.patterns);
  member(w, "staff", p.staff);
  member(w, "needs", p.needs);
  member(w, "coverage", p.coverage);
  member(w, "adjacentAssignments", p.adjacentAssignments);
  w.end_object();
}

std::string plan_input_to_json(const PlanInput& p) { return json::to_json_text(p); }

json::Value plan_input_to_value(const PlanInput& p) { return json::to_value(p); }

// emplace never replaces an entry, which is why a repeated id keeps its first position.
std::unordered_map<Id, std::size_t> staff_index_by_id(const PlanInput& p) {
  std::unordered_map<Id, std::size_t> out;
  out.reserve(p.staff.size());
  for (std::size_t i = 0; i < p.staff.size(); ++i) out.emplace(p.staff[i].staff.id, i);
  return out;
}

}  // namespace harvo::model
