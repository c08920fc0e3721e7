/*
 * Brings first-format documents to the current format. For each store it reads the months present
 * in its snapshot's actual-work table and lists each month's rows. It maps each row's staff id to
 * a company person through the source links and groups the rows by person, date and store. Each
 * person and date then starts from the planned blocks, and each store's group replaces that
 * store's blocks. The days become the document's actual-day list, the format becomes 2 and the
 * list is validated.
 */
#include "company/storage/format_upgrade.hpp"

#include <algorithm>
#include <map>
#include <tuple>
#include <vector>

#include "company/storage/actual_days_check.hpp"
#include "company/storage/decimal.hpp"
#include "company/reports/work_entries.hpp"
#include "company/storage/snapshot.hpp"
#include "db/actual_work.hpp"
#include "error_text.hpp"
#include "model/break_start.hpp"
#include "model/time_checks.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

using GroupKey = std::tuple<std::int64_t, std::string, std::int64_t>;  // person, date, store
using Groups = std::map<GroupKey, std::vector<model::ActualWork>>;

// Each month text is the first seven characters of a row's date, split at its first dash. Both
// halves must parse as decimals and pass month_guard before the month's rows are listed.
Outcome<void> collect_store_rows(const Company& company, const Branch& store, Groups& groups) {
  auto conn = load_store_snapshot(store);
  if (!conn) return std::unexpected(conn.error());
  auto months = conn->query_list("SELECT DISTINCT substr(date,1,7) FROM actual_work",
                                 [](const db::Statement& st) { return st.text(0); });
  if (!months) return std::unexpected(user_error_text(months.error()));
  for (const std::string& text : *months) {
    std::size_t dash = text.find('-');
    if (dash == std::string::npos) return std::unexpected(std::string(kUpgradeBadMonth));
    auto year = parse_decimal<std::int32_t>(std::string_view(text).substr(0, dash));
    if (!year) return std::unexpected(user_error_text(year.error()));
    auto month = parse_decimal<std::uint32_t>(std::string_view(text).substr(dash + 1));
    if (!month) return std::unexpected(user_error_text(month.error()));
    if (auto g = model::month_guard(*year, *month); !g) return std::unexpected(g.error());
    auto rows = db::list_actual_work(*conn, *year, *month);
    if (!rows) return std::unexpected(user_error_text(rows.error()));
    for (model::ActualWork& row : *rows) {
      // One row whose staff id has no source link to a person aborts the whole upgrade.
      auto person = linked_person(company.sources, store.id, row.staffId);
      if (!person) return std::unexpected(std::string(kUpgradeNoPerson));
      groups[GroupKey{*person, row.date, store.id}].push_back(std::move(row));
    }
  }
  return {};
}

// Every block of this store is removed from the day, even when none of its rows is worked, so such
// a store's planned blocks vanish from the day. Defaults come from the first planned block of the
// store found before the removal.
Outcome<void> add_group(ActualDay& day, std::int64_t store_id,
                                           const std::vector<model::ActualWork>& rows) {
  std::optional<WorkBlock> defaults;
  for (const WorkBlock& b : day.blocks) {
    if (b.storeId == store_id) {
      defaults = b;
      break;
    }
  }
  std::erase_if(day.blocks, [&](const WorkBlock& b) { return b.storeId == store_id; });
  for (const model::ActualWork& row : rows) {
    // Notes are kept from rows whether worked or not, joined by a newline; blank notes are
    // skipped.
    if (!text::trim_white_space(row.note).empty()) {
      if (!day.note.empty()) day.note += '\n';
      day.note += row.note;
    }
    if (!row.worked) continue;
    WorkBlock block;
    block.storeId = store_id;
    block.label = "実績";
    // Missing times fall back to the planned block. Without a plan the start and end are required
    // and the break falls back to 0.
    if (defaults) {
      block.fromMin = row.startMin.value_or(defaults->fromMin);
      block.toMin = row.endMin.value_or(defaults->toMin);
      block.breakMin = row.breakMin.value_or(defaults->breakMin);
    } else {
      if (!row.startMin) return std::unexpected(std::string(kUpgradeNoStart));
      if (!row.endMin) return std::unexpected(std::string(kUpgradeNoEnd));
      block.fromMin = *row.startMin;
      block.toMin = *row.endMin;
      block.breakMin = row.breakMin.value_or(0);
    }
    // The break start is always recomputed from the new times, never copied from the plan.
    block.breakStartMin = model::default_break_start(block.fromMin, block.toMin, block.breakMin);
    day.blocks.push_back(std::move(block));
  }
  return {};
}

}  // namespace

Outcome<void> upgrade_company_actuals(Company& company) {
  // A current-format document must carry its actual-day list; nothing else is changed.
  if (company.format == 2) {
    if (!company.actualDays) return std::unexpected(std::string(kUpgradeNoActuals));
    return {};
  }
  if (company.format != 1) return std::unexpected(std::string(kUpgradeTooNew));

  Groups groups;
  const WorkEntryMap planned = planned_work_entries(company.duties);
  for (const Branch& store : company.stores) {
    if (auto r = collect_store_rows(company, store, groups); !r) return r;
  }

  std::map<std::pair<std::int64_t, std::string>, ActualDay> days;
  for (const auto& [key, rows] : groups) {
    const auto& [person, date, store] = key;
    // The first group of a person and date creates the day and copies all that date's planned
    // blocks. Blocks of stores without rows stay as planned.
    auto [it, created] = days.try_emplace({person, date});
    ActualDay& day = it->second;
    if (created) {
      day.personId = person;
      day.date = date;
      if (auto p = planned.find({person, date}); p != planned.end()) day.blocks = p->second;
    }
    if (auto r = add_group(day, store, rows); !r) return r;
  }

  std::vector<ActualDay> converted;
  converted.reserve(days.size());
  // The map yields the days ordered by person, then date text.
  for (auto& [key, day] : days) converted.push_back(std::move(day));
  company.actualDays = std::move(converted);
  company.format = 2;
  // The document is already changed here, so a failed validation leaves it converted but invalid.
  return validate_actual_days(company);
}

}  // namespace harvo::company
