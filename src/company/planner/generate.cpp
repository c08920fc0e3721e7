/*
 * Fills the chosen stores' open days with duties built from shift patterns, greedily.
 * generate_company_duties first drops the unlocked duties of the selected stores on the chosen
 * dates. It then runs up to three passes from that same base, each visiting days and stores in a
 * different order. It keeps the duty list with the lowest total shortfall and finally assigns late
 * tasks on it. Within a pass, fill gathers a store day's candidates that pass placement. It then
 * repeatedly places the best-scoring one that passes the full check and lowers the day's
 * shortfall. Run keeps the DutyChecker and every StoreMeter in step with company.duties.
 */
#include "company/planner/generate.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <unordered_set>

#include "company/planner/duty_checks.hpp"
#include "company/planner/duty_time.hpp"
#include "company/planner/late_tasks.hpp"
#include "company/planner/shortfall.hpp"
#include "model/break_start.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

// Leaves id 0, since a real id is drawn only when a candidate is placed. The break start and
// restAfter come from the first rule for the pattern, falling back to default_break_start and
// "none". The duty is early when any early pattern matches both store and pattern.
Duty duty_from_pattern(const std::vector<EarlyPattern>& early_patterns, const model::PlanInput& plan,
                       std::int64_t store_id, std::int64_t person_id, std::size_t day,
                       const model::ShiftPattern& pattern) {
  Duty d;
  d.id = 0;
  d.personId = person_id;
  d.storeId = store_id;
  d.date = plan.days[day].date;
  d.patternId = pattern.id;
  d.label = pattern.name;
  d.fromMin = pattern.startMin;
  d.toMin = pattern.endMin;
  d.breakMin = pattern.breakMin;
  d.locked = false;
  d.lateTask.reset();
  const model::PatternRule* rule = nullptr;
  for (const model::PatternRule& r : plan.rules.patternRules) {
    if (r.patternId == pattern.id) {
      rule = &r;
      break;
    }
  }
  if (rule && rule->breakStartMin) {
    d.breakStartMin = *rule->breakStartMin;
  } else {
    d.breakStartMin = model::default_break_start(pattern.startMin, pattern.endMin, pattern.breakMin);
  }
  d.early = std::any_of(early_patterns.begin(), early_patterns.end(), [&](const EarlyPattern& x) {
    return x.storeId == store_id && x.patternId == pattern.id;
  });
  d.restAfter = rule ? rule->restAfter : "none";
  return d;
}

namespace {

// Keeps the result in [0, m) for negative input, so -3 gives 9997 for m 10000.
std::int64_t floor_mod(std::int64_t a, std::int64_t m) {
  std::int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// Pass 0 goes forward and pass 1 backward. Pass 2 groups days by index mod 7 and keeps each group
// ascending, so 10 days give 0,7,1,8,2,9,3,4,5,6.
std::vector<std::size_t> day_order(int pass, std::size_t days) {
  std::vector<std::size_t> order(days);
  for (std::size_t i = 0; i < days; ++i) order[i] = i;
  if (pass == 1) std::reverse(order.begin(), order.end());
  if (pass == 2) {
    std::stable_sort(order.begin(), order.end(), [](std::size_t a, std::size_t b) { return a % 7 < b % 7; });
  }
  return order;
}

struct Candidate {
  Duty duty;
  PlacedDuty where;
  bool alive = true;
};

// One generation run over the company, which it changes in place pass by pass.
class Run {
 public:
  // Builds one meter per selected store. The month and width_ come from the plans' first entry,
  // and width_ is capped at day_count.
  Run(Company& company, const StorePlans& plans, const std::vector<std::int64_t>& ids, std::size_t day_count)
      : company_(company), plans_(plans), ids_(ids), dayCount_(day_count), checker_(company, plans) {
    for (std::int64_t id : ids_) {
      auto& m = meters_[id];
      if (!m) m = std::make_unique<StoreMeter>(company_, plans_.at(id), id);
    }
    const model::PlanInput& first = plans_.begin()->second;
    width_ = std::min(dayCount_, first.days.size());
    const YearMonth prev = model::previous_month(first.year, first.month);
    thisMonth_ = month_prefix(first.year, first.month);
    prevMonth_ = month_prefix(prev.year, prev.month);
  }

  // company_.duties is replaced wholesale, so the checker and every meter must rebuild from
  // scratch before the pass.
  void start_pass(const std::vector<Duty>& duties, std::int64_t next_id) {
    company_.duties = duties;
    company_.nextId = next_id;
    checker_.reindex();
    for (auto& [id, m] : meters_) m->reindex();
  }

  void pass(int number) {
    for (std::size_t p : day_order(number, width_)) {
      for (std::int64_t s : store_order(number, p)) fill(s, p);
    }
  }

  std::int64_t total() {
    std::int64_t sum = 0;
    for (std::int64_t id : ids_) {
      StoreMeter& m = *meters_.at(id);
      for (std::size_t p = 0; p < width_ && p < m.plan().days.size(); ++p) sum += m.day_shortfall(p);
    }
    return sum;
  }

 private:
  using YearMonth = model::YearMonth;

  // Visits first the stores with the least slack, where slack is available staff minus peak need,
  // floored at 0. Ties go by (id + pass) mod 10000, so the tie order rotates with the pass. For
  // example, in pass 2, ids 3 and 9998 get turns 5 and 0, so 9998 goes first.
  std::vector<std::int64_t> store_order(int pass, std::size_t p) const {
    struct Key {
      std::int64_t id;
      std::int64_t slack;
      std::int64_t turn;
    };
    std::vector<Key> keys;
    for (std::int64_t id : ids_) {
      const model::PlanInput& plan = plans_.at(id);
      std::int64_t slack = 0;
      if (p < plan.days.size()) {
        std::int64_t available = 0;
        for (const model::PlanStaff& s : plan.staff) {
          if (p < s.availableDays.size() && s.availableDays[p]) ++available;
        }
        slack = std::max<std::int64_t>(0, available - model::day_need_peak(plan, p));
      }
      keys.push_back({id, slack, floor_mod(id + pass, 10000)});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      return a.slack != b.slack ? a.slack < b.slack : a.turn < b.turn;
    });
    std::vector<std::int64_t> out;
    for (const Key& k : keys) out.push_back(k.id);
    return out;
  }

  // Every meter and the checker learn of a placed duty, since it can affect other stores through
  // the person.
  void appended() {
    checker_.duty_appended();
    for (auto& [id, m] : meters_) m->duty_appended();
  }

  void fill(std::int64_t s, std::size_t p) {
    const model::PlanInput& plan = plans_.at(s);
    if (p >= plan.days.size() || !plan.days[p].open) return;
    StoreMeter& meter = *meters_.at(s);
    // e is the day's current shortfall; when it is 0, no duty can help, so nothing is tried.
    std::int64_t e = meter.day_shortfall(p);
    if (e == 0) return;

    candidates_.clear();
    // Tries each available staff member with each pattern. The placement positions are kept so
    // check_placed can skip the placement rules.
    for (const model::PlanStaff& staff : plan.staff) {
      if (p >= staff.availableDays.size() || !staff.availableDays[p]) continue;
      for (const model::ShiftPattern& pattern : plan.patterns) {
        Candidate c{duty_from_pattern(company_.earlyPatterns, plan, s, staff.staff.id, p, pattern), {}, true};
        if (!checker_.placement().check(c.duty, &c.where)) candidates_.push_back(std::move(c));
      }
    }

    // Each round places at most one candidate, so the candidate count bounds the rounds. The loop
    // ends sooner when nothing helps or the shortfall reaches 0.
    for (std::size_t pick = 0; pick < candidates_.size(); ++pick) {
      Candidate* choice = nullptr;
      std::int64_t choice_score = 0;
      std::int64_t choice_f = 0;
      for (Candidate& c : candidates_) {
        if (!c.alive) continue;
        // Duties are only ever added within a pass, so a refusal stays a refusal.
        if (checker_.check_placed(c.duty, c.where, std::nullopt)) {
          c.alive = false;
          continue;
        }
        // A trial placement only this store's meter sees, undone in reverse order. The checker is
        // not told, so the trial duty never blocks the other candidates.
        company_.duties.push_back(c.duty);
        meter.duty_appended();
        const std::int64_t f = meter.day_shortfall(p);
        company_.duties.pop_back();
        meter.last_duty_removed();
        const std::int64_t gain = e - f;
        // Only candidates that lower the shortfall by at least one unit compete.
        if (gain < 1) continue;
        const std::int64_t sc = score(c, s, p, gain);
        // The strict comparison makes the earlier candidate, in staff then pattern order, win a
        // tie.
        if (!choice || sc > choice_score) {
          choice = &c;
          choice_score = sc;
          choice_f = f;
        }
      }
      if (!choice) break;
      // The chosen candidate stays alive, but in the next round the overlap rule refuses it
      // against its own placed copy.
      Duty placed = choice->duty;
      placed.id = company_.nextId++;
      company_.duties.push_back(std::move(placed));
      appended();
      e = choice_f;
      if (e == 0) break;
    }
  }

  // Gain dominates at 100000 per unit. For example, with gain 1, 4800 month minutes and a
  // 420-minute duty, the score is 100000 - 480 - 42 = 99478. A store other than home then takes
  // 12000 off.
  std::int64_t score(const Candidate& c, std::int64_t s, std::size_t p, std::int64_t gain) const {
    const Duty& duty = c.duty;
    const Person& person = checker_.placement().people()[c.where.person];
    const model::PlanStaff& staff = plans_.at(s).staff[c.where.staff];
    const PlanningPolicy& policy = company_.planningPolicy;
    const std::string_view month = std::string_view(duty.date).substr(0, 7);

    std::int64_t month_minutes = 0;
    dates_.clear();
    for (std::uint32_t pos : checker_.duties_of(duty.personId)) {
      const Duty& o = company_.duties[pos];
      if (!starts_with(o.date, month)) continue;
      month_minutes += work_minutes(o);
      dates_.push_back(o.date);
    }
    std::sort(dates_.begin(), dates_.end());
    const auto distinct_days = static_cast<std::int64_t>(std::unique(dates_.begin(), dates_.end()) - dates_.begin());
    const std::int64_t w = work_minutes(duty);

    std::int64_t sc = 100000 * gain - month_minutes / 10 - w / 10;
    if (s != person.homeStoreId) sc -= 12000;
    if (p < staff.fixedDays.size() && staff.fixedDays[p]) sc += 4000;
    // Each rest-day wish and each other selected store where the person is a member and which is
    // open that day costs 20000.
    std::int64_t rest_wish = p < staff.preferRestDays.size() && staff.preferRestDays[p] ? 1 : 0;
    std::int64_t elsewhere = 0;
    for (const Membership& m : person.memberships) {
      if (m.storeId == s || std::find(ids_.begin(), ids_.end(), m.storeId) == ids_.end()) continue;
      auto plan = plans_.find(m.storeId);
      if (plan != plans_.end() && p < plan->second.days.size() && plan->second.days[p].open) ++elsewhere;
    }
    sc -= 20000 * (rest_wish + elsewhere);
    if (person.staff.desiredHours) {
      // desiredHours is in hours. For example, with a desire of 160 hours (9600 minutes), 9400
      // minutes worked and a 420-minute duty, the person goes 220 minutes over, costing 2200.
      sc -= 10 * std::max<std::int64_t>(0, month_minutes + w - *person.staff.desiredHours * 60);
    }
    if (person.staff.desiredDays) {
      // Counts the distinct dates worked this month plus this one, and charges 3000 for each
      // beyond desiredDays.
      sc -= 3000 * std::max<std::int64_t>(0, distinct_days + 1 - *person.staff.desiredDays);
    }
    if (!policy.enabled) return sc;

    const ShiftClass* cls = duty.patternId && !policy.shiftClasses.empty()
                                ? first_shift_class(policy, s, *duty.patternId)
                                : nullptr;
    // Counts the person's duties of the same shift class kind in the previous month and in this
    // month up to this date, each costing 1800.
    if (policy.balanceShifts && cls) {
      std::int64_t n = 0;
      for (std::uint32_t pos : checker_.duties_of(duty.personId)) {
        const Duty& o = company_.duties[pos];
        const bool counted = starts_with(o.date, prevMonth_) || (starts_with(o.date, thisMonth_) && o.date <= duty.date);
        if (!counted || !o.patternId) continue;
        const ShiftClass* oc = first_shift_class(policy, o.storeId, *o.patternId);
        if (oc && oc->kind == cls->kind) ++n;
      }
      sc -= 1800 * n;
    }
    const PersonProfile* profile = profile_of(policy, duty.personId);
    // Adds a bonus when none of the store's duties on that date belongs to someone of the same
    // grade.
    if (policy.mixGrades && profile && profile->grade != "unspecified") {
      bool same_grade = false;
      const StoreMeter& meter = *meters_.at(s);
      for (std::uint32_t pos : meter.duties_dated(meter.day_epoch(p))) {
        const Duty& o = company_.duties[pos];
        if (o.date != duty.date) continue;
        const PersonProfile* op = profile_of(policy, o.personId);
        if (op && op->grade == profile->grade) {
          same_grade = true;
          break;
        }
      }
      if (!same_grade) sc += 3500;
    }
    if (policy.assignLateTasks && cls && cls->kind == "late" && profile && (profile->canClean || profile->canClose)) {
      sc += 2500;
    }
    return sc;
  }

  Company& company_;
  const StorePlans& plans_;
  const std::vector<std::int64_t>& ids_;
  std::size_t dayCount_;
  std::size_t width_ = 0;
  std::string thisMonth_;
  std::string prevMonth_;
  DutyChecker checker_;
  std::map<std::int64_t, std::unique_ptr<StoreMeter>> meters_;
  std::vector<Candidate> candidates_;
  // Views into the dates of company_.duties; they are valid only within one score call.
  mutable std::vector<std::string_view> dates_;
};

}  // namespace

Outcome<void> generate_company_duties(Company& company, const StorePlans& plans,
                                                         const std::vector<std::int64_t>& store_ids,
                                                         std::size_t day_count, const GenerationClock& clock) {
  // Fails when no store is chosen or any chosen store has no plan.
  if (store_ids.empty()) return std::unexpected(std::string(kGenerateNoStores));
  for (std::int64_t id : store_ids) {
    if (!plans.contains(id)) return std::unexpected(std::string(kGenerateNoStores));
  }
  const model::PlanInput& first = plans.begin()->second;
  std::vector<std::string> dates;
  for (std::size_t i = 0; i < day_count && i < first.days.size(); ++i) dates.push_back(first.days[i].date);

  const std::unordered_set<std::string_view> month_dates(dates.begin(), dates.end());
  std::vector<Duty> base;
  base.reserve(company.duties.size());
  // Moves every kept duty into base. Dropped are unlocked duties of selected stores dated on one
  // of the chosen dates.
  for (Duty& d : company.duties) {
    const bool selected = std::find(store_ids.begin(), store_ids.end(), d.storeId) != store_ids.end();
    if (!d.locked && selected && month_dates.contains(d.date)) continue;
    base.push_back(std::move(d));
  }
  const std::int64_t base_next = company.nextId;

  std::vector<Duty> best = base;
  std::int64_t best_next = base_next;
  // Starts at the maximum so the first pass always becomes the best.
  std::int64_t best_total = std::numeric_limits<std::int64_t>::max();
  const auto started = clock.now();
  {
    Run run(company, plans, store_ids, day_count);
    // Each pass restarts from the same base and next id, so passes do not build on one another.
    for (int pass = 0; pass < 3; ++pass) {
      run.start_pass(base, base_next);
      run.pass(pass);
      const std::int64_t total = run.total();
      if (total < best_total) {
        best = company.duties;
        best_next = company.nextId;
        best_total = total;
      }
      if (best_total == 0) break;
      const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(clock.now() - started).count();
      // Time is checked only between passes, so a started pass always runs to its end.
      if (elapsed > clock.limitSeconds) break;
    }
  }
  company.duties = std::move(best);
  company.nextId = best_next;
  // Late tasks are assigned only once, on the best result.
  assign_late_tasks(company, store_ids, dates);
  return {};
}

}  // namespace harvo::company
