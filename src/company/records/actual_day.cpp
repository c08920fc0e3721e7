/*
 * Converts work blocks and actual days to and from JSON objects, using the same member names in
 * both directions. A day's blocks go through the block reader and writer in list order.
 */
#include "company/records/actual_day.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, WorkBlock& out) {
  // Resetting first keeps no value from a previously read record in fields the reader does not
  // reach.
  out = {};
  return RecordReader(v, "WorkBlock", 6)
      .required("storeId", out.storeId)
      .required("label", out.label)
      .required("fromMin", out.fromMin)
      .required("toMin", out.toMin)
      .required("breakMin", out.breakMin)
      .required("breakStartMin", out.breakStartMin)
      .finish();
}

json::ReadResult read(const json::Value& v, ActualDay& out) {
  // Same reset, so an earlier day's blocks or note cannot survive a failed read.
  out = {};
  return RecordReader(v, "ActualDay", 4)
      .required("personId", out.personId)
      .required("date", out.date)
      .required("blocks", out.blocks)
      .required("note", out.note)
      .finish();
}

void write(json::Writer& w, const WorkBlock& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "label", r.label);
  member(w, "fromMin", r.fromMin);
  member(w, "toMin", r.toMin);
  member(w, "breakMin", r.breakMin);
  member(w, "breakStartMin", r.breakStartMin);
  w.end_object();
}

void write(json::Writer& w, const ActualDay& r) {
  w.begin_object();
  member(w, "personId", r.personId);
  member(w, "date", r.date);
  member(w, "blocks", r.blocks);
  member(w, "note", r.note);
  w.end_object();
}

}  // namespace harvo::company
