// The reply form of the labour-law check: the keys in the order the page reads them.

#include "json/record_write.hpp"
#include "legal/labour_check.hpp"

namespace harvo::legal {

using json::member;

void write(json::Writer& w, const LegalMonthRow& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "overtimeMin", r.overtimeMin);
  member(w, "holidayWorkMin", r.holidayWorkMin);
  member(w, "totalMin", r.totalMin);
  member(w, "workMin", r.workMin);
  member(w, "days", r.days);
  member(w, "yearOvertimeMin", r.yearOvertimeMin);
  member(w, "overCount", r.overCount);
  w.end_object();
}

void write(json::Writer& w, const AverageDetail& d) {
  w.begin_object();
  member(w, "staffId", d.staffId);
  member(w, "months", d.months);
  member(w, "avgMin", d.avgMin);
  member(w, "span", d.span);
  w.end_object();
}

void write(json::Writer& w, const LegalReport& r) {
  w.begin_object();
  member(w, "findings", r.findings);
  member(w, "month", r.month);
  member(w, "avgDetail", r.avgDetail);
  member(w, "flexSkipped", r.flexSkipped);
  member(w, "no36", r.no36);
  w.end_object();
}

json::Value legal_report_value(const LegalReport& r) { return json::to_value(r); }

}  // namespace harvo::legal
