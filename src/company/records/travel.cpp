/*
 * JSON conversions for two company-wide conditions: the travel time between a pair of stores, and
 * a store pattern counted as early. Each reader clears its target and requires every key; each
 * writer emits the same keys in the same order.
 */
#include "company/records/travel.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, Travel& out) {
  out = {};
  // storeA and storeB are kept as given; reading neither orders nor swaps the pair.
  return RecordReader(v, "Travel", 3)
      .required("storeA", out.storeA)
      .required("storeB", out.storeB)
      .required("minutes", out.minutes)
      .finish();
}

json::ReadResult read(const json::Value& v, EarlyPattern& out) {
  out = {};
  return RecordReader(v, "EarlyPattern", 2)
      .required("storeId", out.storeId)
      .required("patternId", out.patternId)
      .finish();
}

void write(json::Writer& w, const Travel& r) {
  w.begin_object();
  member(w, "storeA", r.storeA);
  member(w, "storeB", r.storeB);
  member(w, "minutes", r.minutes);
  w.end_object();
}

void write(json::Writer& w, const EarlyPattern& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "patternId", r.patternId);
  w.end_object();
}

}  // namespace harvo::company
