/*
 * Writes the month view that the company screens draw, along with the records inside it. Each
 * writer emits its record's keys in field order, nested records through their own writers.
 * company_view_to_value then sorts every object's keys once over the whole view. Nothing here
 * reads a view back.
 */
#include "company/records/view.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;

// rules are written as stored, so their pairs carry store staff ids rather than person ids.
void write(json::Writer& w, const StoreDetail& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "name", r.name);
  member(w, "store", r.store);
  member(w, "roles", r.roles);
  member(w, "patterns", r.patterns);
  member(w, "rules", r.rules);
  member(w, "needs", r.needs);
  member(w, "calendar", r.calendar);
  w.end_object();
}

// All four optional ids and the date are written for each kind, set or not.
void write(json::Writer& w, const CompanyIssue& r) {
  w.begin_object();
  member(w, "kind", r.kind);
  member(w, "message", r.message);
  member(w, "date", r.date);
  member(w, "personId", r.personId);
  member(w, "storeId", r.storeId);
  member(w, "dutyId", r.dutyId);
  w.end_object();
}

void write(json::Writer& w, const PersonSummary& r) {
  w.begin_object();
  member(w, "personId", r.personId);
  member(w, "minutes", r.minutes);
  member(w, "earlyCount", r.earlyCount);
  member(w, "days", r.days);
  member(w, "helpCount", r.helpCount);
  w.end_object();
}

void write(json::Writer& w, const StoreDays& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "days", r.days);
  w.end_object();
}

// madeAt is written as the text it holds; nothing here formats or checks it.
void write(json::Writer& w, const HistoryEntry& r) {
  w.begin_object();
  member(w, "id", r.id);
  member(w, "label", r.label);
  member(w, "madeAt", r.madeAt);
  w.end_object();
}

// The view has no nextId, format, sources or actualDays; these thirteen keys are all it writes.
void write(json::Writer& w, const CompanyView& r) {
  w.begin_object();
  member(w, "revision", r.revision);
  member(w, "stores", r.stores);
  member(w, "people", r.people);
  member(w, "duties", r.duties);
  member(w, "wishes", r.wishes);
  member(w, "defaultTravelMinutes", r.defaultTravelMinutes);
  member(w, "travel", r.travel);
  member(w, "earlyPatterns", r.earlyPatterns);
  member(w, "planningPolicy", r.planningPolicy);
  member(w, "issues", r.issues);
  member(w, "summaries", r.summaries);
  member(w, "coverage", r.coverage);
  member(w, "history", r.history);
  w.end_object();
}

// Sorting happens after the whole tree is built, so nested records come out sorted too.
json::Value company_view_to_value(const CompanyView& view) { return json::sorted_by_key(json::to_value(view)); }

}  // namespace harvo::company
