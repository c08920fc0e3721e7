/*
 * Writes the reply-only records as JSON objects, each with its keys in the record's declared
 * order. Nested records and lists, such as the cost rows in a summary, the findings of a
 * make-shift result and the day rows of a report, are handed to member as whole values.
 */
#include "model/replies.hpp"

#include "json/record_write.hpp"

namespace harvo::model {

using json::member;

// day is the zero-based index written beside the date text, so a reader can use either.
void write(json::Writer& w, const WorkDayRow& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "date", r.date);
  member(w, "day", r.day);
  member(w, "worked", r.worked);
  member(w, "startMin", r.startMin);
  member(w, "endMin", r.endMin);
  member(w, "breakMin", r.breakMin);
  member(w, "workMin", r.workMin);
  member(w, "nightMin", r.nightMin);
  member(w, "isActual", r.isActual);
  w.end_object();
}

// The minute counts come first, then the money parts, then the total. The writer does not check
// that the total matches the parts.
void write(json::Writer& w, const CostRow& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "days", r.days);
  member(w, "workMin", r.workMin);
  member(w, "nightMin", r.nightMin);
  member(w, "overtimeMin", r.overtimeMin);
  member(w, "overtimeOverMin", r.overtimeOverMin);
  member(w, "holidayMin", r.holidayMin);
  member(w, "base", r.base);
  member(w, "nightExtra", r.nightExtra);
  member(w, "overtimeExtra", r.overtimeExtra);
  member(w, "overtimeOverExtra", r.overtimeOverExtra);
  member(w, "holidayExtra", r.holidayExtra);
  member(w, "monthly", r.monthly);
  member(w, "commute", r.commute);
  member(w, "allowance", r.allowance);
  member(w, "total", r.total);
  w.end_object();
}

// basis and ratesUnset are written as stored: the echoed request text and a list of plain strings.
void write(json::Writer& w, const CostSummary& r) {
  w.begin_object();
  member(w, "basis", r.basis);
  member(w, "staff", r.staff);
  member(w, "total", r.total);
  member(w, "ratesUnset", r.ratesUnset);
  member(w, "actualDays", r.actualDays);
  w.end_object();
}

void write(json::Writer& w, const WorkReport& r) {
  w.begin_object();
  member(w, "records", r.records);
  member(w, "cost", r.cost);
  w.end_object();
}

// before and after are lists of findings. filled and total are counts, and elapsedMs is unsigned.
void write(json::Writer& w, const MakeShiftResult& r) {
  w.begin_object();
  member(w, "before", r.before);
  member(w, "after", r.after);
  member(w, "filled", r.filled);
  member(w, "total", r.total);
  member(w, "elapsedMs", r.elapsedMs);
  w.end_object();
}

void write(json::Writer& w, const CarryPreview& r) {
  w.begin_object();
  member(w, "fromYear", r.fromYear);
  member(w, "fromMonth", r.fromMonth);
  member(w, "lastCount", r.lastCount);
  member(w, "draftCount", r.draftCount);
  w.end_object();
}

// now is one of three words. nowPatternId and wish are optional and are handed to member
// unchanged.
void write(json::Writer& w, const ReplacementCandidate& r) {
  w.begin_object();
  member(w, "staffId", r.staffId);
  member(w, "available", r.available);
  member(w, "canRole", r.canRole);
  member(w, "timeOk", r.timeOk);
  member(w, "now", r.now);
  member(w, "nowPatternId", r.nowPatternId);
  member(w, "wish", r.wish);
  member(w, "runIfPlaced", r.runIfPlaced);
  member(w, "maxConsecutive", r.maxConsecutive);
  w.end_object();
}

// Four plain counts of where a role is used.
void write(json::Writer& w, const RoleUsage& r) {
  w.begin_object();
  member(w, "staff", r.staff);
  member(w, "needs", r.needs);
  member(w, "dayNeeds", r.dayNeeds);
  member(w, "coverage", r.coverage);
  w.end_object();
}

}  // namespace harvo::model
