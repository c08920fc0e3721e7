#include "db/plan_input.hpp"

#include "db/conditions.hpp"
#include "db/coverage.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "model/calendar.hpp"

namespace harvo::db {

namespace {

bool bit(std::int64_t mask, std::uint32_t n) { return n < 63 && ((mask >> n) & 1) != 0; }

const model::DayWish* wish_of(const std::vector<model::DayWish>& wishes, model::Id staff, const std::string& date) {
  for (const model::DayWish& w : wishes) {
    if (w.staffId == staff && w.date == date) return &w;
  }
  return nullptr;
}

}  // namespace

Result<model::PlanInput> load_plan_input(Connection& conn, std::int32_t year, std::uint32_t month) {
  model::PlanInput p;
  p.year = year;
  p.month = month;

  auto store = read_store(conn);
  if (!store) return std::unexpected(store.error());
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error());
  p.rules = std::move(*rules);
  auto roles = read_roles(conn);
  if (!roles) return std::unexpected(roles.error());
  p.roles = std::move(*roles);
  auto patterns = list_shift_patterns(conn);
  if (!patterns) return std::unexpected(patterns.error());
  p.patterns = std::move(*patterns);
  auto calendar = list_calendar_days(conn, year, month);
  if (!calendar) return std::unexpected(calendar.error());
  auto wishes = list_month_wishes(conn, year, month);
  if (!wishes) return std::unexpected(wishes.error());
  auto staff = read_staff(conn, true);
  if (!staff) return std::unexpected(staff.error());

  // Days: the weekday's opening hours when the rules set them, else the store's open weekdays;
  // then the calendar entry of the date.
  const std::uint32_t day_count = model::days_in_month(year, month);
  for (std::uint32_t d = 1; d <= day_count; ++d) {
    model::PlanDay day;
    model::Date date{year, month, d};
    day.index = d - 1;
    day.date = model::format_date_text(date);
    day.weekday = model::weekday_of_date(date);
    const auto& hours = p.rules.openingHours;
    if (day.weekday < hours.size() && hours[day.weekday]) {
      day.open = !hours[day.weekday]->empty();
    } else {
      day.open = bit(store->openWeekdays, day.weekday);
    }
    for (const CalendarDay& c : *calendar) {
      if (c.date != day.date) continue;
      if (c.kind == "open") {
        day.open = true;
      } else if (c.kind == "closed") {
        day.open = false;
      } else if (c.kind == "busy" || c.kind == "quiet") {
        day.kind = c.kind;
      }
      day.note = c.note;
      break;
    }
    p.days.push_back(std::move(day));
  }

  // Legacy needs of the open days that have no time-based needs.
  for (const model::PlanDay& day : p.days) {
    if (!day.open) continue;
    bool dated = false;
    for (const model::DateNeeds& dn : p.rules.dateNeeds) dated = dated || dn.date == day.date;
    const auto& weekly = p.rules.weekdayNeeds;
    if (dated || (day.weekday < weekly.size() && weekly[day.weekday])) continue;
    auto defaults = read_need_default(conn, day.kind);
    if (!defaults) return std::unexpected(defaults.error());
    auto overrides = read_need_override(conn, day.date);
    if (!overrides) return std::unexpected(overrides.error());
    auto find = [](const std::vector<model::NeedCell>& cells, const model::NeedCell& like) {
      for (const model::NeedCell& c : cells) {
        if (c.roleId == like.roleId && c.patternId == like.patternId) return &c;
      }
      return static_cast<const model::NeedCell*>(nullptr);
    };
    for (const model::NeedCell& c : *defaults) {
      const model::NeedCell* o = find(*overrides, c);
      std::int64_t count = o ? o->count : c.count;
      if (count >= 1) p.needs.push_back({day.index, c.roleId, c.patternId, count});
    }
    for (const model::NeedCell& o : *overrides) {
      if (!find(*defaults, o) && o.count >= 1) p.needs.push_back({day.index, o.roleId, o.patternId, o.count});
    }
  }

  // Active staff with their day masks from the month's own wishes.
  for (model::Staff& s : *staff) {
    if (s.status != "active") continue;
    model::PlanStaff ps;
    for (const model::PlanDay& day : p.days) {
      const model::DayWish* wish = wish_of(*wishes, s.id, day.date);
      const bool started = !s.startedOn || day.date >= *s.startedOn;
      bool weekday_ok = bit(s.availableWeekdays, day.weekday);
      if (s.weeklyHours && day.weekday < s.weeklyHours->size() && (*s.weeklyHours)[day.weekday]) {
        weekday_ok = !(*s.weeklyHours)[day.weekday]->empty();
      }
      ps.availableDays.push_back(started && day.open && !(wish && wish->kind == "must_rest") && weekday_ok);
      ps.fixedDays.push_back(started && day.open && bit(s.fixedWeekdays, day.weekday));
      ps.preferRestDays.push_back(wish && wish->kind == "prefer_rest");
      if (wish && wish->kind == "time" && wish->fromMin && wish->toMin) {
        ps.timeWishes.push_back(std::array<std::int64_t, 2>{*wish->fromMin, *wish->toMin});
      } else {
        ps.timeWishes.push_back(std::nullopt);
      }
    }
    ps.staff = std::move(s);
    p.staff.push_back(std::move(ps));
  }

  auto coverage = read_coverage_groups(conn);
  if (!coverage) return std::unexpected(coverage.error());
  p.coverage = std::move(*coverage);

  const model::YearMonth prev = model::previous_month(year, month);
  const model::YearMonth next = model::next_month(year, month);
  for (const model::YearMonth& ym : {prev, next}) {
    auto rows = list_month_assignments(conn, ym.year, ym.month);
    if (!rows) return std::unexpected(rows.error());
    p.adjacentAssignments.insert(p.adjacentAssignments.end(), rows->begin(), rows->end());
  }
  p.allWishes = std::move(*wishes);
  for (const model::YearMonth& ym : {prev, next}) {
    auto more = list_month_wishes(conn, ym.year, ym.month);
    if (!more) return std::unexpected(more.error());
    p.allWishes.insert(p.allWishes.end(), more->begin(), more->end());
  }
  return p;
}

}  // namespace harvo::db
