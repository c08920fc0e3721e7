/*
 * Measures how far one store's day falls short when its staffing is judged from the company's
 * duties. The free functions build what they need for one answer. StoreMeter keeps an index from
 * epoch day to the positions of the store's duties. It gives each distinct duty shape (from, to,
 * break length, break start) a negative pattern id in its own copy of the plan, and rebuilds its
 * staffing table only after a new shape has appeared. Call duty_appended or last_duty_removed
 * after those exact changes to the company's duties, or reindex after any other change, so the
 * stored positions stay in step.
 */
#include "company/planner/shortfall.hpp"

#include <algorithm>
#include <map>

#include "company/planner/duty_time.hpp"

namespace harvo::company {

namespace {

// A day is timed when a date-specific need names its date or its weekday's entry is set; a weekday
// past the end of weekdayNeeds counts as untimed.
bool time_mode(const model::PlanInput& plan, const model::PlanDay& day) {
  for (const model::DateNeeds& dn : plan.rules.dateNeeds) {
    if (dn.date == day.date) return true;
  }
  const auto& week = plan.rules.weekdayNeeds;
  return day.weekday < week.size() && week[day.weekday].has_value();
}

// Any kind other than busy or quiet uses the normal minimum.
std::int64_t minimum_for(const model::CoverageGroup& g, const std::string& kind) {
  if (kind == "busy") return g.busy;
  if (kind == "quiet") return g.quiet;
  return g.normal;
}

// `persons`: the distinct person ids on duty, ascending.
std::int64_t groups_missing(const model::PlanInput& plan, const std::vector<std::int64_t>& persons,
                            std::size_t day) {
  if (plan.coverage.empty()) return 0;
  const std::string& kind = plan.days[day].kind;
  std::int64_t sum = 0;
  // With no staff at all, every group lacks its full minimum for the day's kind.
  if (plan.staff.empty()) {
    for (const auto& g : plan.coverage) sum += minimum_for(g, kind);
    return sum;
  }
  for (const auto& g : plan.coverage) {
    std::int64_t covered = 0;
    for (const model::PlanStaff& s : plan.staff) {
      // Only people on duty count, and each counts at most once per group however many of their
      // roles the group shares.
      if (!std::binary_search(persons.begin(), persons.end(), s.staff.id)) continue;
      const bool shares = std::any_of(s.staff.roleIds.begin(), s.staff.roleIds.end(), [&](std::int64_t r) {
        return std::find(g.roleIds.begin(), g.roleIds.end(), r) != g.roleIds.end();
      });
      if (shares) ++covered;
    }
    // Example: a busy minimum of 3 with 1 covered adds 2. With 5 covered it adds 0, and the
    // surplus does not offset other groups.
    sum += std::max<std::int64_t>(0, minimum_for(g, kind) - covered);
  }
  return sum;
}

}  // namespace

std::int64_t shortage_minutes(const engine::DayStaffing& staffing) {
  std::int64_t sum = 0;
  for (const engine::TimeStaffing& row : staffing.rows) {
    // Example: a 30-minute timed slot missing 2 adds 60, and an untimed row missing 2 adds 120.
    sum += staffing.timed ? (row.endMin - row.startMin) * row.missing : 60 * row.missing;
  }
  return sum;
}

std::int64_t coverage_group_shortage(const std::vector<Duty>& duties, const model::PlanInput& plan,
                                     std::int64_t store_id, std::size_t day) {
  if (day >= plan.days.size()) return 0;
  std::vector<std::int64_t> persons;
  for (const Duty& d : duties) {
    if (d.storeId == store_id && d.date == plan.days[day].date) persons.push_back(d.personId);
  }
  // Sorting and deduplicating count a person with two duties once and let groups_missing
  // binary-search the list.
  std::sort(persons.begin(), persons.end());
  persons.erase(std::unique(persons.begin(), persons.end()), persons.end());
  return groups_missing(plan, persons, day);
}

engine::DayStaffing store_day_shortages(const Company& company, const model::PlanInput& plan, std::int64_t store_id,
                                    std::size_t day) {
  // A day outside the plan has no table (callers pass days of the plan).
  if (day >= plan.days.size()) return {};
  StoreMeter meter(company, plan, store_id);
  return meter.staffing(day);
}

std::int64_t total_shortage(const std::vector<std::int64_t>& store_ids, std::size_t day_count,
                            const Company& company, const StorePlans& plans) {
  if (plans.empty()) return 0;
  // Days are capped by the first plan's day count here and by each store's own count in the loop
  // below.
  const std::size_t days = std::min(day_count, plans.begin()->second.days.size());
  std::map<std::int64_t, std::unique_ptr<StoreMeter>> meters;
  std::int64_t sum = 0;
  for (std::int64_t id : store_ids) {
    auto plan = plans.find(id);
    if (plan == plans.end()) continue;
    auto& meter = meters[id];
    // One meter per store id, built on first use and kept for later entries with that id.
    if (!meter) meter = std::make_unique<StoreMeter>(company, plan->second, id);
    for (std::size_t p = 0; p < days && p < plan->second.days.size(); ++p) sum += meter->day_shortfall(p);
  }
  return sum;
}

// ---------------------------------------------------------------- the indexed meter

std::size_t StoreMeter::ShapeHash::operator()(const Shape& s) const {
  std::size_t h = 0;
  // Each field in turn multiplies the running hash by 1000003 and xors in the field's hash.
  auto mix = [&](std::int64_t v) { h = h * 1000003u ^ std::hash<std::int64_t>()(v); };
  mix(std::get<0>(s));
  mix(std::get<1>(s));
  mix(std::get<2>(s));
  mix(std::get<3>(s));
  return h;
}

StoreMeter::StoreMeter(const Company& company, const model::PlanInput& plan, std::int64_t store_id)
    : company_(&company), plan_(&plan), storeId_(store_id), measured_(plan) {
  for (const model::PlanDay& d : plan.days) {
    dayEpoch_.push_back(date_epoch_day(d.date));
    dayTimed_.push_back(time_mode(plan, d));
    anyTimed_ = anyTimed_ || dayTimed_.back();
  }
  reindex();
}

std::int64_t StoreMeter::shape_id(const Duty& d) {
  Shape key{d.fromMin, d.toMin, d.breakMin, d.breakStartMin};
  auto it = shapes_.find(key);
  if (it != shapes_.end()) return it->second;
  // New shapes get ids -1, -2, … in the order they are first seen, and that shape's first duty's
  // label names the pattern.
  const std::int64_t id = -static_cast<std::int64_t>(shapes_.size() + 1);
  shapes_.emplace(key, id);
  measured_.patterns.push_back({id, d.label, d.fromMin, d.toMin, d.breakMin, 0});
  measured_.rules.patternRules.push_back({id, d.breakStartMin, d.restAfter});
  // The table is built from measured_, so any added pattern forces a rebuild on the next staffing
  // call.
  tableStale_ = true;
  return id;
}

void StoreMeter::index(std::uint32_t pos) {
  const Duty& d = company_->duties[pos];
  // Every position gets a slot, so last_duty_removed can look up any position; duties of other
  // stores keep 0 and are not indexed.
  if (dutyEpoch_.size() <= pos) dutyEpoch_.resize(pos + 1, 0);
  if (d.storeId != storeId_) return;
  const std::int64_t e = date_epoch_day(d.date);
  dutyEpoch_[pos] = e;
  byEpoch_[e].push_back(pos);
  // Shapes are only needed on timed days, so they are registered here only when some day is timed.
  if (anyTimed_) shape_id(d);
}

void StoreMeter::reindex() {
  dutyEpoch_.clear();
  // The lists are emptied but their keys are kept.
  for (auto& [e, list] : byEpoch_) list.clear();
  for (std::size_t i = 0; i < company_->duties.size(); ++i) index(static_cast<std::uint32_t>(i));
}

void StoreMeter::duty_appended() { index(static_cast<std::uint32_t>(company_->duties.size() - 1)); }

// Called after the company's last duty was dropped, so the new size equals that duty's old
// position. Because positions are appended in ascending order, it can only be the tail of its
// day's list.
void StoreMeter::last_duty_removed() {
  const auto pos = static_cast<std::uint32_t>(company_->duties.size());
  if (pos < dutyEpoch_.size()) {
    auto it = byEpoch_.find(dutyEpoch_[pos]);
    if (it != byEpoch_.end() && !it->second.empty() && it->second.back() == pos) it->second.pop_back();
    dutyEpoch_.resize(pos);
  }
}

const std::vector<std::uint32_t>& StoreMeter::dated(std::int64_t epoch) const {
  auto it = byEpoch_.find(epoch);
  // none_ stays empty, so a day without duties still yields a valid reference.
  return it == byEpoch_.end() ? none_ : it->second;
}

void StoreMeter::persons_on_duty(std::size_t day) {
  persons_.clear();
  const std::string& date = plan_->days[day].date;
  for (std::uint32_t pos : dated(dayEpoch_[day])) {
    const Duty& d = company_->duties[pos];
    // Different date texts can read as the same epoch day, so only exact matches with the plan's
    // date text count.
    if (d.date == date) persons_.push_back(d.personId);
  }
  std::sort(persons_.begin(), persons_.end());
  persons_.erase(std::unique(persons_.begin(), persons_.end()), persons_.end());
}

std::int64_t StoreMeter::coverage(std::size_t day) {
  persons_on_duty(day);
  return groups_missing(*plan_, persons_, day);
}

// Feeds the table the duties of the day before as well as the day itself. It reuses rows_, which
// only grows, and n counts the rows in use.
const engine::DayStaffing& StoreMeter::staffing(std::size_t day) {
  const std::int64_t e = dayEpoch_[day];
  const bool timed = dayTimed_[day];
  const auto& before = dated(e - 1);
  const auto& same = dated(e);
  std::size_t n = 0;
  auto add = [&](std::uint32_t pos) {
    const Duty& d = company_->duties[pos];
    if (n == rows_.size()) rows_.emplace_back();
    model::Assignment& a = rows_[n++];
    a.staffId = d.personId;
    a.date = d.date;
    a.fromMin = d.fromMin;
    a.toMin = d.toMin;
    a.breakMin = d.breakMin;
    a.overMustRest = false;
    if (timed) {
      a.kind = "pattern";
      a.patternId = shape_id(d);
    } else {
      a.kind = "custom";
      a.patternId.reset();
    }
  };
  // Document order over both days, as the table would see the company's duties.
  std::size_t i = 0, j = 0;
  while (i < before.size() || j < same.size()) {
    // A merge of two ascending position lists, e.g. before {2,9} and same {5} give 2, 5, 9.
    if (j == same.size() || (i < before.size() && before[i] < same[j])) {
      add(before[i++]);
    } else {
      add(same[j++]);
    }
  }
  // This check must come after the rows are built, because add may have registered new shapes.
  if (tableStale_ || !table_) {
    table_ = std::make_unique<engine::StaffingTable>(measured_);
    tableStale_ = false;
  }
  table_->build(std::span<const model::Assignment>(rows_.data(), n), day, out_);
  persons_on_duty(day);
  out_.assigned = static_cast<std::int64_t>(persons_.size());
  // On an open day the table's missing count is raised to the groups' shortage when that is
  // larger; closed days keep the table's value.
  if (plan_->days[day].open) out_.missing = std::max(out_.missing, groups_missing(*plan_, persons_, day));
  return out_;
}

std::int64_t StoreMeter::day_shortfall(std::size_t day) {
  const engine::DayStaffing& s = staffing(day);
  // persons_ was filled by the staffing call just above, so that call must come first. Example: 90
  // shortage minutes and 2 missing group members give 90 + 120 = 210.
  return shortage_minutes(s) + 60 * groups_missing(*plan_, persons_, day);
}

}  // namespace harvo::company
