/*
 * JSON conversions for the company's people: Membership, Person and the SourceLink rows that tie a
 * store's staff row to a person. Each reader clears its target and names its keys in field order;
 * each writer emits the same keys in the same order. linked_person looks up a person by scanning
 * the links.
 */
#include "company/records/person.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;
using json::RecordReader;

json::ReadResult read(const json::Value& v, Membership& out) {
  out = {};
  return RecordReader(v, "Membership", 2)
      .required("storeId", out.storeId)
      .required("roleIds", out.roleIds)
      .finish();
}

json::ReadResult read(const json::Value& v, Person& out) {
  out = {};
  // The staff record, homeStoreId and memberships are required; the two limits may be null, and
  // conditionsConfirmed is read with defaulted.
  return RecordReader(v, "Person", 6)
      .required("staff", out.staff)
      .required("homeStoreId", out.homeStoreId)
      .required("memberships", out.memberships)
      .nullable("maxMonthMinutes", out.maxMonthMinutes)
      .nullable("maxEarlyCount", out.maxEarlyCount)
      .defaulted("conditionsConfirmed", out.conditionsConfirmed)
      .finish();
}

// All three ids are required; nothing here checks that the person or store exists.
json::ReadResult read(const json::Value& v, SourceLink& out) {
  out = {};
  return RecordReader(v, "SourceLink", 3)
      .required("storeId", out.storeId)
      .required("staffId", out.staffId)
      .required("personId", out.personId)
      .finish();
}

void write(json::Writer& w, const Membership& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "roleIds", r.roleIds);
  w.end_object();
}

void write(json::Writer& w, const Person& r) {
  w.begin_object();
  member(w, "staff", r.staff);
  member(w, "homeStoreId", r.homeStoreId);
  member(w, "memberships", r.memberships);
  member(w, "maxMonthMinutes", r.maxMonthMinutes);
  member(w, "maxEarlyCount", r.maxEarlyCount);
  member(w, "conditionsConfirmed", r.conditionsConfirmed);
  w.end_object();
}

void write(json::Writer& w, const SourceLink& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "staffId", r.staffId);
  member(w, "personId", r.personId);
  w.end_object();
}

// Linear scan in list order that returns the first link matching both ids; later duplicates of the
// same pair are never reached. For example, links {1,5,20} and {1,5,30} asked for store 1, staff 5
// give 20. An empty list, or no match, gives nullopt.
std::optional<std::int64_t> linked_person(const std::vector<SourceLink>& sources, std::int64_t storeId,
                                          std::int64_t staffId) {
  for (const SourceLink& s : sources) {
    if (s.storeId == storeId && s.staffId == staffId) return s.personId;
  }
  return std::nullopt;
}

}  // namespace harvo::company
