/*
 * JSON conversions for the head office's planning policy and its two kinds of entry: a ShiftClass
 * marking a store pattern early or late, and a PersonProfile per person. The two entry readers
 * treat every key as required. The policy reader instead reads all eight keys with defaulted, as
 * the company record reads the policy itself. Writers emit keys in field order.
 */
#include "company/records/planning_policy.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, ShiftClass& out) {
  out = {};
  // kind is read as any string; nothing here limits it to "early" or "late".
  return RecordReader(v, "ShiftClass", 3)
      .required("storeId", out.storeId)
      .required("patternId", out.patternId)
      .required("kind", out.kind)
      .finish();
}

json::ReadResult read(const json::Value& v, PersonProfile& out) {
  out = {};
  // grade and jinjerId are taken as written; an empty jinjerId means not set, so it is kept rather
  // than rejected.
  return RecordReader(v, "PersonProfile", 5)
      .required("personId", out.personId)
      .required("grade", out.grade)
      .required("canClean", out.canClean)
      .required("canClose", out.canClose)
      .required("jinjerId", out.jinjerId)
      .finish();
}

json::ReadResult read(const json::Value& v, PlanningPolicy& out) {
  out = {};
  // Unlike every other record here, each key is read with defaulted; after the reset, a missing
  // key leaves enabled false, both limits 0 and the lists empty.
  return RecordReader(v, "PlanningPolicy", 8)
      .defaulted("enabled", out.enabled)
      .defaulted("restDaysPerBlock", out.restDaysPerBlock)
      .defaulted("maxConsecutive", out.maxConsecutive)
      .defaulted("balanceShifts", out.balanceShifts)
      .defaulted("mixGrades", out.mixGrades)
      .defaulted("assignLateTasks", out.assignLateTasks)
      .defaulted("shiftClasses", out.shiftClasses)
      .defaulted("people", out.people)
      .finish();
}

void write(json::Writer& w, const ShiftClass& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "patternId", r.patternId);
  member(w, "kind", r.kind);
  w.end_object();
}

void write(json::Writer& w, const PersonProfile& r) {
  w.begin_object();
  member(w, "personId", r.personId);
  member(w, "grade", r.grade);
  member(w, "canClean", r.canClean);
  member(w, "canClose", r.canClose);
  member(w, "jinjerId", r.jinjerId);
  w.end_object();
}

void write(json::Writer& w, const PlanningPolicy& r) {
  w.begin_object();
  member(w, "enabled", r.enabled);
  // The two one-byte limits are widened to int64_t before writing, so each value from 0 to 255 is
  // written unchanged as a number, like the other counts.
  member(w, "restDaysPerBlock", static_cast<std::int64_t>(r.restDaysPerBlock));
  member(w, "maxConsecutive", static_cast<std::int64_t>(r.maxConsecutive));
  member(w, "balanceShifts", r.balanceShifts);
  member(w, "mixGrades", r.mixGrades);
  member(w, "assignLateTasks", r.assignLateTasks);
  member(w, "shiftClasses", r.shiftClasses);
  member(w, "people", r.people);
  w.end_object();
}

}  // namespace harvo::company
