/*
 * Builds each day's staffing table, which shows, stretch by stretch, how many people are needed,
 * present and missing per role, and writes these tables as JSON. Presence comes from assignments
 * on the day or spilling over from the day before, plus neighbouring-month work, and who fills
 * which seat is settled by a maximum bipartite matching of people to seats. Days with time-of-day
 * needs are cut into stretches at every shift edge; days without get one row per pattern from the
 * legacy need cells. StaffingTable indexes the plan once and reuses its scratch vectors and spare
 * rows across build calls.
 */
#include "engine/staffing_table.hpp"

#include <algorithm>
#include <limits>

#include "json/record_write.hpp"
#include "model/break_start.hpp"
#include "model/calendar.hpp"

namespace harvo::engine {

using json::member;
using model::Assignment;
using model::PlanInput;

void write(json::Writer& w, const RoleStaffing& r) {
  w.begin_object();
  member(w, "roleId", r.roleId);
  member(w, "need", r.need);
  member(w, "have", r.have);
  member(w, "staffIds", r.staffIds);
  w.end_object();
}

void write(json::Writer& w, const TimeStaffing& r) {
  w.begin_object();
  member(w, "startMin", r.startMin);
  member(w, "endMin", r.endMin);
  member(w, "patternId", r.patternId);
  member(w, "need", r.need);
  member(w, "have", r.have);
  member(w, "missing", r.missing);
  member(w, "roles", r.roles);
  w.end_object();
}

void write(json::Writer& w, const DayStaffing& r) {
  w.begin_object();
  member(w, "day", r.day);
  member(w, "date", r.date);
  member(w, "timed", r.timed);
  member(w, "need", r.need);
  member(w, "assigned", r.assigned);
  member(w, "missing", r.missing);
  member(w, "rows", r.rows);
  member(w, "openingHours", r.openingHours);
  member(w, "profileName", r.profileName);
  w.end_object();
}

namespace {

constexpr std::int64_t kMinutesPerDay = 1440;

// The working window and break of a row, before it is split around the break.
struct WorkTimes {
  std::int64_t from = 0;
  std::int64_t to = 0;
  std::optional<std::int64_t> brk;
  std::optional<std::int64_t> breakStart;  // fixed by the pattern's rule
};

// [from, to) split around the break and moved by `shift` minutes; answers the interval count.
std::size_t split_work(const WorkTimes& t, std::int64_t shift, std::array<WorkInterval, 2>& out) {
  // Capping the break at the span keeps t.from <= t.to - b, which std::clamp needs. Example:
  // 540..1020 with a 60-minute break at 720 gives [540,720) and [780,1020); a break as long as the
  // shift leaves no interval.
  std::int64_t span = std::max<std::int64_t>(t.to - t.from, 0);
  std::int64_t b = t.brk ? std::min(*t.brk, span) : 0;
  if (!t.brk || *t.brk < 0 || b == 0) {
    out[0] = {t.from + shift, t.to + shift};
    return 1;
  }
  std::int64_t s = 0;
  if (t.breakStart) {
    s = *t.breakStart;
  } else {
    s = model::default_break_start(t.from, t.to, b);
  }
  s = std::clamp(s, t.from, t.to - b);
  std::size_t n = 0;
  if (t.from < s) out[n++] = {t.from + shift, s + shift};
  if (s + b < t.to) out[n++] = {s + b + shift, t.to + shift};
  return n;
}

std::optional<std::int64_t> epoch_of(std::string_view date) {
  auto d = model::parse_date_text(date);
  if (!d) return std::nullopt;
  return model::epoch_day(*d);
}

const model::ShiftPattern* find_pattern(const PlanInput& plan, std::int64_t id) {
  for (const auto& p : plan.patterns) {
    if (p.id == id) return &p;
  }
  return nullptr;
}

std::optional<std::int64_t> rule_break_start(const PlanInput& plan, std::int64_t pattern_id) {
  for (const auto& r : plan.rules.patternRules) {
    if (r.patternId == pattern_id && r.breakStartMin) return r.breakStartMin;
  }
  return std::nullopt;
}

bool holds(const model::Staff& s, std::int64_t role) {
  return std::find(s.roleIds.begin(), s.roleIds.end(), role) != s.roleIds.end();
}

// Kuhn's augmenting path from one person over the seats in order, sharing the visited marks.
template <class Fits>
bool augment(std::size_t person, std::vector<std::int64_t>& owner, std::vector<std::uint32_t>& seen,
             std::uint32_t stamp, const Fits& fits) {
  // A fitting seat not yet marked in this search is taken when free or when its owner can move to
  // another seat, recursively. Marks persist for the whole search, so each seat is explored at
  // most once per person added.
  for (std::size_t s = 0; s < owner.size(); ++s) {
    if (seen[s] == stamp || !fits(person, s)) continue;
    seen[s] = stamp;
    if (owner[s] < 0 || augment(static_cast<std::size_t>(owner[s]), owner, seen, stamp, fits)) {
      owner[s] = static_cast<std::int64_t>(person);
      return true;
    }
  }
  return false;
}

bool custom_covers(const Assignment& a, const model::ShiftPattern& p) {
  return a.kind == "custom" && a.fromMin && a.toMin && *a.fromMin <= p.startMin && *a.toMin >= p.endMin;
}

// Copies of one seat beyond the number of people who could sit in them are never reached by the
// augmenting search (a free copy always comes first), so only that many are made.
std::int64_t seat_copies(std::int64_t count, std::size_t people) {
  // Example: a need of 5 with 3 people makes 3 seats; a negative need makes none.
  return std::min<std::int64_t>(std::max<std::int64_t>(count, 0), static_cast<std::int64_t>(people));
}

}  // namespace

std::optional<AssignmentWork> work_intervals_of_assignment(const PlanInput& plan, const Assignment& a,
                                                           std::size_t day) {
  // Only rows dated on the tabled day (d = 0) or the day before (d = -1) reach it. A previous-day
  // row moves back 1440 minutes, so 22:00 to 06:00 (1320..1800) shows as -120..360.
  auto mine = epoch_of(a.date);
  auto tabled = epoch_of(plan.days[day].date);
  if (!mine || !tabled) return std::nullopt;
  std::int64_t d = *mine - *tabled;
  if (d != 0 && d != -1) return std::nullopt;
  bool active = std::any_of(plan.staff.begin(), plan.staff.end(),
                            [&](const model::PlanStaff& s) { return s.staff.id == a.staffId; });
  if (!active) return std::nullopt;
  WorkTimes t;
  if (a.kind == "custom" && a.fromMin && a.toMin) {
    t = {*a.fromMin, *a.toMin, a.breakMin, std::nullopt};
  } else if (a.kind == "pattern" && a.patternId) {
    const model::ShiftPattern* p = find_pattern(plan, *a.patternId);
    if (!p) return std::nullopt;
    t = {p->startMin, p->endMin, p->breakMin, rule_break_start(plan, p->id)};
  } else {
    return std::nullopt;
  }
  AssignmentWork w;
  w.staffId = a.staffId;
  w.count = split_work(t, d * kMinutesPerDay, w.intervals);
  return w;
}

std::vector<std::optional<std::size_t>> match_staff_to_roles(const PlanInput& plan, std::span<const SeatPerson> people,
                                                            std::span<const PatternSeat> seats) {
  // Each seat's pattern is looked up once here rather than in every fits test; a seat whose
  // pattern is unknown fits nobody.
  std::vector<const model::ShiftPattern*> seat_pattern(seats.size());
  for (std::size_t s = 0; s < seats.size(); ++s) seat_pattern[s] = find_pattern(plan, seats[s].patternId);
  auto fits = [&](std::size_t person, std::size_t s) {
    const SeatPerson& p = people[person];
    const model::ShiftPattern* pat = seat_pattern[s];
    if (!pat || !holds(*p.staff, seats[s].roleId)) return false;
    const Assignment& a = *p.assignment;
    // A pattern row fits only a seat of the same pattern; a custom row fits when its window covers
    // the pattern's whole window.
    if (a.kind == "pattern") return a.patternId == seats[s].patternId;
    return custom_covers(a, *pat);
  };
  std::vector<std::int64_t> owner(seats.size(), -1);
  std::vector<std::uint32_t> seen(seats.size(), 0);
  // Each person gets a fresh stamp (i + 1, never the initial 0). A person, once seated, stays
  // seated, though possibly in another seat. out[s] is the index into `people` of the person in
  // seat s.
  for (std::size_t i = 0; i < people.size(); ++i) augment(i, owner, seen, static_cast<std::uint32_t>(i + 1), fits);
  std::vector<std::optional<std::size_t>> out(seats.size());
  for (std::size_t s = 0; s < seats.size(); ++s) {
    if (owner[s] >= 0) out[s] = static_cast<std::size_t>(owner[s]);
  }
  return out;
}

DayStaffing build_staffing_table(const PlanInput& plan, std::span<const Assignment> rows, std::size_t day) {
  StaffingTable table(plan);
  DayStaffing out;
  table.build(rows, day, out);
  return out;
}

std::vector<DayStaffing> collect_day_staffing(const PlanInput& plan, std::span<const Assignment> rows,
                                              std::size_t first, std::size_t end) {
  std::vector<DayStaffing> out;
  if (first >= end) return out;
  StaffingTable table(plan);
  out.resize(end - first);
  for (std::size_t d = first; d < end; ++d) table.build(rows, d, out[d - first]);
  return out;
}

// ---------------------------------------------------------------- the indexed table

namespace {

}  // namespace

StaffingTable::StaffingTable(const PlanInput& plan) : plan_(&plan) {
  staffById_ = model::index_by_id(plan.staff, [](const model::PlanStaff& s) { return s.staff.id; });
  patternById_ = model::index_by_id(plan.patterns, [](const model::ShiftPattern& p) { return p.id; });
  breakStart_.resize(plan.patterns.size());
  for (std::size_t i = 0; i < plan.patterns.size(); ++i) breakStart_[i] = rule_break_start(plan, plan.patterns[i].id);

  // Groups the need cells by day with a counting sort: each day's count goes one slot up, and the
  // prefix sums give each day's start in needOrder_. Example: cells on days 2, 0, 2 of a three-day
  // month give 0,1,0,2, then 0,1,1,3 and needOrder_ = 1,0,2, so day 2 owns [1,3). Cells dated
  // outside the month are dropped.
  const std::size_t n = plan.days.size();
  days_.resize(n);
  std::vector<std::uint32_t> needs_per_day(n + 1, 0);
  for (const auto& need : plan.needs) {
    if (need.day < n) ++needs_per_day[need.day + 1];
  }
  for (std::size_t i = 0; i < n; ++i) needs_per_day[i + 1] += needs_per_day[i];
  needOrder_.resize(needs_per_day[n]);
  {
    std::vector<std::uint32_t> fill(needs_per_day.begin(), needs_per_day.end() - 1);
    for (std::size_t k = 0; k < plan.needs.size(); ++k) {
      if (plan.needs[k].day < n) needOrder_[fill[plan.needs[k].day]++] = static_cast<std::uint32_t>(k);
    }
  }

  std::optional<std::int64_t> first_epoch;
  for (std::size_t i = 0; i < n; ++i) {
    const model::PlanDay& pd = plan.days[i];
    DayInfo& info = days_[i];
    // An unparsable date gets a value far below any real day, so the ±1 below and the differences
    // in day_offset cannot overflow.
    info.epoch = epoch_of(pd.date).value_or(std::numeric_limits<std::int64_t>::min() / 4);
    if (i == 0) first_epoch = info.epoch;
    info.prevDate = model::format_date_text(model::date_of_epoch_day(info.epoch - 1));
    info.nextDate = model::format_date_text(model::date_of_epoch_day(info.epoch + 1));
    info.timeNeeds = nullptr;
    info.profileName = nullptr;
    // Time needs come from a matching date entry, else from the weekday's entry if set; only a
    // date entry supplies a profile name.
    for (const auto& dn : plan.rules.dateNeeds) {
      if (dn.date == pd.date) {
        info.timeNeeds = &dn.needs;
        info.profileName = &dn.profileName;
        break;
      }
    }
    const auto& week = plan.rules.weekdayNeeds;
    if (!info.timeNeeds && pd.weekday < week.size() && week[pd.weekday]) info.timeNeeds = &*week[pd.weekday];
    const auto& hours = plan.rules.openingHours;
    info.openingHours = pd.weekday < hours.size() ? &hours[pd.weekday] : nullptr;
    info.needFirst = needs_per_day[i];
    info.needEnd = needs_per_day[i + 1];
  }

  // Neighbouring-month work reaches the day of its date and, shifted back a day, the day after.
  std::vector<std::pair<std::uint32_t, Interval>> reach;
  std::vector<Interval> one;
  for (const Assignment& a : plan.adjacentAssignments) {
    auto e = epoch_of(a.date);
    if (!e || !first_epoch) continue;
    // With d = 0 the work lands on the day of its own date; with d = -1 it lands on the day after,
    // shifted back 1440 minutes like the month's own previous-day rows.
    for (int d : {0, -1}) {
      // Days of a month are consecutive, so the day index follows from the day number.
      const std::int64_t i = *e - d - *first_epoch;
      // The epoch check confirms that the computed index really holds that date.
      if (i < 0 || i >= static_cast<std::int64_t>(n) || days_[static_cast<std::size_t>(i)].epoch != *e - d) continue;
      one.clear();
      add_work(a, d, one);
      for (const Interval& iv : one) reach.emplace_back(static_cast<std::uint32_t>(i), iv);
    }
  }
  // A stable sort keeps each day's intervals in input order; the loop below lays them out as the
  // range adjFirst..adjEnd of adjWork_.
  std::stable_sort(reach.begin(), reach.end(), [](auto& a, auto& b) { return a.first < b.first; });
  adjWork_.reserve(reach.size());
  std::size_t k = 0;
  for (std::size_t i = 0; i < n; ++i) {
    days_[i].adjFirst = static_cast<std::uint32_t>(adjWork_.size());
    while (k < reach.size() && reach[k].first == i) adjWork_.push_back(reach[k++].second);
    days_[i].adjEnd = static_cast<std::uint32_t>(adjWork_.size());
  }
}

std::optional<std::uint32_t> StaffingTable::staff_pos(std::int64_t id) const {
  const std::uint32_t* p = model::find_by_id(staffById_, id);
  return p ? std::optional<std::uint32_t>(*p) : std::nullopt;
}

std::optional<std::uint32_t> StaffingTable::pattern_pos(std::int64_t id) const {
  const std::uint32_t* p = model::find_by_id(patternById_, id);
  return p ? std::optional<std::uint32_t>(*p) : std::nullopt;
}

bool StaffingTable::holds_role(std::uint32_t staffPos, std::int64_t roleId) const {
  return holds(plan_->staff[staffPos].staff, roleId);
}

// Answers 0 for the day, -1 for the day before, 1 for the day after (text match only) and 2 for
// any other or unparsable date.
int StaffingTable::day_offset(const Assignment& a, std::size_t day) const {
  const DayInfo& info = days_[day];
  if (a.date.size() == 10) {
    // Stored dates are always written the one way, so a text match settles the common cases.
    if (a.date == plan_->days[day].date) return 0;
    if (a.date == info.prevDate) return -1;
    if (a.date == info.nextDate) return 1;
  }
  auto e = epoch_of(a.date);
  if (!e) return 2;
  std::int64_t d = *e - info.epoch;
  return d == 0 || d == -1 ? static_cast<int>(d) : 2;
}

// Same times as work_intervals_of_assignment, but the pattern and its rule's break start come from
// the constructor's indexes. Unknown staff, unknown patterns and rest rows add nothing.
void StaffingTable::add_work(const Assignment& a, int d, std::vector<Interval>& out) const {
  auto pos = staff_pos(a.staffId);
  if (!pos) return;
  WorkTimes t;
  if (a.kind == "custom" && a.fromMin && a.toMin) {
    t = {*a.fromMin, *a.toMin, a.breakMin, std::nullopt};
  } else if (a.kind == "pattern" && a.patternId) {
    auto p = pattern_pos(*a.patternId);
    if (!p) return;
    const model::ShiftPattern& pat = plan_->patterns[*p];
    t = {pat.startMin, pat.endMin, pat.breakMin, breakStart_[*p]};
  } else {
    return;
  }
  std::array<WorkInterval, 2> iv;
  std::size_t count = split_work(t, d * kMinutesPerDay, iv);
  for (std::size_t i = 0; i < count; ++i) out.push_back({a.staffId, *pos, iv[i].start, iv[i].end});
}

// Hands out the row at rowCount_ without counting it: the caller increments rowCount_ to keep the
// row, or leaves it to be overwritten. A spare row is used before a new one, so its vectors keep
// their capacity.
TimeStaffing& StaffingTable::next_row(DayStaffing& out) {
  if (rowCount_ == out.rows.size()) {
    if (spareRows_.empty()) {
      out.rows.emplace_back();
    } else {
      out.rows.push_back(std::move(spareRows_.back()));
      spareRows_.pop_back();
    }
  }
  return out.rows[rowCount_];
}

void StaffingTable::build(std::span<const Assignment> rows, std::size_t day, DayStaffing& out) {
  const model::PlanDay& pd = plan_->days[day];
  const DayInfo& info = days_[day];
  out.day = static_cast<std::uint32_t>(day);
  out.date = pd.date;
  out.timed = info.timeNeeds != nullptr;
  out.need = 0;
  out.missing = 0;
  out.assigned = 0;
  // Counts every non-rest row dated on this day, including people not among the plan's staff, but
  // no row of the day before.
  for (const Assignment& a : rows) {
    if (a.date == pd.date && a.kind != "rest") ++out.assigned;
  }
  if (info.openingHours && *info.openingHours) {
    if (!out.openingHours) out.openingHours.emplace();
    *out.openingHours = **info.openingHours;
  } else {
    out.openingHours.reset();
  }
  if (info.profileName && *info.profileName) {
    out.profileName = **info.profileName;
  } else {
    out.profileName.reset();
  }
  rowCount_ = 0;
  // A closed day keeps need 0 and gets no rows.
  if (pd.open) {
    if (info.timeNeeds) {
      time_rows(rows, day, out);
    } else {
      pattern_rows(rows, info, day, out);
    }
  }
  // Rows left over keep their buffers for the next day that needs more rows.
  while (out.rows.size() > rowCount_) {
    spareRows_.push_back(std::move(out.rows.back()));
    out.rows.pop_back();
  }
}

void StaffingTable::time_rows(std::span<const Assignment> rows, std::size_t day, DayStaffing& out) {
  const DayInfo& info = days_[day];
  // work_ gets each assignment of this day or the day before on this day's clock, plus the day's
  // neighbouring-month intervals.
  work_.clear();
  for (const Assignment& a : rows) {
    int d = day_offset(a, day);
    if (d == 0 || d == -1) add_work(a, d, work_);
  }
  work_.insert(work_.end(), adjWork_.begin() + info.adjFirst, adjWork_.begin() + info.adjEnd);
  // Sorting by person and then by start keeps each person's intervals together, which the member
  // count and the presence check below rely on.
  std::sort(work_.begin(), work_.end(), [](const Interval& a, const Interval& b) {
    return a.staffId != b.staffId ? a.staffId < b.staffId : a.start < b.start;
  });
  std::size_t members = 0;
  for (std::size_t i = 0; i < work_.size(); ++i) {
    if (i == 0 || work_[i].staffId != work_[i - 1].staffId) ++members;
  }

  for (const model::TimeNeed& need : *info.timeNeeds) {
    // Seats: those that ask for a role, then open ones up to the total.
    seats_.clear();
    std::int64_t seat_total = 0;
    for (const model::RoleNeed& rn : need.roles) {
      if (rn.count <= 0) continue;
      seat_total += rn.count;
      for (std::int64_t c = seat_copies(rn.count, members); c > 0; --c) seats_.push_back({true, rn.roleId, 0});
    }
    // Open seats make up the rest of the total, and seat_total keeps the full counts even when
    // copies are capped. Example: cashier 2 and baker 1 with total 5 give three role seats, two
    // open seats and seat_total 5; with total 2, seat_total stays 3 and no open seat is made.
    if (seat_total < need.total) {
      std::int64_t open = need.total - seat_total;
      seat_total = need.total;
      for (std::int64_t c = seat_copies(open, members); c > 0; --c) seats_.push_back({false, 0, 0});
    }

    // The need's window is cut at every interval edge strictly inside it, so the set of people
    // present stays the same within each stretch [s, e).
    bounds_.clear();
    bounds_.push_back(need.startMin);
    bounds_.push_back(need.endMin);
    for (const Interval& iv : work_) {
      if (iv.start > need.startMin && iv.start < need.endMin) bounds_.push_back(iv.start);
      if (iv.end > need.startMin && iv.end < need.endMin) bounds_.push_back(iv.end);
    }
    std::sort(bounds_.begin(), bounds_.end());
    bounds_.erase(std::unique(bounds_.begin(), bounds_.end()), bounds_.end());

    for (std::size_t b = 0; b + 1 < bounds_.size(); ++b) {
      const std::int64_t s = bounds_[b];
      const std::int64_t e = bounds_[b + 1];
      present_.clear();
      for (std::size_t i = 0; i < work_.size(); ++i) {
        const Interval& iv = work_[i];
        // A person is present only if one interval covers the whole stretch. A second covering
        // interval of the same person, such as overlapping same-day and previous-day work, is
        // skipped so the person counts once.
        if (iv.start > s || iv.end < e) continue;
        if (!present_.empty() && work_[present_.back()].staffId == iv.staffId) continue;
        present_.push_back(static_cast<std::uint32_t>(i));
      }

      seatOwner_.assign(seats_.size(), -1);
      if (seatSeen_.size() < seats_.size()) seatSeen_.resize(seats_.size(), 0);
      auto fits = [&](std::size_t person, std::size_t seat) {
        return !seats_[seat].hasRole || holds_role(work_[present_[person]].staffPos, seats_[seat].roleId);
      };
      std::int64_t seated = 0;
      for (std::size_t p = 0; p < present_.size(); ++p) {
        // When the stamp wraps to 0, the marks are cleared and stamping restarts at 1, so old
        // marks never look fresh.
        if (++seenStamp_ == 0) {
          std::fill(seatSeen_.begin(), seatSeen_.end(), 0);
          seenStamp_ = 1;
        }
        if (augment(p, seatOwner_, seatSeen_, seenStamp_, fits)) ++seated;
      }

      TimeStaffing& row = next_row(out);
      row.startMin = s;
      row.endMin = e;
      row.patternId.reset();
      row.need = need.total;
      // have counts everyone present, even beyond the seats, while missing counts seats left
      // empty. Example: seat_total 5 with three people, all seated, gives have 3 and missing 2.
      row.have = static_cast<std::int64_t>(present_.size());
      row.missing = seat_total - seated;
      row.roles.resize(need.roles.size());
      for (std::size_t r = 0; r < need.roles.size(); ++r) {
        RoleStaffing& rs = row.roles[r];
        rs.roleId = need.roles[r].roleId;
        rs.need = need.roles[r].count;
        rs.staffIds.clear();
        for (std::size_t seat = 0; seat < seats_.size(); ++seat) {
          if (seats_[seat].hasRole && seats_[seat].roleId == rs.roleId && seatOwner_[seat] >= 0) {
            rs.staffIds.push_back(work_[present_[static_cast<std::size_t>(seatOwner_[seat])]].staffId);
          }
        }
        rs.have = static_cast<std::int64_t>(rs.staffIds.size());
      }
      // A stretch that touches the previous row and matches it extends that row instead; skipping
      // ++rowCount_ leaves this row to be overwritten.
      if (rowCount_ > 0) {
        TimeStaffing& prev = out.rows[rowCount_ - 1];
        if (prev.endMin == s && prev.need == row.need && prev.have == row.have && prev.missing == row.missing &&
            prev.roles == row.roles) {
          prev.endMin = e;
          continue;
        }
      }
      ++rowCount_;
    }
  }
  // A timed day's need and missing are the peaks over its rows, not their sums.
  for (std::size_t r = 0; r < rowCount_; ++r) {
    const TimeStaffing& row = out.rows[r];
    out.need = r == 0 ? row.need : std::max(out.need, row.need);
    out.missing = r == 0 ? row.missing : std::max(out.missing, row.missing);
  }
}

void StaffingTable::pattern_rows(std::span<const Assignment> rows, const DayInfo& info, std::size_t day,
                                 DayStaffing& out) {
  const model::PlanDay& pd = plan_->days[day];
  personStaff_.clear();
  personRow_.clear();
  // People are the non-rest rows dated on this day for staff in the plan; rows of the day before
  // do not count here.
  for (const Assignment& a : rows) {
    if (a.date != pd.date || a.kind == "rest") continue;
    auto pos = staff_pos(a.staffId);
    if (!pos) continue;
    personStaff_.push_back(*pos);
    personRow_.push_back(&a);
  }
  const std::size_t people = personStaff_.size();

  seats_.clear();
  for (std::uint32_t k = info.needFirst; k < info.needEnd; ++k) {
    const model::PlanNeed& cell = plan_->needs[needOrder_[k]];
    for (std::int64_t c = seat_copies(cell.count, people); c > 0; --c) {
      seats_.push_back({true, cell.roleId, cell.patternId});
    }
  }
  seatOwner_.assign(seats_.size(), -1);
  if (seatSeen_.size() < seats_.size()) seatSeen_.resize(seats_.size(), 0);
  // A seat fits a holder of its role whose pattern row names the same pattern, or whose custom row
  // covers the pattern's window.
  auto fits = [&](std::size_t person, std::size_t seat) {
    const Seat& st = seats_[seat];
    auto pat = pattern_pos(st.patternId);
    if (!pat || !holds_role(personStaff_[person], st.roleId)) return false;
    const Assignment& a = *personRow_[person];
    if (a.kind == "pattern") return a.patternId == st.patternId;
    return custom_covers(a, plan_->patterns[*pat]);
  };
  for (std::size_t p = 0; p < people; ++p) {
    if (++seenStamp_ == 0) {
      std::fill(seatSeen_.begin(), seatSeen_.end(), 0);
      seenStamp_ = 1;
    }
    augment(p, seatOwner_, seatSeen_, seenStamp_, fits);
  }

  // Makes one row per plan pattern that has a cell on this day, in the order of plan.patterns, and
  // each cell becomes one role entry.
  for (const model::ShiftPattern& pat : plan_->patterns) {
    bool any = false;
    for (std::uint32_t k = info.needFirst; k < info.needEnd && !any; ++k) {
      any = plan_->needs[needOrder_[k]].patternId == pat.id;
    }
    if (!any) continue;
    TimeStaffing& row = next_row(out);
    row.startMin = pat.startMin;
    row.endMin = pat.endMin;
    row.patternId = pat.id;
    row.need = 0;
    row.have = 0;
    std::size_t r = 0;
    for (std::uint32_t k = info.needFirst; k < info.needEnd; ++k) {
      const model::PlanNeed& cell = plan_->needs[needOrder_[k]];
      if (cell.patternId != pat.id) continue;
      // Role entries are reused in place and trimmed after the loop, so their staffIds buffers are
      // kept.
      if (r == row.roles.size()) row.roles.emplace_back();
      RoleStaffing& rs = row.roles[r++];
      rs.roleId = cell.roleId;
      rs.need = cell.count;
      rs.staffIds.clear();
      for (std::size_t seat = 0; seat < seats_.size(); ++seat) {
        if (seats_[seat].roleId == cell.roleId && seats_[seat].patternId == pat.id && seatOwner_[seat] >= 0) {
          rs.staffIds.push_back(personRow_[static_cast<std::size_t>(seatOwner_[seat])]->staffId);
        }
      }
      rs.have = static_cast<std::int64_t>(rs.staffIds.size());
      row.need += rs.need;
      row.have += rs.have;
    }
    row.roles.resize(r);
    // Unlike a timed day, a pattern day's need and missing are sums over its rows.
    row.missing = row.need - row.have;
    out.need += row.need;
    out.missing += row.missing;
    ++rowCount_;
  }
}

}  // namespace harvo::engine
