/*
 * Reads and writes the store's records as JSON. Each read overload resets its target and chains
 * one RecordReader call per field, in struct declaration order, ending with finish(). The 17
 * fields that StaffInput and Staff share are chained by staff_head, between each record's own
 * leading and trailing fields. Each write overload emits an object with its keys in that same
 * order. StaffInput, PatternInput and CoverageGroupInput are only read here. Role, ShiftPattern
 * and CoverageGroup are only written. Store, Staff, DayWish, Assignment, ActualWork and NeedCell
 * are both read and written.
 */
#include "model/store_records.hpp"

#include "json/record_write.hpp"

namespace harvo::model {

using json::member;
using json::ReadResult;
using json::RecordReader;

ReadResult read(const json::Value& v, Store& out) {
  // Resetting first leaves any field the chain does not assign at its declared default rather than
  // an earlier value.
  out = {};
  // 7 equals the seven fields chained below; only openFrom and openTo are nullable, and the rest
  // are required.
  return RecordReader(v, "Store", 7)
      .required("name", out.name)
      .required("openWeekdays", out.openWeekdays)
      .nullable("openFrom", out.openFrom)
      .nullable("openTo", out.openTo)
      .required("costLocked", out.costLocked)
      .required("setupStep", out.setupStep)
      .required("hasPin", out.hasPin)
      .finish();
}

namespace {

// The fields StaffInput and Staff share, read in declared order around the ones that differ.
template <class Rec>
RecordReader& staff_head(RecordReader& r, Rec& out) {
  // These are the seventeen fields from name to allowance. The caller chains its own id before
  // them and its own tail after them, so the whole chain keeps the declared order that the array
  // form reads by position.
  return r.required("name", out.name)
      .required("employment", out.employment)
      .required("status", out.status)
      .nullable("startedOn", out.startedOn)
      .nullable("birthday", out.birthday)
      .required("availableWeekdays", out.availableWeekdays)
      .nullable("weeklyHours", out.weeklyHours)
      .nullable("availableFrom", out.availableFrom)
      .nullable("availableTo", out.availableTo)
      .required("fixedWeekdays", out.fixedWeekdays)
      .nullable("desiredDays", out.desiredDays)
      .nullable("desiredHours", out.desiredHours)
      .nullable("maxConsecutive", out.maxConsecutive)
      .nullable("hourlyWage", out.hourlyWage)
      .nullable("monthlyWage", out.monthlyWage)
      .nullable("commuteFee", out.commuteFee)
      .nullable("allowance", out.allowance);
}

}  // namespace

ReadResult read(const json::Value& v, StaffInput& out) {
  out = {};
  // 19 counts id, the 17 shared fields and roleIds.
  RecordReader r(v, "StaffInput", 19);
  // id is nullable here because a StaffInput with a null id stands for a new person.
  r.nullable("id", out.id);
  // roleIds comes last, after the shared fields, matching StaffInput's declared order.
  staff_head(r, out).required("roleIds", out.roleIds);
  return r.finish();
}

ReadResult read(const json::Value& v, Staff& out) {
  out = {};
  // 20 counts id, the 17 shared fields, sortOrder and roleIds; id is required for Staff, unlike
  // StaffInput.
  RecordReader r(v, "Staff", 20);
  r.required("id", out.id);
  // sortOrder sits between the shared fields and roleIds, as in Staff's declaration.
  staff_head(r, out).required("sortOrder", out.sortOrder).required("roleIds", out.roleIds);
  return r.finish();
}

ReadResult read(const json::Value& v, DayWish& out) {
  out = {};
  return RecordReader(v, "DayWish", 5)
      .required("staffId", out.staffId)
      .required("date", out.date)
      .required("kind", out.kind)
      .nullable("fromMin", out.fromMin)
      .nullable("toMin", out.toMin)
      .finish();
}

ReadResult read(const json::Value& v, Assignment& out) {
  out = {};
  // breakMin and overMustRest are read with defaulted, while the other six fields are required or
  // nullable.
  return RecordReader(v, "Assignment", 8)
      .required("staffId", out.staffId)
      .required("date", out.date)
      .required("kind", out.kind)
      .nullable("patternId", out.patternId)
      .nullable("fromMin", out.fromMin)
      .nullable("toMin", out.toMin)
      .defaulted("breakMin", out.breakMin)
      .defaulted("overMustRest", out.overMustRest)
      .finish();
}

ReadResult read(const json::Value& v, ActualWork& out) {
  out = {};
  // note is required even when worked is false; only the times and the break are nullable.
  return RecordReader(v, "ActualWork", 7)
      .required("staffId", out.staffId)
      .required("date", out.date)
      .required("worked", out.worked)
      .nullable("startMin", out.startMin)
      .nullable("endMin", out.endMin)
      .nullable("breakMin", out.breakMin)
      .required("note", out.note)
      .finish();
}

ReadResult read(const json::Value& v, PatternInput& out) {
  out = {};
  // id is nullable as in the other input records; the name, times and break are all required.
  return RecordReader(v, "PatternInput", 5)
      .nullable("id", out.id)
      .required("name", out.name)
      .required("startMin", out.startMin)
      .required("endMin", out.endMin)
      .required("breakMin", out.breakMin)
      .finish();
}

ReadResult read(const json::Value& v, NeedCell& out) {
  out = {};
  // count is read as given; the kMostNeedCount cap is not applied in this reader.
  return RecordReader(v, "NeedCell", 3)
      .required("roleId", out.roleId)
      .required("patternId", out.patternId)
      .required("count", out.count)
      .finish();
}

ReadResult read(const json::Value& v, CoverageGroupInput& out) {
  out = {};
  // roleIds and the three minimums normal, busy and quiet are required; only id may be null.
  return RecordReader(v, "CoverageGroupInput", 6)
      .nullable("id", out.id)
      .required("name", out.name)
      .required("roleIds", out.roleIds)
      .required("normal", out.normal)
      .required("busy", out.busy)
      .required("quiet", out.quiet)
      .finish();
}

void write(json::Writer& w, const Store& r) {
  w.begin_object();
  member(w, "name", r.name);
  member(w, "openWeekdays", r.openWeekdays);
  member(w, "openFrom", r.openFrom);
  member(w, "openTo", r.openTo);
  member(w, "costLocked", r.costLocked);
  member(w, "setupStep", r.setupStep);
  member(w, "hasPin", r.hasPin);
  w.end_object();
}

// Role is written with all four fields, including active; no Role reader exists in this file.
void write(json::Writer& w, const Role& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "sortOrder", r.sortOrder);
  member(w, "active", r.active);
  w.end_object();
}

void write(json::Writer& w, const Staff& r) {
  // Staff is written with id first and sortOrder then roleIds last, the same order the Staff
  // reader chains them.
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "employment", r.employment);
  member(w, "status", r.status);
  member(w, "startedOn", r.startedOn);
  member(w, "birthday", r.birthday);
  member(w, "availableWeekdays", r.availableWeekdays);
  member(w, "weeklyHours", r.weeklyHours);
  member(w, "availableFrom", r.availableFrom);
  member(w, "availableTo", r.availableTo);
  member(w, "fixedWeekdays", r.fixedWeekdays);
  member(w, "desiredDays", r.desiredDays);
  member(w, "desiredHours", r.desiredHours);
  member(w, "maxConsecutive", r.maxConsecutive);
  member(w, "hourlyWage", r.hourlyWage);
  member(w, "monthlyWage", r.monthlyWage);
  member(w, "commuteFee", r.commuteFee);
  member(w, "allowance", r.allowance);
  member(w, "sortOrder", r.sortOrder);
  member(w, "roleIds", r.roleIds);
  w.end_object();
}

void write(json::Writer& w, const DayWish& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "date", r.date);
  member(w, "kind", r.kind);
  member(w, "fromMin", r.fromMin);
  member(w, "toMin", r.toMin);
  w.end_object();
}

void write(json::Writer& w, const Assignment& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "date", r.date);
  member(w, "kind", r.kind);
  member(w, "patternId", r.patternId);
  member(w, "fromMin", r.fromMin);
  member(w, "toMin", r.toMin);
  member(w, "breakMin", r.breakMin);
  member(w, "overMustRest", r.overMustRest);
  w.end_object();
}

void write(json::Writer& w, const ActualWork& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "date", r.date);
  member(w, "worked", r.worked);
  member(w, "startMin", r.startMin);
  member(w, "endMin", r.endMin);
  member(w, "breakMin", r.breakMin);
  member(w, "note", r.note);
  w.end_object();
}

// ShiftPattern is only written here; PatternInput is its read form, which lacks sortOrder and may
// lack an id.
void write(json::Writer& w, const ShiftPattern& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "startMin", r.startMin);
  member(w, "endMin", r.endMin);
  member(w, "breakMin", r.breakMin);
  member(w, "sortOrder", r.sortOrder);
  w.end_object();
}

void write(json::Writer& w, const NeedCell& r) {
  w.begin_object();
  member(w, "roleId", r.roleId);
  member(w, "patternId", r.patternId);
  member(w, "count", r.count);
  w.end_object();
}

// CoverageGroup has sortOrder after name, so its key order differs from the field order of
// CoverageGroupInput.
void write(json::Writer& w, const CoverageGroup& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "sortOrder", r.sortOrder);
  member(w, "roleIds", r.roleIds);
  member(w, "normal", r.normal);
  member(w, "busy", r.busy);
  member(w, "quiet", r.quiet);
  w.end_object();
}

}  // namespace harvo::model
