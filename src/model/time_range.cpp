/*
 * Reads a TimeRange from its startMin and endMin fields and writes it as an object with those two
 * keys; a week of ranges goes straight to json::read and json::write.
 */
#include "model/time_range.hpp"

namespace harvo::model {

json::ReadResult read(const json::Value& v, TimeRange& out) {
  return json::RecordReader(v, "TimeRange", 2).required("startMin", out.startMin).required("endMin", out.endMin).finish();
}

void write(json::Writer& w, const TimeRange& r) {
  w.begin_object();
  w.key("startMin").value(r.startMin);
  w.key("endMin").value(r.endMin);
  w.end_object();
}

json::ReadResult read_week_of_ranges(const json::Value& v, WeekOfRanges& out) { return json::read(v, out); }

void write_week_of_ranges(json::Writer& w, const WeekOfRanges& week) { json::write(w, week); }

}  // namespace harvo::model
