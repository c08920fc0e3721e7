/*
 * Decides whether shifts clash, whether a person may work a span, and which rows of a set clash in
 * a blocking way. Times become absolute minutes from 1970-01-01, day epoch times 1440 plus minute
 * of day, so shifts crossing midnight compare directly. A clash is a person's own overlap or too
 * short a rest after a pattern, or overlap or same-date work within a staff pair. The free
 * functions scan the plan on each call; ConflictChecker builds per-person indexes once, mirrors
 * those checks, and keeps a pointer to the plan, which must outlive it unchanged.
 */
#include "engine/conflicts.hpp"

#include <algorithm>
#include <unordered_map>

#include "model/calendar.hpp"

namespace harvo::engine {

using model::Assignment;
using model::PlanInput;
using model::PlanStaff;
using Rest = ConflictChecker::Rest;
using Shift = ConflictChecker::Shift;
using Wish = ConflictChecker::Wish;

namespace {

constexpr std::int64_t kDay = 1440;

// Rounds toward negative infinity, unlike C++ '/': floor_div(-1, 1440) is -1 where -1 / 1440 is 0,
// so minute offsets outside 0..1439 land on the right day.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Remainder in [0, b) for positive b: floor_mod(-1, 7) is 6.
std::int64_t floor_mod(std::int64_t a, std::int64_t b) { return a - floor_div(a, b) * b; }

// A date that does not read counts as 1970-01-01.
std::int64_t epoch_or_zero(std::string_view date) {
  auto d = model::parse_date_text(date);
  return d ? model::epoch_day(*d) : 0;
}

Rest rest_code(std::string_view text) {
  if (text == "next_day") return Rest::next_day;
  if (text == "after_end") return Rest::after_end;
  return Rest::none;
}

// The first rule naming the pattern decides; no pattern, no rule or unknown restAfter text means
// no rest.
Rest rule_rest(const PlanInput& plan, const std::optional<std::int64_t>& pattern_id) {
  if (!pattern_id) return Rest::none;
  for (const auto& r : plan.rules.patternRules) {
    if (r.patternId == *pattern_id) return rest_code(r.restAfter);
  }
  return Rest::none;
}

const model::StaffPair* find_pair(const PlanInput& plan, std::int64_t a, std::int64_t b) {
  for (const auto& p : plan.rules.pairs) {
    if ((p.staffA == a && p.staffB == b) || (p.staffA == b && p.staffB == a)) return &p;
  }
  return nullptr;
}

// Kinds become 1 for must_rest, 2 for time and 0 otherwise; wish_allows lets kind 0 through.
Wish wish_of(const model::DayWish& w) {
  std::uint8_t kind = w.kind == "must_rest" ? 1 : w.kind == "time" ? 2 : 0;
  return {epoch_or_zero(w.date), kind, w.fromMin, w.toMin};
}

// The same person's two shifts: overlap, else the rest the earlier shift's pattern asks for.
std::optional<std::string_view> same_person_conflict(const Shift& a, const Shift& b) {
  // Half-open intervals: a shift ending at 18:00 does not overlap one starting at 18:00.
  if (a.start < b.end && b.start < a.end) return kOverlappingShift;
  // The earlier start picks whose rest applies; ties take a.
  const Shift& early = a.start <= b.start ? a : b;
  const std::int64_t later = std::max(a.start, b.start);
  switch (early.rest) {
    case Rest::next_day:
      // The next start must reach midnight two days after the early shift's date, so the whole
      // following day stays free: day 100 pushes it to day 102.
      if (later < (early.epoch + 2) * kDay) return kRestAfterShift;
      break;
    case Rest::after_end:
      // A shift ending exactly at midnight ends on its own day.
      if (later < (early.epoch + std::max<std::int64_t>(early.localEnd - 1, 0) / kDay + 2) * kDay) {
        return kRestAfterShift;
      }
      break;
    case Rest::none:
      break;
  }
  return std::nullopt;
}

std::optional<std::string_view> paired_conflict(const Shift& a, const Shift& b, bool same_day) {
  // With sameDay set, equal date text clashes even without overlap; otherwise only overlapping
  // times do.
  if (same_day && a.date == b.date) return kStaffPairConflict;
  if (a.start < b.end && b.start < a.end) return kStaffPairConflict;
  return std::nullopt;
}

// Rest rows, unknown patterns and custom rows missing a bound give no Shift, and so never clash.
std::optional<Shift> shift_of(const PlanInput& plan, const Assignment& s) {
  auto w = shift_window(plan, s);
  if (!w) return std::nullopt;
  std::int64_t e = epoch_or_zero(s.date);
  return Shift{s.staffId, e, e * kDay + w->startMin, e * kDay + w->endMin, w->endMin, rule_rest(plan, s.patternId),
               s.date};
}

std::optional<std::string_view> conflict_of(const PlanInput& plan, const Shift& a, const Shift& b) {
  if (a.staffId == b.staffId) return same_person_conflict(a, b);
  const model::StaffPair* pair = find_pair(plan, a.staffId, b.staffId);
  if (!pair) return std::nullopt;
  return paired_conflict(a, b, pair->sameDay);
}

// Walks [start, end) within its day over ranges sorted by start: covered when nothing is left.
bool ranges_cover(std::span<const model::TimeRange> sorted, std::int64_t start, std::int64_t end) {
  // c is the first minute not yet covered; a range starting at or before c pushes it to that
  // range's end. Start 480 with [0,600) and [540,1020) moves c to 600 then 1020, past end 960; a
  // range starting after c leaves a gap no later range closes.
  std::int64_t c = start;
  for (const auto& r : sorted) {
    if (c >= r.startMin) c = std::max(c, r.endMin);
  }
  return c >= end;
}

bool sorted_by_start(const std::vector<model::TimeRange>& ranges) {
  return std::is_sorted(ranges.begin(), ranges.end(),
                        [](const model::TimeRange& a, const model::TimeRange& b) { return a.startMin < b.startMin; });
}

std::vector<model::TimeRange> sorted_copy(const std::vector<model::TimeRange>& ranges) {
  std::vector<model::TimeRange> out = ranges;
  std::stable_sort(out.begin(), out.end(),
                   [](const model::TimeRange& a, const model::TimeRange& b) { return a.startMin < b.startMin; });
  return out;
}

// The working-hours part of availability. `week` holds the person's weekly hours, each entry's
// ranges sorted by start (or `sorted` is false and they are sorted on the way).
bool hours_allow(const model::Staff& s, const std::vector<std::optional<std::vector<model::TimeRange>>>* week,
                 bool sorted, std::uint32_t weekday, std::int64_t from, std::int64_t to) {
  // Plain bounds: the span, in minutes from the day's midnight, must lie within availableFrom and
  // availableTo where set.
  auto simple = [&] {
    if (s.availableFrom && from < *s.availableFrom) return false;
    if (s.availableTo && *s.availableTo < to) return false;
    return true;
  };
  if (!week) return simple();
  // Day offsets the span touches; to - 1 keeps a shift ending exactly at midnight off the next
  // day, and max(from, to - 1) keeps an empty span on its first day.
  const std::int64_t k0 = floor_div(from, kDay);
  const std::int64_t k1 = floor_div(std::max(from, to - 1), kDay);
  // The entry for the weekday k days on; null when it is past the list or unset.
  auto entry = [&](std::int64_t k) -> const std::optional<std::vector<model::TimeRange>>* {
    auto wd = static_cast<std::size_t>(floor_mod(static_cast<std::int64_t>(weekday) + k, 7));
    if (wd >= week->size() || !(*week)[wd]) return nullptr;
    return &(*week)[wd];
  };
  // A shift may span any number of days (a pattern may end far off). Past its first week and
  // before its last, every day is a whole day of a weekday already met there; and common hours that
  // pass midnight are compared with the span itself, which breaks them, if at all, on the earliest
  // or the latest such day. So the days between decide nothing and are passed over.
  auto next = [&](std::int64_t k) { return k - k0 == 7 && k1 - k > 8 ? k1 - 7 : k + 1; };
  bool any = false;
  // If no touched day has weekly hours, only the plain bounds apply.
  for (std::int64_t k = k0; k <= k1 && !any; k = next(k)) any = entry(k) != nullptr;
  if (!any) return simple();
  for (std::int64_t k = k0; k <= k1; k = next(k)) {
    // seg_start and seg_end bound day k's piece in minutes from the shift day's midnight;
    // day_start and day_end measure it from day k's midnight, so day_end may be 1440.
    const std::int64_t seg_start = std::max(from, kDay * k);
    const std::int64_t seg_end = std::min(to, kDay * (k + 1));
    const std::int64_t day_start = floor_mod(seg_start, kDay);
    const std::int64_t day_end = seg_end - kDay * k;
    if (const auto* ranges = entry(k)) {
      // Only ConflictChecker passes sorted = true, with presorted copies.
      bool covered = sorted || sorted_by_start(**ranges) ? ranges_cover(**ranges, day_start, day_end)
                                                         : ranges_cover(sorted_copy(**ranges), day_start, day_end);
      if (!covered) return false;
    } else {
      // A day without weekly hours needs bit wd of availableWeekdays set, then the plain bounds.
      auto wd = floor_mod(static_cast<std::int64_t>(weekday) + k, 7);
      if (((s.availableWeekdays >> wd) & 1) == 0) return false;
      // An availableTo beyond 1440 is hours running past midnight, so the piece is measured from
      // the shift day's midnight rather than day k's.
      const bool whole = s.availableTo && *s.availableTo > kDay;
      const std::int64_t a = whole ? seg_start : day_start;
      const std::int64_t b = whole ? seg_end : day_end;
      if (s.availableFrom && a < *s.availableFrom) return false;
      if (s.availableTo && b > *s.availableTo) return false;
    }
  }
  return true;
}

// The wishes part of availability, for one wish of the person.
bool wish_allows(const Wish& w, std::int64_t day_epoch, std::int64_t from, std::int64_t to, bool ignore_own) {
  // l is the wish day's midnight counted from the shift day's; only the part of the span on the
  // wish's day is judged.
  const std::int64_t l = (w.epoch - day_epoch) * kDay;
  const std::int64_t part_start = std::max(from, l);
  const std::int64_t part_end = std::min(to, l + kDay);
  if (part_start >= part_end) return true;
  // A must-rest wish refuses work on its day unless it is on the shift's own day and the caller
  // ignores own wishes; a spill past midnight still refuses.
  if (w.kind == 1) return ignore_own && w.epoch == day_epoch;
  // A time wish bounds that part by fromMin and toMin from its midnight: a shift from 1320 to 1560
  // against a next-day toMin 60 has part end 1560 past 1500 and is refused.
  if (w.kind == 2) {
    if (w.fromMin && part_start < l + *w.fromMin) return false;
    if (w.toMin && l + *w.toMin < part_end) return false;
  }
  return true;
}

}  // namespace

std::optional<ShiftWindow> shift_window(const PlanInput& plan, const Assignment& s) {
  // A custom row needs both bounds; a pattern row takes the first pattern with its id; others have
  // no window.
  if (s.kind == "custom" && s.fromMin && s.toMin) return ShiftWindow{*s.fromMin, *s.toMin};
  if (s.kind == "pattern" && s.patternId) {
    for (const auto& p : plan.patterns) {
      if (p.id == *s.patternId) return ShiftWindow{p.startMin, p.endMin};
    }
  }
  return std::nullopt;
}

// p.day must index plan.days; only person, date text, kind and pattern are set.
Assignment candidate_shift(const PlanInput& plan, const model::Placement& p) {
  Assignment a;
  a.staffId = p.staffId;
  a.date = plan.days[p.day].date;
  a.kind = "pattern";
  a.patternId = p.patternId;
  return a;
}

std::optional<std::string_view> pair_conflict(const PlanInput& plan, const Assignment& a, const Assignment& b) {
  auto sa = shift_of(plan, a);
  auto sb = shift_of(plan, b);
  if (!sa || !sb) return std::nullopt;
  return conflict_of(plan, *sa, *sb);
}

// day must index plan.days. Weekly hours are sorted on demand and all of allWishes is scanned for
// the person's id on each call.
bool staff_available_at(const PlanInput& plan, const PlanStaff& staff, std::size_t day, std::int64_t from,
                        std::int64_t to, bool ignore_own_must_rest) {
  const model::Staff& s = staff.staff;
  const model::PlanDay& pd = plan.days[day];
  if (!hours_allow(s, s.weeklyHours ? &*s.weeklyHours : nullptr, false, pd.weekday, from, to)) return false;
  const std::int64_t e = epoch_or_zero(pd.date);
  for (const model::DayWish& w : plan.allWishes) {
    if (w.staffId != s.id) continue;
    if (!wish_allows(wish_of(w), e, from, to, ignore_own_must_rest)) return false;
  }
  return true;
}

// An unknown person or pattern, a day outside the plan or one availableDays marks off refuses the
// placement.
bool can_place_shift(const PlanInput& plan, const model::Placement& p, std::span<const model::Placement> placed) {
  const PlanStaff* staff = nullptr;
  for (const auto& s : plan.staff) {
    if (s.staff.id == p.staffId) {
      staff = &s;
      break;
    }
  }
  if (!staff) return false;
  const model::ShiftPattern* pattern = nullptr;
  for (const auto& pat : plan.patterns) {
    if (pat.id == p.patternId) {
      pattern = &pat;
      break;
    }
  }
  if (!pattern) return false;
  if (p.day >= plan.days.size() || p.day >= staff->availableDays.size() || !staff->availableDays[p.day]) return false;
  if (!staff_available_at(plan, *staff, p.day, pattern->startMin, pattern->endMin, false)) return false;
  // A per-day time wish, as a [from, to] pair, must contain the whole pattern.
  if (p.day < staff->timeWishes.size() && staff->timeWishes[p.day]) {
    const auto& tw = *staff->timeWishes[p.day];
    if (pattern->startMin < tw[0] || pattern->endMin > tw[1]) return false;
  }
  const Assignment a = candidate_shift(plan, p);
  for (const model::Placement& q : placed) {
    // One shift per person per day, checked before the distance filter.
    if (q.staffId == p.staffId && q.day == p.day) return false;
    if (q.day >= plan.days.size()) continue;
    const std::int64_t gap = static_cast<std::int64_t>(q.day) - static_cast<std::int64_t>(p.day);
    // Only placements within two days either way are compared with the candidate; adjacent
    // assignments below are compared at any distance.
    if (gap < -2 || gap > 2) continue;
    if (pair_conflict(plan, a, candidate_shift(plan, q))) return false;
  }
  for (const Assignment& b : plan.adjacentAssignments) {
    // Other people's shifts matter only through a staff pair; skip reading them otherwise.
    if (b.staffId != a.staffId && !find_pair(plan, a.staffId, b.staffId)) continue;
    if (pair_conflict(plan, a, b)) return false;
  }
  return true;
}

std::vector<model::Finding> collect_blocking_conflicts(const PlanInput& plan,
                                                       std::span<const Assignment> assignments) {
  // Date text to day index; a repeated date keeps its first day. The keys view the plan's strings,
  // so the plan must stay unchanged during the call.
  std::unordered_map<std::string_view, std::size_t> day_of;
  for (std::size_t i = 0; i < plan.days.size(); ++i) day_of.emplace(plan.days[i].date, i);

  struct Kept {
    const Assignment* row;
    std::optional<Shift> shift;
  };
  std::vector<Kept> kept;
  for (const Assignment& a : assignments) {
    if (a.kind != "rest") kept.push_back({&a, shift_of(plan, a)});
  }
  std::vector<std::optional<Shift>> adjacent;
  adjacent.reserve(plan.adjacentAssignments.size());
  for (const Assignment& b : plan.adjacentAssignments) adjacent.push_back(shift_of(plan, b));

  std::vector<model::Finding> out;
  // The finding goes on row a, the earlier of the pair in input order; otherStaffId is set only
  // for another person's shift.
  auto report = [&](const Kept& a, std::size_t day, const Shift& sa, const Shift& sb) {
    auto code = conflict_of(plan, sa, sb);
    if (!code) return;
    // An overlap with the day before is the previous day's own finding.
    if (*code == kOverlappingShift && (sa.epoch - sb.epoch == 1 || sb.epoch - sa.epoch == 1)) return;
    model::Finding f = model::new_finding("blocking", std::string(*code));
    f.date = a.row->date;
    f.day = day;
    f.staffId = a.row->staffId;
    if (sb.staffId != sa.staffId) f.otherStaffId = sb.staffId;
    out.push_back(std::move(f));
  };
  for (std::size_t i = 0; i < kept.size(); ++i) {
    auto it = day_of.find(kept[i].row->date);
    // A row whose date is no plan day, or with no window, raises no finding of its own, yet can
    // still be the second shift of a pair.
    if (it == day_of.end() || !kept[i].shift) continue;
    const Shift& sa = *kept[i].shift;
    for (std::size_t j = i + 1; j < kept.size(); ++j) {
      if (kept[j].shift) report(kept[i], it->second, sa, *kept[j].shift);
    }
    for (const auto& sb : adjacent) {
      if (sb) report(kept[i], it->second, sa, *sb);
    }
  }
  return out;
}

// ---------------------------------------------------------------- the indexed checker

ConflictChecker::ConflictChecker(const PlanInput& plan) : plan_(&plan) {
  staffById_ = model::index_by_id(plan.staff, [](const PlanStaff& s) { return s.staff.id; });
  patternById_ = model::index_by_id(plan.patterns, [](const model::ShiftPattern& p) { return p.id; });
  // A pattern's first rule wins, as in rule_rest; the list is resorted by id after each insert.
  for (const auto& r : plan.rules.patternRules) {
    if (!model::find_by_id(restByPattern_, r.patternId)) {
      restByPattern_.emplace_back(r.patternId, rest_code(r.restAfter));
      std::sort(restByPattern_.begin(), restByPattern_.end(),
                [](auto& a, auto& b) { return a.first < b.first; });
    }
  }
  dayEpoch_.reserve(plan.days.size());
  for (const auto& d : plan.days) dayEpoch_.push_back(epoch_or_zero(d.date));

  const std::size_t n = plan.staff.size();
  weekSorted_.resize(n);
  wishes_.resize(n);
  partners_.resize(n);
  adjacent_.resize(n);
  // Weekly hours are copied with each entry sorted by start, so available_at can pass sorted =
  // true; unset entries stay unset.
  for (std::size_t i = 0; i < n; ++i) {
    const model::Staff& s = plan.staff[i].staff;
    if (s.weeklyHours) {
      for (const auto& entry : *s.weeklyHours) {
        weekSorted_[i].push_back(entry ? std::optional(sorted_copy(*entry)) : std::nullopt);
      }
    }
  }
  for (const model::DayWish& w : plan.allWishes) {
    // Wishes are grouped by staff position; those naming an unknown person are dropped.
    if (auto pos = staff_position(w.staffId)) wishes_[*pos].push_back(wish_of(w));
  }
  // Only the first entry naming two people counts.
  for (const auto& pair : plan.rules.pairs) {
    // Each pair is recorded from both sides; a self-pair, or a side not in plan.staff, is not
    // recorded for that side.
    for (auto [me, other] : {std::pair{pair.staffA, pair.staffB}, std::pair{pair.staffB, pair.staffA}}) {
      auto pos = staff_position(me);
      if (!pos || me == other) continue;
      auto& list = partners_[*pos];
      bool known = std::any_of(list.begin(), list.end(), [&](const Partner& p) { return p.staffId == other; });
      if (!known) list.push_back({other, pair.sameDay});
    }
  }
  // Runs after partners_ is filled: each person keeps the adjacent shifts of themselves and their
  // partners, the only ones that can clash with them.
  for (const Assignment& b : plan.adjacentAssignments) {
    auto sb = shift_of(plan, b);
    if (!sb) continue;
    for (std::size_t i = 0; i < n; ++i) {
      if (plan.staff[i].staff.id == b.staffId || partner(i, b.staffId)) adjacent_[i].push_back(*sb);
    }
  }
}

std::optional<std::size_t> ConflictChecker::staff_position(std::int64_t staff_id) const {
  const std::uint32_t* p = model::find_by_id(staffById_, staff_id);
  if (!p) return std::nullopt;
  return *p;
}

std::optional<std::size_t> ConflictChecker::pattern_position(std::int64_t pattern_id) const {
  const std::uint32_t* p = model::find_by_id(patternById_, pattern_id);
  if (!p) return std::nullopt;
  return *p;
}

Rest ConflictChecker::rest_of(std::int64_t pattern_id) const {
  const Rest* r = model::find_by_id(restByPattern_, pattern_id);
  return r ? *r : Rest::none;
}

const ConflictChecker::Partner* ConflictChecker::partner(std::size_t staff_pos, std::int64_t other) const {
  for (const Partner& p : partners_[staff_pos]) {
    if (p.staffId == other) return &p;
  }
  return nullptr;
}

// As conflict_of, but the pair is looked up in the partner list at a_pos.
bool ConflictChecker::conflicts(std::size_t a_pos, const Shift& a, const Shift& b) const {
  if (a.staffId == b.staffId) return same_person_conflict(a, b).has_value();
  const Partner* p = partner(a_pos, b.staffId);
  return p && paired_conflict(a, b, p->sameDay).has_value();
}

// staff_pos and day must be in range; staff_available_at's checks, using presorted hours, grouped
// wishes and cached epochs.
bool ConflictChecker::available_at(std::size_t staff_pos, std::size_t day, std::int64_t from, std::int64_t to,
                                   bool ignore_own_must_rest) const {
  const model::Staff& s = plan_->staff[staff_pos].staff;
  const auto* week = s.weeklyHours ? &weekSorted_[staff_pos] : nullptr;
  if (!hours_allow(s, week, true, plan_->days[day].weekday, from, to)) return false;
  const std::int64_t e = dayEpoch_[day];
  for (const Wish& w : wishes_[staff_pos]) {
    if (!wish_allows(w, e, from, to, ignore_own_must_rest)) return false;
  }
  return true;
}

// Follows can_place_shift step by step through the indexes; placed shifts with an unknown pattern
// are skipped, having no window there either.
bool ConflictChecker::can_place(const model::Placement& p, std::span<const model::Placement> placed) const {
  auto pos = staff_position(p.staffId);
  if (!pos) return false;
  auto pat = pattern_position(p.patternId);
  if (!pat) return false;
  const PlanStaff& staff = plan_->staff[*pos];
  const model::ShiftPattern& pattern = plan_->patterns[*pat];
  if (p.day >= plan_->days.size() || p.day >= staff.availableDays.size() || !staff.availableDays[p.day]) return false;
  if (!available_at(*pos, p.day, pattern.startMin, pattern.endMin, false)) return false;
  if (p.day < staff.timeWishes.size() && staff.timeWishes[p.day]) {
    const auto& tw = *staff.timeWishes[p.day];
    if (pattern.startMin < tw[0] || pattern.endMin > tw[1]) return false;
  }
  const Rest rest = rest_of(p.patternId);
  const std::int64_t e = dayEpoch_[p.day];
  const Shift a{p.staffId, e, e * kDay + pattern.startMin, e * kDay + pattern.endMin, pattern.endMin, rest,
                plan_->days[p.day].date};
  // Without partners, others' placements cannot clash with this person, so only the person's own
  // are compared.
  const bool has_partners = !partners_[*pos].empty();
  for (const model::Placement& q : placed) {
    if (q.staffId == p.staffId) {
      if (q.day == p.day) return false;
    } else if (!has_partners) {
      continue;
    }
    if (q.day >= plan_->days.size()) continue;
    const std::int64_t gap = static_cast<std::int64_t>(q.day) - static_cast<std::int64_t>(p.day);
    if (gap < -2 || gap > 2) continue;
    auto qpat = pattern_position(q.patternId);
    if (!qpat) continue;
    const model::ShiftPattern& qp = plan_->patterns[*qpat];
    const std::int64_t qe = dayEpoch_[q.day];
    const Shift b{q.staffId, qe, qe * kDay + qp.startMin, qe * kDay + qp.endMin, qp.endMin, rest_of(q.patternId),
                  plan_->days[q.day].date};
    if (conflicts(*pos, a, b)) return false;
  }
  for (const Shift& b : adjacent_[*pos]) {
    if (conflicts(*pos, a, b)) return false;
  }
  return true;
}

}  // namespace harvo::engine
