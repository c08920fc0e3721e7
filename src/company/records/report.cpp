/*
 * Writers and value builders for the records in the company's month reports. The three writers
 * emit each record's keys in field order. The to_value wrappers turn one record, or a legal or
 * cost record from elsewhere, into a json::Value in that same order. Sorting the keys is left to
 * whoever assembles the whole reply.
 */
#include "company/records/report.hpp"

#include "json/record_write.hpp"

namespace harvo::company {

using json::member;

// planned, blocks, recorded and actual are all written, so a reply shows the plan, what counts and
// the raw record side by side.
void write(json::Writer& w, const WorkDay& r) {
  w.begin_object();
  member(w, "personId", r.personId);
  member(w, "date", r.date);
  member(w, "planned", r.planned);
  member(w, "blocks", r.blocks);
  member(w, "recorded", r.recorded);
  member(w, "actual", r.actual);
  member(w, "note", r.note);
  w.end_object();
}

void write(json::Writer& w, const StoreStaffTotal& r) {
  w.begin_object();
  member(w, "personId", r.personId);
  member(w, "minutes", r.minutes);
  member(w, "days", r.days);
  member(w, "total", r.total);
  w.end_object();
}

// staff nests each person's share under the store, using the writer below for every entry.
void write(json::Writer& w, const StoreTotal& r) {
  w.begin_object();
  member(w, "storeId", r.storeId);
  member(w, "minutes", r.minutes);
  member(w, "total", r.total);
  member(w, "staff", r.staff);
  w.end_object();
}

json::Value work_day_to_value(const WorkDay& r) { return json::to_value(r); }
// The legal report alone is built by the legal module's own function rather than the generic
// to_value.
json::Value legal_report_to_value(const legal::LegalReport& r) { return legal::legal_report_value(r); }
json::Value legal_month_row_to_value(const legal::LegalMonthRow& r) { return json::to_value(r); }
json::Value average_detail_to_value(const legal::AverageDetail& r) { return json::to_value(r); }
json::Value cost_row_to_value(const model::CostRow& r) { return json::to_value(r); }
json::Value store_total_to_value(const StoreTotal& r) { return json::to_value(r); }
json::Value store_staff_total_to_value(const StoreStaffTotal& r) { return json::to_value(r); }

}  // namespace harvo::company
