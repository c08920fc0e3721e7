/*
 * Turns a duty's date and minutes into absolute minutes counted from epoch day 0, and works out
 * from them the rest a duty asks for and the travel between stores. It also looks up the first
 * matching shift class and person profile in the policy, each by a linear scan.
 */
#include "company/planner/duty_time.hpp"

#include "model/calendar.hpp"

namespace harvo::company {

namespace {

// Rounds toward negative infinity, so -1 divided by 1440 gives -1 where plain division gives 0.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

}  // namespace

std::int64_t date_epoch_day(std::string_view date) {
  auto d = model::parse_date_text(date);
  // A date that does not parse lands on day 0.
  return d ? model::epoch_day(*d) : 0;
}

DutySpan duty_span(const Duty& d) {
  DutySpan s;
  s.epoch = date_epoch_day(d.date);
  s.start = s.epoch * kMinutesPerDay + d.fromMin;
  s.end = s.epoch * kMinutesPerDay + d.toMin;
  if (d.restAfter == "after_end") {
    // Rest lasts through the whole day after the day holding the duty's last minute. For example,
    // on day 10 with toMin 1800, end-1 falls in day 11, so restUntil is 13*1440. With toMin 1440,
    // end-1 stays in day 10, so restUntil is 12*1440.
    s.restUntil = (floor_div(s.end - 1, kMinutesPerDay) + 2) * kMinutesPerDay;
  } else if (d.restAfter == "next_day") {
    // Counts from the start's day instead, so the whole following calendar day stays free however
    // late the duty ends.
    s.restUntil = (floor_div(s.start, kMinutesPerDay) + 2) * kMinutesPerDay;
  } else {
    s.restUntil = s.end;
  }
  return s;
}

std::int64_t travel_minutes(const Company& company, std::int64_t store_a, std::int64_t store_b) {
  // The first travel entry matching the two stores in either order wins; when none matches, the
  // company default applies.
  if (store_a == store_b) return 0;
  for (const Travel& t : company.travel) {
    if ((t.storeA == store_a && t.storeB == store_b) || (t.storeA == store_b && t.storeB == store_a)) {
      return t.minutes;
    }
  }
  return company.defaultTravelMinutes;
}

const ShiftClass* first_shift_class(const PlanningPolicy& policy, std::int64_t store_id, std::int64_t pattern_id) {
  for (const ShiftClass& c : policy.shiftClasses) {
    if (c.storeId == store_id && c.patternId == pattern_id) return &c;
  }
  return nullptr;
}

bool is_late_duty(const PlanningPolicy& policy, const Duty& d) {
  if (!d.patternId) return false;
  const ShiftClass* c = first_shift_class(policy, d.storeId, *d.patternId);
  return c && c->kind == "late";
}

const PersonProfile* profile_of(const PlanningPolicy& policy, std::int64_t person_id) {
  for (const PersonProfile& p : policy.people) {
    if (p.personId == person_id) return &p;
  }
  return nullptr;
}

}  // namespace harvo::company
