/*
 * Builds one month's plan input by reading the store row, scheduling rules, roles, shift patterns,
 * calendar days, the month's wishes and the staff, returning the first read error unchanged. From
 * these it makes one day per date with its open flag, kind and note. It then adds count-based
 * needs for open days that the rules give no dated or weekday needs, and day-by-day masks for each
 * active staff member. Coverage groups and the previous and next months' assignments and wishes
 * are appended last, and `hold_headcount_limits` runs on the finished input.
 */
#include "db/plan_input.hpp"

#include <algorithm>
#include <map>

#include "db/conditions.hpp"
#include "db/coverage.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/wishes.hpp"
#include "model/calendar.hpp"
#include "model/plan_limits.hpp"

namespace harvo::db {

namespace {

// Only bits 0..62 are tested, so the shift never reaches the sign bit; for example mask 0b101
// gives true for n=2 and false for n=1, and any n of 63 or more gives false.
bool bit(std::int64_t mask, std::uint32_t n) { return n < 63 && ((mask >> n) & 1) != 0; }

// A linear scan that returns the first wish matching both staff and date, so a later duplicate for
// the same day is never seen.
const model::DayWish* wish_of(const std::vector<model::DayWish>& wishes, model::Id staff, const std::string& date) {
  for (const model::DayWish& w : wishes) {
    if (w.staffId == staff && w.date == date) return &w;
  }
  return nullptr;
}

// The need overrides of every date of the month, each date's cells in the order of a read of
// that date alone (role, then pattern).
Result<std::map<std::string, std::vector<model::NeedCell>>> month_need_overrides(Connection& conn, std::int32_t year,
                                                                                 std::uint32_t month) {
  std::map<std::string, std::vector<model::NeedCell>> out;
  // A month with no days returns an empty map without preparing the query.
  if (model::days_in_month(year, month) == 0) return out;
  auto [first, last] = month_date_bounds(year, month);
  auto st = conn.prepare(
      "SELECT date, role_id, pattern_id, count FROM need_override WHERE date BETWEEN ?1 AND ?2 "
      "ORDER BY date, role_id, pattern_id");
  if (!st) return std::unexpected(st.error());
  if (auto b = st->bind_all(first, last); !b) return std::unexpected(b.error());
  for (;;) {
    auto has = st->step();
    if (!has) return std::unexpected(has.error());
    if (!*has) break;
    // Rows arrive sorted by date, role and pattern, so each date's vector keeps role-then-pattern
    // order as it is filled.
    out[st->text(0)].push_back({st->int64(1), st->int64(2), st->int64(3)});
  }
  return out;
}

}  // namespace

Result<model::PlanInput> load_plan_input(Connection& conn, std::int32_t year, std::uint32_t month,
                                         const json::Bound* bound) {
  model::PlanInput p;
  p.year = year;
  p.month = month;

  auto store = read_store(conn);
  if (!store) return std::unexpected(store.error());
  auto rules = load_scheduling_rules(conn, bound);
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
  auto staff = read_staff(conn, true, bound);
  if (!staff) return std::unexpected(staff.error());

  // Days: the weekday's opening hours when the rules set them, else the store's open weekdays;
  // then the calendar entry of the date.
  const std::uint32_t day_count = model::days_in_month(year, month);
  for (std::uint32_t d = 1; d <= day_count; ++d) {
    model::PlanDay day;
    model::Date date{year, month, d};
    // Zero-based: the 1st of the month gets index 0, which is the index the needs and staff masks
    // refer to.
    day.index = d - 1;
    day.date = model::format_date_text(date);
    day.weekday = model::weekday_of_date(date);
    const auto& hours = p.rules.openingHours;
    // A weekday whose hours entry is set but empty is closed even if the store's weekday bit is
    // on; an unset entry, or a weekday past the vector's end, falls back to that bit.
    if (day.weekday < hours.size() && hours[day.weekday]) {
      day.open = !hours[day.weekday]->empty();
    } else {
      day.open = bit(store->openWeekdays, day.weekday);
    }
    // Only the first calendar entry for the date counts; open and closed replace the weekday
    // decision, busy and quiet only set the kind, and any other kind carries just its note.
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

  // Legacy needs of the open days that have no time-based needs: the defaults of each day kind
  // are read once, the overrides of the whole month in one statement.
  std::vector<std::pair<std::string, std::vector<model::NeedCell>>> defaults_by_kind;
  auto overrides_by_date = month_need_overrides(conn, year, month);
  if (!overrides_by_date) return std::unexpected(overrides_by_date.error());
  // Dates without overrides bind to this empty list, so the merge below needs no separate branch.
  const std::vector<model::NeedCell> no_cells;
  for (const model::PlanDay& day : p.days) {
    if (!day.open) continue;
    bool dated = false;
    // Any dated needs for this date, or a set weekday entry, mean the rules already give this
    // day's needs, so no count-based needs are added.
    for (const model::DateNeeds& dn : p.rules.dateNeeds) dated = dated || dn.date == day.date;
    const auto& weekly = p.rules.weekdayNeeds;
    if (dated || (day.weekday < weekly.size() && weekly[day.weekday])) continue;
    // Defaults are cached per day kind, and `known` is set again after each `emplace_back`,
    // because growing the vector can invalidate iterators.
    auto known = std::find_if(defaults_by_kind.begin(), defaults_by_kind.end(),
                              [&](const auto& entry) { return entry.first == day.kind; });
    if (known == defaults_by_kind.end()) {
      auto read = read_need_default(conn, day.kind);
      if (!read) return std::unexpected(read.error());
      defaults_by_kind.emplace_back(day.kind, std::move(*read));
      known = defaults_by_kind.end() - 1;
    }
    const std::vector<model::NeedCell>& defaults = known->second;
    auto dated_overrides = overrides_by_date->find(day.date);
    const std::vector<model::NeedCell>& overrides =
        dated_overrides == overrides_by_date->end() ? no_cells : dated_overrides->second;
    auto find = [](const std::vector<model::NeedCell>& cells, const model::NeedCell& like) {
      for (const model::NeedCell& c : cells) {
        if (c.roleId == like.roleId && c.patternId == like.patternId) return &c;
      }
      return static_cast<const model::NeedCell*>(nullptr);
    };
    // Example: defaults (r1,p1,2),(r1,p2,1) and overrides (r1,p1,0),(r2,p1,3) give (r1,p2,1) and
    // (r2,p1,3); the zero override drops its default, and a count below 1 never becomes a need.
    for (const model::NeedCell& c : defaults) {
      const model::NeedCell* o = find(overrides, c);
      std::int64_t count = o ? o->count : c.count;
      if (count >= 1) p.needs.push_back({day.index, c.roleId, c.patternId, count});
    }
    for (const model::NeedCell& o : overrides) {
      if (!find(defaults, o) && o.count >= 1) p.needs.push_back({day.index, o.roleId, o.patternId, o.count});
    }
  }

  // Active staff with their day masks from the month's own wishes.
  for (model::Staff& s : *staff) {
    if (s.status != "active") continue;
    model::PlanStaff ps;
    for (const model::PlanDay& day : p.days) {
      const model::DayWish* wish = wish_of(*wishes, s.id, day.date);
      // Without a start date a person counts as started on every day; otherwise the two date texts
      // are compared directly.
      const bool started = !s.startedOn || day.date >= *s.startedOn;
      bool weekday_ok = bit(s.availableWeekdays, day.weekday);
      // A set weekly-hours entry decides the weekday outright: empty hours make it unavailable,
      // and non-empty hours make it available even when the availability bit is off.
      if (s.weeklyHours && day.weekday < s.weeklyHours->size() && (*s.weeklyHours)[day.weekday]) {
        weekday_ok = !(*s.weeklyHours)[day.weekday]->empty();
      }
      // Each mask gains one entry per day, so every mask has as many entries as the month has
      // days; a fixed day ignores must-rest wishes and weekday availability, needing only a start
      // and an open day.
      ps.availableDays.push_back(started && day.open && !(wish && wish->kind == "must_rest") && weekday_ok);
      ps.fixedDays.push_back(started && day.open && bit(s.fixedWeekdays, day.weekday));
      ps.preferRestDays.push_back(wish && wish->kind == "prefer_rest");
      // A time wish counts only with both bounds present; every other day pushes nullopt to keep
      // the entries aligned with the days.
      if (wish && wish->kind == "time" && wish->fromMin && wish->toMin) {
        ps.timeWishes.push_back(std::array<std::int64_t, 2>{*wish->fromMin, *wish->toMin});
      } else {
        ps.timeWishes.push_back(std::nullopt);
      }
    }
    // The staff entry is moved out here; the staff list is not read again afterwards.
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
  // The month's wishes are moved only after the staff loop, which reads them through `wish_of`;
  // the neighbouring months' wishes follow, previous month first.
  p.allWishes = std::move(*wishes);
  for (const model::YearMonth& ym : {prev, next}) {
    auto more = list_month_wishes(conn, ym.year, ym.month);
    if (!more) return std::unexpected(more.error());
    p.allWishes.insert(p.allWishes.end(), more->begin(), more->end());
  }
  // A store another program changed may ask for more people than any save allows.
  model::hold_headcount_limits(p);
  return p;
}

}  // namespace harvo::db
