/*
 * Converts one Duty to and from a JSON object. The reader takes all fourteen keys in field order:
 * patternId may be null, lateTask is read with defaulted, and the other twelve are required. The
 * writer emits the same fourteen keys in the same order, including patternId and lateTask when
 * they hold no value.
 */
#include "company/records/duty.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, Duty& out) {
  // Clearing the target keeps fields from an earlier duty out of this one; restAfter starts again
  // at "none".
  out = {};
  return RecordReader(v, "Duty", 14)
      .required("id", out.id)
      .required("personId", out.personId)
      .required("storeId", out.storeId)
      .required("date", out.date)
      .nullable("patternId", out.patternId)
      .required("label", out.label)
      .required("fromMin", out.fromMin)
      .required("toMin", out.toMin)
      .required("breakMin", out.breakMin)
      .required("breakStartMin", out.breakStartMin)
      .required("early", out.early)
      .required("restAfter", out.restAfter)
      .required("locked", out.locked)
      .defaulted("lateTask", out.lateTask)
      .finish();
}

// Each key is written in the same order as the reader's chain.
void write(json::Writer& w, const Duty& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "personId", r.personId);
  member(w, "storeId", r.storeId);
  member(w, "date", r.date);
  member(w, "patternId", r.patternId);
  member(w, "label", r.label);
  member(w, "fromMin", r.fromMin);
  member(w, "toMin", r.toMin);
  member(w, "breakMin", r.breakMin);
  member(w, "breakStartMin", r.breakStartMin);
  member(w, "early", r.early);
  member(w, "restAfter", r.restAfter);
  member(w, "locked", r.locked);
  member(w, "lateTask", r.lateTask);
  w.end_object();
}

}  // namespace harvo::company
