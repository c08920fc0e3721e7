/*
 * Edits the company's list of duties for the open month. duty_op and carry_op build the stores'
 * plan inputs for ctx.year and ctx.month and run each candidate through the company-wide duty
 * checks before writing it. New duties take their ids from company.nextId. delete_duty_op and
 * lock_month_op change the list directly, without checks. A refused candidate stops duty_op with
 * the check's text, while carry_op counts it and goes on.
 */
#include "company/ops/duty_ops.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "company/planner/duty_checks.hpp"
#include "company/planner/generate.hpp"
#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "company/storage/decimal.hpp"
#include "error_text.hpp"
#include "model/calendar.hpp"

namespace harvo::company {
namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }

bool has(const std::vector<std::int64_t>& ids, std::int64_t id) { return std::ranges::find(ids, id) != ids.end(); }

// Whether the duty sits where it sat: same store, pattern, times and break. Date, person, label,
// flags and late task do not count.
bool same_placement(const Duty& a, const Duty& b) {
  return a.storeId == b.storeId && a.patternId == b.patternId && a.fromMin == b.fromMin && a.toMin == b.toMin &&
         a.breakMin == b.breakMin && a.breakStartMin == b.breakStartMin;
}

// A pattern duty moved to a new place takes the pattern's times, break, label, early flag and rest.
Outcome<Duty> shape_from_pattern(const Company& company, const StorePlans& plans, const Duty& sent) {
  auto plan = plans.find(sent.storeId);
  if (plan == plans.end()) return fail(kDutyPlanStoreMissing);
  // patternId is dereferenced without a check, so callers reach this only for duties that have a
  // pattern.
  auto pattern = std::ranges::find(plan->second.patterns, *sent.patternId, &model::ShiftPattern::id);
  if (pattern == plan->second.patterns.end()) return fail(kDutyPatternMissing);
  // The date becomes an index into the plan's days; a date that is not among them is refused.
  DatePosition day = date_position(plan->second.days, sent.date);
  if (!day.found) return fail(kDutyDateMissing);
  Duty shaped =
      duty_from_pattern(company.earlyPatterns, plan->second, sent.storeId, sent.personId, day.index, *pattern);
  // Only the id, the lock and the late task come from what was sent. The person and the date enter
  // through duty_from_pattern's arguments.
  shaped.id = sent.id;
  shaped.locked = sent.locked;
  shaped.lateTask = sent.lateTask;
  return shaped;
}

}  // namespace

Outcome<Changed> duty_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto sent = company_arg<Duty>(ctx.payload, "duty");
  if (!sent) return std::unexpected(sent.error());
  // The month is checked as a text prefix of the date, so a date must be written in the form
  // month_prefix produces.
  if (!sent->date.starts_with(month_prefix(ctx.year, ctx.month))) return fail(kDutyOutsideMonth);

  std::optional<Duty> old;
  // An id of 0 means a new duty; any other id must already be in the document.
  if (sent->id != 0) {
    auto stored = std::ranges::find(company.duties, sent->id, &Duty::id);
    if (stored == company.duties.end()) return fail(kDutyMissing);
    old = *stored;
  }
  auto plans = build_store_plan_inputs(company, ctx.year, ctx.month);
  if (!plans) return std::unexpected(plans.error());

  Duty duty = *sent;
  // A new duty always counts as moved. A stored one counts as moved only when its store, pattern,
  // times or break differ, so a change of person, label or flags keeps the stored times.
  const bool moved = !old || !same_placement(*old, *sent);
  // A duty without a pattern keeps the times sent and is only relabelled. A pattern duty that did
  // not move is kept exactly as sent.
  if (!sent->patternId) {
    duty.label = kCustomDutyLabel;
  } else if (moved) {
    auto shaped = shape_from_pattern(company, *plans, *sent);
    if (!shaped) return std::unexpected(shaped.error());
    duty = std::move(*shaped);
  }

  std::optional<std::int64_t> replaced;
  if (old) replaced = old->id;
  // When editing, the stored duty's id goes to the check as the one being replaced; a new duty
  // passes none.
  if (auto refused = check_company_duties(company, *plans, duty, replaced)) return std::unexpected(*refused);

  if (old) {
    *std::ranges::find(company.duties, old->id, &Duty::id) = std::move(duty);
  } else {
    // Post-increment: the duty takes the current counter, and the counter moves past it.
    duty.id = company.nextId++;
    company.duties.push_back(std::move(duty));
  }
  return Changed{};
}

Outcome<Changed> delete_duty_op(OpContext& ctx) {
  auto id = company_arg<std::int64_t>(ctx.payload, "id");
  if (!id) return std::unexpected(id.error());
  auto& duties = ctx.company.duties;
  auto stored = std::ranges::find(duties, *id, &Duty::id);
  if (stored == duties.end()) return fail(kDutyMissing);
  // There is no month or lock check here: any stored duty can be removed by its id.
  duties.erase(stored);
  return Changed{};
}

Outcome<Changed> lock_month_op(OpContext& ctx) {
  auto store_ids = company_arg<std::vector<std::int64_t>>(ctx.payload, "storeIds");
  if (!store_ids) return std::unexpected(store_ids.error());
  auto locked = company_arg<bool>(ctx.payload, "locked");
  if (!locked) return std::unexpected(locked.error());
  const std::string prefix = month_prefix(ctx.year, ctx.month);
  // Duties of other months or of unlisted stores keep their lock flag.
  for (Duty& d : ctx.company.duties) {
    if (has(*store_ids, d.storeId) && d.date.starts_with(prefix)) d.locked = *locked;
  }
  return Changed{};
}

Outcome<Changed> carry_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto store_ids = company_arg<std::vector<std::int64_t>>(ctx.payload, "storeIds");
  if (!store_ids) return std::unexpected(store_ids.error());

  const model::YearMonth before = model::previous_month(ctx.year, ctx.month);
  const std::string previous = month_prefix(before.year, before.month);
  std::vector<Duty> copies;
  for (const Duty& d : company.duties) {
    if (has(*store_ids, d.storeId) && d.date.starts_with(previous)) copies.push_back(d);
  }
  auto plans = build_store_plan_inputs(company, ctx.year, ctx.month);
  if (!plans) return std::unexpected(plans.error());

  const std::uint32_t month_days = model::days_in_month(ctx.year, ctx.month);
  std::int64_t skipped = 0;
  // One checker serves the whole loop. Each accepted copy is followed by duty_appended, so the
  // checker learns of the new duty before the next copy is checked.
  DutyChecker checker(company, *plans);
  for (Duty& copy : copies) {
    // The day is read from character 8 on. Clamping with min keeps substr from throwing
    // out_of_range on a date shorter than 8 characters.
    std::string_view day_text = std::string_view(copy.date).substr(std::min<std::size_t>(8, copy.date.size()));
    auto day = parse_decimal<std::uint32_t>(day_text);
    if (!day) return std::unexpected(user_error_text(day.error()));
    if (*day > month_days) continue;  // the 31st has no place in a month of 30 days
    copy.date = model::format_date_text({ctx.year, ctx.month, *day});
    // With id 0 and no lock, the check sees a new duty, and copies never carry the previous
    // month's lock.
    copy.id = 0;
    copy.locked = false;
    // A refusal here is counted and the copy dropped, not returned as an error.
    if (checker.check(copy, std::nullopt)) {
      ++skipped;
      continue;
    }
    copy.id = company.nextId++;
    company.duties.push_back(std::move(copy));
    checker.duty_appended();
  }

  std::string notice = "同じ日付に写しました。条件に合わない勤務は" + std::to_string(skipped) + "件見送りました。";
  Changed changed;
  changed.extra.push_back(json::Member{"notice", json::Value(std::move(notice))});
  return changed;
}

}  // namespace harvo::company
