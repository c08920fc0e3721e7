/*
 * Builds the month's work report for the whole company. It reads the basis and loads and checks
 * the stores' legal settings. It builds the blocks that count on that basis and turns them into
 * worked-day rows for the labour-law findings. It keeps the overlap warnings that touch the month,
 * then lists every person and date in the month that has a plan, counted blocks or a recorded day,
 * each with all three beside each other. The reply ends with its object keys sorted.
 */
#include "company/reports/work_report.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "company/commands/operation.hpp"
#include "company/records/report.hpp"
#include "company/reports/legal_findings.hpp"
#include "company/reports/member_settings.hpp"
#include "company/reports/overlaps.hpp"
#include "company/reports/work_entries.hpp"

namespace harvo::company {

namespace {

// An absent key returns a function-local static empty list, so the caller always gets a reference
// that outlives the call; a temporary here would dangle.
const std::vector<WorkBlock>& blocks_at(const WorkEntryMap& map, const WorkKey& key) {
  static const std::vector<WorkBlock> none;
  auto it = map.find(key);
  return it == map.end() ? none : it->second;
}

// Returns the first recorded day with this person and date text, scanning the whole list; null
// also when the document has no actual-day list at all.
const ActualDay* actual_day_of(const Company& company, const WorkKey& key) {
  if (!company.actualDays) return nullptr;
  for (const ActualDay& d : *company.actualDays) {
    if (d.personId == key.first && d.date == key.second) return &d;
  }
  return nullptr;
}

}  // namespace

// Anything but a string exactly "plan" or "actual" gives the choose-basis text, including a
// missing key, other letter case or a payload that is not an object.
Outcome<std::string> read_basis_arg(const json::Value& payload) {
  const json::Value* v = payload.is_object() ? payload.find("basis") : nullptr;
  if (v && v->is_string() && (v->as_string() == "plan" || v->as_string() == "actual")) return v->as_string();
  return std::unexpected(std::string(kChooseBasis));
}

Outcome<json::Value> company_work_report(const Company& company, const json::Value& payload,
                                                            std::int32_t year, std::uint32_t month) {
  auto basis = read_basis_arg(payload);
  if (!basis) return std::unexpected(basis.error());
  const bool actual = *basis == "actual";
  auto settings = load_member_legal_settings(company.stores);
  if (!settings) return std::unexpected(settings.error());
  // Refusing here, before any entries are built, keeps company_work_days from silently dropping
  // people whose home store has no settings.
  if (auto missing = check_home_stores(company, *settings)) return std::unexpected(*missing);

  const WorkEntryMap counted = company_work_entries(company, actual);
  const std::vector<model::WorkDayRow> rows = company_work_days(company, counted, *settings, actual);
  const std::string prefix = month_prefix(year, month);

  json::Array warnings;
  // A warning is kept when any one of its dates starts with the month prefix, so a warning whose
  // dates fall in two months shows in both months' reports.
  for (OverlapWarning& w : overlap_warnings(company.people, counted)) {
    if (std::ranges::any_of(w.dates, [&](const std::string& d) { return d.starts_with(prefix); })) {
      warnings.emplace_back(std::move(w.message));
    }
  }

  // The plan is built again so each day can show it next to what counts, even on the plan basis
  // where both come from the same duties.
  const WorkEntryMap planned = planned_work_entries(company.duties);
  // The set joins the keys of the plan, the counted blocks and the recorded days, each once.
  // Example: person 5 planned on one date and recorded on the next gives two rows, even when a
  // recorded day has no blocks.
  std::set<WorkKey> keys;
  for (const auto& [key, _] : planned) keys.insert(key);
  for (const auto& [key, _] : counted) keys.insert(key);
  if (company.actualDays) {
    for (const ActualDay& d : *company.actualDays) keys.insert({d.personId, d.date});
  }
  json::Array days;
  for (const WorkKey& key : keys) {
    // Keys come out of the set ordered by person, then date text, so the days keep that order.
    if (!key.second.starts_with(prefix)) continue;
    WorkDay day;
    day.personId = key.first;
    day.date = key.second;
    day.planned = blocks_at(planned, key);
    day.blocks = blocks_at(counted, key);
    // recorded is set from the record's existence alone, so a recorded day with no blocks still
    // reads as recorded.
    if (const ActualDay* a = actual_day_of(company, key)) {
      day.recorded = true;
      day.actual = *a;
      day.note = a->note;
    }
    days.push_back(work_day_to_value(day));
  }

  // Counts every recorded day in the month, including those without blocks.
  std::uint64_t actual_count = 0;
  if (company.actualDays) {
    for (const ActualDay& d : *company.actualDays) actual_count += d.date.starts_with(prefix) ? 1 : 0;
  }

  json::Value reply = json::Object{};
  reply.set("revision", company.revision);
  reply.set("basis", *basis);
  reply.set("days", std::move(days));
  reply.set("legal", legal_report_to_value(company_legal_findings(company.people, rows, *settings, year, month, *basis)));
  reply.set("warnings", std::move(warnings));
  reply.set("actualDays", actual_count);
  return json::sorted_by_key(std::move(reply));
}

}  // namespace harvo::company
