/*
 * Decides whether a duty may stand, first against its store's plan alone and then against the
 * company's other duties, returning the first refusal or nothing. PlacementIndex maps person and
 * store ids to positions and, for each store, builds a ConflictChecker and a two-way table of
 * kept-apart partners from the plan's staff pairs. DutyChecker adds each duty's time span and a
 * per-person list of duty positions. These must be kept in step with company.duties through
 * duty_appended, last_duty_removed or reindex. check_placed then visits only the duties that can
 * refuse a duty, in document order. The free functions build a fresh index for a single question.
 */
#include "company/planner/duty_checks.hpp"

#include <algorithm>

#include "company/storage/policy_check.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

namespace {

// Worked bounds: a night duty with fromMin 1320, toMin 1800 and breakMin 60 passes only if
// breakStartMin lies in 1320..1740, so that the break fits wholly inside the duty. restAfter must
// be one of the three values that duty_span understands.
bool times_valid(const Duty& d) {
  if (!model::is_valid_date_text(d.date)) return false;
  if (d.fromMin < 0 || d.fromMin > 1439) return false;
  // End must follow start and may reach 2880, the end of the following day, while the start itself
  // must fall within the duty's own date.
  if (!(d.fromMin < d.toMin && d.toMin <= 2880)) return false;
  if (d.breakMin < 0 || d.breakMin >= d.toMin - d.fromMin) return false;
  if (d.breakStartMin < d.fromMin || d.breakStartMin + d.breakMin > d.toMin) return false;
  return d.restAfter == "none" || d.restAfter == "next_day" || d.restAfter == "after_end";
}

// The run of working days through `d`: the day itself and its unbroken neighbours in `sorted`.
std::int64_t run_through(const std::vector<std::int64_t>& sorted, std::int64_t d) {
  // Expects `sorted` ascending without repeats, and counts `d` whether or not it is in it. For
  // example, with {3,4,5,7} and d=6, lower_bound stops at 7. Going back, it finds 5, 4 and 3,
  // giving a run of 4. Going forward, 7 matches and the run becomes 5.
  std::int64_t run = 1;
  auto at = std::lower_bound(sorted.begin(), sorted.end(), d);
  // Days before d, going back while they follow each other.
  std::int64_t want = d - 1;
  for (auto it = at; it != sorted.begin();) {
    --it;
    if (*it != want) break;
    ++run;
    --want;
  }
  auto after = at;
  // Steps past `d` itself when it is present, so the day is counted once, through the initial 1.
  if (after != sorted.end() && *after == d) ++after;
  want = d + 1;
  for (auto it = after; it != sorted.end() && *it == want; ++it, ++want) ++run;
  return run;
}

}  // namespace

// ---------------------------------------------------------------- placement

PlacementIndex::PlacementIndex(const std::vector<Person>& people, const StorePlans& plans) : people_(&people) {
  // Maps each person's staff id to that person's position in `people`.
  personById_ = model::index_by_id(people, [](const Person& p) { return p.staff.id; });
  stores_.reserve(plans.size());
  for (const auto& [id, plan] : plans) {
    // The partners table starts empty and is filled from the plan's pairs below.
    Store s{id, &plan, engine::ConflictChecker(plan), {}};
    for (const model::StaffPair& pair : plan.rules.pairs) {
      // Each pair is entered from both sides, so a lookup by either person finds the other.
      for (auto [me, other] : {std::pair{pair.staffA, pair.staffB}, std::pair{pair.staffB, pair.staffA}}) {
        auto& list = s.partners[me];
        // Several pairs naming the same two people merge into one entry, whose sameDay becomes
        // true if any of those pairs sets it.
        auto known = std::find_if(list.begin(), list.end(), [&](const Store::Partner& p) { return p.personId == other; });
        if (known == list.end()) {
          list.push_back({other, pair.sameDay});
        } else {
          known->sameDay = known->sameDay || pair.sameDay;
        }
      }
    }
    stores_.push_back(std::move(s));
  }
  // stores_ keeps the order in which `plans` iterates, and storeById_ maps each store id to that
  // position.
  std::vector<std::int64_t> ids;
  for (const Store& s : stores_) ids.push_back(s.id);
  storeById_ = model::index_by_id(ids, [](std::int64_t id) { return id; });
}

std::optional<std::size_t> PlacementIndex::person_position(std::int64_t person_id) const {
  const std::uint32_t* p = model::find_by_id(personById_, person_id);
  return p ? std::optional<std::size_t>(*p) : std::nullopt;
}

std::optional<std::size_t> PlacementIndex::store_position(std::int64_t store_id) const {
  const std::uint32_t* p = model::find_by_id(storeById_, store_id);
  return p ? std::optional<std::size_t>(*p) : std::nullopt;
}

// Rules are tried in a fixed order and the first failure is the answer. For example, a closed day
// is reported before a missing or inactive person. `where` is written only when every rule passes.
std::optional<std::string_view> PlacementIndex::check(const Duty& d, PlacedDuty* where) const {
  if (!times_valid(d)) return kDutyTimesWrong;
  auto store = store_position(d.storeId);
  if (!store) return kDutyStoreMissing;
  const Store& s = stores_[*store];
  const model::PlanInput& plan = *s.plan;
  DatePosition day = date_position(plan.days, d.date);
  if (!day.found) return kDutyDateOutside;
  if (!plan.days[day.index].open) return kDutyStoreClosed;
  auto person = person_position(d.personId);
  if (!person) return kDutyPersonMissing;
  const Person& p = (*people_)[*person];
  if (!p.conditionsConfirmed) return kDutyConditionsUnconfirmed;
  // A person absent from the store plan's staff is not a member of this store, even when known to
  // the company.
  auto staff = s.checker.staff_position(d.personId);
  if (!staff) return kDutyNotMember;
  if (p.staff.status != "active") return kDutyNotActive;
  const model::PlanStaff& ps = plan.staff[*staff];
  // An availableDays list shorter than the plan's days counts as unavailable for the days it does
  // not cover.
  if (day.index >= ps.availableDays.size() || !ps.availableDays[day.index] ||
      !s.checker.available_at(*staff, day.index, d.fromMin, d.toMin, false)) {
    return kDutyUnavailable;
  }
  if (where) *where = {*person, *store, *staff, day.index};
  return std::nullopt;
}

// ---------------------------------------------------------------- against the other duties

DutyChecker::DutyChecker(const Company& company, const StorePlans& plans)
    : company_(&company), placement_(company.people, plans) {
  reindex();
}

// spans_ grows to reach `pos`. The position is appended to its person's list, which stays
// ascending only because callers index positions in rising order.
void DutyChecker::index(std::uint32_t pos) {
  const Duty& d = company_->duties[pos];
  if (spans_.size() <= pos) spans_.resize(pos + 1);
  spans_[pos] = duty_span(d);
  byPerson_[d.personId].push_back(pos);
}

void DutyChecker::reindex() {
  spans_.clear();
  // Lists are emptied, but their keys stay, so a person left without duties keeps an empty entry.
  for (auto& [id, list] : byPerson_) list.clear();
  for (std::size_t i = 0; i < company_->duties.size(); ++i) index(static_cast<std::uint32_t>(i));
}

// Must be called right after a duty is pushed onto company.duties, so the last position is the new
// duty.
void DutyChecker::duty_appended() { index(static_cast<std::uint32_t>(company_->duties.size() - 1)); }

// Must be called after the pop, so the current size is the removed position. That position is the
// highest ever indexed, so it can only sit at the back of one person's list, and the search stops
// there.
void DutyChecker::last_duty_removed() {
  const auto pos = static_cast<std::uint32_t>(company_->duties.size());
  for (auto& [id, list] : byPerson_) {
    if (!list.empty() && list.back() == pos) {
      list.pop_back();
      break;
    }
  }
  spans_.resize(pos);
}

// Unknown people get the shared empty none_, so callers can always iterate the result.
const std::vector<std::uint32_t>& DutyChecker::duties_of(std::int64_t person_id) const {
  auto it = byPerson_.find(person_id);
  return it == byPerson_.end() ? none_ : it->second;
}

// The placement must pass first, because check_placed relies on the positions it fills into
// `where`.
std::optional<std::string_view> DutyChecker::check(const Duty& duty, std::optional<std::int64_t> excluded) const {
  PlacedDuty where;
  if (auto refused = placement_.check(duty, &where)) return refused;
  return check_placed(duty, where, excluded);
}

std::optional<std::string_view> DutyChecker::check_placed(const Duty& duty, const PlacedDuty& where,
                                                          std::optional<std::int64_t> excluded) const {
  const Company& company = *company_;
  const Person& person = placement_.people()[where.person];
  const PlacementIndex::Store& store = placement_.store(where.store);
  const DutySpan me = duty_span(duty);

  // Only the person's own duties and, in this store, those of people kept apart from them can
  // refuse the duty; they are visited in document order as a scan of all duties would.
  const std::vector<PlacementIndex::Store::Partner>* partners = nullptr;
  // When the person has no kept-apart partner in this store, only their own duties are scanned and
  // nothing is copied.
  if (auto it = store.partners.find(duty.personId); it != store.partners.end()) partners = &it->second;
  const std::vector<std::uint32_t>& mine = duties_of(duty.personId);
  const std::vector<std::uint32_t>* order = &mine;
  if (partners) {
    // Partners' duties count only in this store, whereas the person's own duties count in every
    // store. Sorting the merged positions restores document order.
    others_.assign(mine.begin(), mine.end());
    for (const auto& partner : *partners) {
      for (std::uint32_t pos : duties_of(partner.personId)) {
        if (company.duties[pos].storeId == duty.storeId) others_.push_back(pos);
      }
    }
    std::sort(others_.begin(), others_.end());
    order = &others_;
  }

  // The first seven characters of the date text name the month, and the totals below count only
  // other duties whose date begins with them.
  const std::string_view month = std::string_view(duty.date).substr(0, 7);
  std::int64_t month_minutes = 0;
  std::int64_t month_early = 0;
  days_.clear();
  for (std::uint32_t pos : *order) {
    const Duty& o = company.duties[pos];
    // Skips the saved copy of a duty being edited, so that it cannot clash with itself.
    if (excluded && o.id == *excluded) continue;
    const DutySpan& os = spans_[pos];
    if (o.personId != duty.personId) {
      // Reached only when partners was set, because `mine` holds just the person's own duties. So
      // the partner is always found here.
      const auto partner = std::find_if(partners->begin(), partners->end(),
                                        [&](const auto& p) { return p.personId == o.personId; });
      // A partner's duty refuses when the times overlap, or when the pair asks for different dates
      // and the dates match. Either way, a partner's duty never enters the totals.
      if (spans_overlap(me, os) || (partner->sameDay && o.date == duty.date)) return kDutyPairApart;
      continue;
    }
    if (spans_overlap(me, os)) return kDutyOverlap;
    // Whichever duty starts first must release its person before the other starts. With restAfter
    // "none", restUntil equals end, so back-to-back duties pass this test and are then held to
    // travel time.
    const bool other_first = os.start < me.start;
    const DutySpan& earlier = other_first ? os : me;
    const DutySpan& later = other_first ? me : os;
    if (later.start < earlier.restUntil) return kDutyRestAfter;
    const std::int64_t travel = other_first ? travel_minutes(company, o.storeId, duty.storeId)
                                            : travel_minutes(company, duty.storeId, o.storeId);
    // The gap from the earlier end to the later start must cover travel from the earlier duty's
    // store to the later one's. Within one store that travel is 0.
    if (later.start - earlier.end < travel) return kDutyTravel;
    if (starts_with(o.date, month)) {
      month_minutes += work_minutes(o);
      if (o.early) ++month_early;
    }
    // Own duties of every month feed the run and block rules, one entry per duty before
    // de-duplication.
    days_.push_back(os.epoch);
  }

  // For example, with a cap of 9600 minutes, 9300 already worked and a new duty of 480 minus a
  // 60-minute break, 9720 exceeds the cap and the duty is refused.
  if (person.maxMonthMinutes && month_minutes + work_minutes(duty) > *person.maxMonthMinutes) {
    return kDutyMonthMinutes;
  }
  if (person.maxEarlyCount && month_early + (duty.early ? 1 : 0) > *person.maxEarlyCount) return kDutyMonthEarly;

  const PlanningPolicy& policy = company.planningPolicy;
  // When both the person and the policy set a run limit, the smaller applies, so 6 and 5 give 5.
  // Otherwise whichever one is set applies.
  const bool policy_limit = policy.enabled && policy.maxConsecutive > 0;
  std::optional<std::int64_t> limit;
  if (person.staff.maxConsecutive) {
    limit = *person.staff.maxConsecutive;
    if (policy_limit) limit = std::min<std::int64_t>(*limit, policy.maxConsecutive);
  } else if (policy_limit) {
    limit = policy.maxConsecutive;
  }
  const bool block_rule = policy.enabled && policy.restDaysPerBlock > 0;
  if (limit || block_rule) {
    // run_through needs sorted unique days, and several duties on one day count as one worked day.
    std::sort(days_.begin(), days_.end());
    days_.erase(std::unique(days_.begin(), days_.end()), days_.end());
  }
  // The new duty's day is counted even when no other duty falls on it.
  if (limit && run_through(days_, me.epoch) > *limit) return kDutyConsecutive;
  if (block_rule) {
    const auto [b, e] = new_year_week_range(duty.date);
    // Counts other worked days inside the half-open block [b, e), then the new day if it lies
    // inside too. With 2 required rest days, at most 5 worked days are allowed, so a sixth is
    // refused.
    std::int64_t worked = std::count_if(days_.begin(), days_.end(),
                                        [&](std::int64_t x) { return x >= b && x < e && x != me.epoch; });
    if (me.epoch >= b && me.epoch < e) ++worked;
    if (worked > 7 - static_cast<std::int64_t>(policy.restDaysPerBlock)) return kDutyBlockRest;
  }

  if (duty.lateTask && policy.enabled && policy.assignLateTasks) {
    const PersonProfile* profile = profile_of(policy, duty.personId);
    // The duty needs a late pattern and a profile. "closing" needs canClose, "cleaning" needs
    // canClean, and any other task text is refused.
    bool ok = is_late_duty(policy, duty) && profile &&
              ((*duty.lateTask == "closing" && profile->canClose) || (*duty.lateTask == "cleaning" && profile->canClean));
    if (!ok) return kDutyLateTask;
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- one-off questions

std::optional<std::string> check_duty_placement(const std::vector<Person>& people, const StorePlans& plans,
                                                const Duty& duty) {
  // Builds a whole index for one duty. Callers with many duties to check should keep a
  // PlacementIndex or DutyChecker instead.
  PlacementIndex index(people, plans);
  if (auto refused = index.check(duty)) return std::string(*refused);
  return std::nullopt;
}

std::optional<std::string> check_company_duties(const Company& company, const StorePlans& plans, const Duty& duty,
                                                std::optional<std::int64_t> excluded) {
  DutyChecker checker(company, plans);
  if (auto refused = checker.check(duty, excluded)) return std::string(*refused);
  return std::nullopt;
}

}  // namespace harvo::company
