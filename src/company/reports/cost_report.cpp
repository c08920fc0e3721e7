/*
 * Builds the monthly cost reply for a company. It checks the payload's pins and basis, then loads
 * each store's legal settings and requires every person's home store to have them. Any overlap
 * warning dated inside the guard window stops the report. Work days and legal findings are
 * computed over every date; the cost rows use only the month's days, with overtime and holiday
 * minutes taken from the legal month rows. Each person's total is then split across stores by the
 * minutes in the raw work entries, and store, staff and overall totals are gathered into one
 * key-sorted JSON object.
 */
#include "company/reports/cost_report.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "company/commands/operation.hpp"
#include "company/records/report.hpp"
#include "company/reports/cost_split.hpp"
#include "company/reports/legal_findings.hpp"
#include "company/reports/member_settings.hpp"
#include "company/reports/overlaps.hpp"
#include "company/reports/work_entries.hpp"
#include "company/reports/work_report.hpp"
#include "company/storage/cost_pins.hpp"
#include "legal/labour_cost.hpp"
#include "legal/saturating.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

using legal::sat_add;

namespace {

// The first day of the month before and the last day of the month after.
std::pair<std::string, std::string> guard_window(std::int32_t year, std::uint32_t month) {
  // For March 2024 the window runs from 2024-02-01 to 2024-04-30.
  const model::YearMonth before = model::previous_month(year, month);
  const model::YearMonth after = model::next_month(year, month);
  return {model::format_date_text({before.year, before.month, 1}),
          model::format_date_text({after.year, after.month, model::days_in_month(after.year, after.month)})};
}

// An absent, zero or negative rate is not usable and is listed in `ratesUnset`.
bool rate_usable(const legal::WageRate& r) { return r.rate && *r.rate > 0; }

// One person's positive worked minutes at one store in the month. The date set's size becomes that
// store's day count, so two blocks on the same date count as one day.
struct PersonStore {
  std::int64_t minutes = 0;
  std::set<std::string> dates;
};

}  // namespace

Outcome<json::Value> company_cost_report(const Company& company, std::int32_t year,
                                                            std::uint32_t month, const json::Value& payload) {
  // Each refusal is passed back unchanged before any further work is done.
  if (auto pins = check_cost_pins(company, payload); !pins) return std::unexpected(pins.error());
  auto basis = read_basis_arg(payload);
  if (!basis) return std::unexpected(basis.error());
  // Any other accepted basis selects the other entry set in both `company_work_entries` and
  // `company_work_days`.
  const bool actual = *basis == "actual";
  const std::string prefix = month_prefix(year, month);
  auto settings = load_member_legal_settings(company.stores);
  if (!settings) return std::unexpected(settings.error());
  // This must come before the loop: `settings->at` throws `std::out_of_range` for a home store
  // without settings.
  if (auto missing = check_home_stores(company, *settings)) return std::unexpected(*missing);

  // Entries cover every date, not only the month, because the overlap check and the legal windows
  // look beyond it.
  const WorkEntryMap entries = company_work_entries(company, actual);
  const auto [from, to] = guard_window(year, month);
  for (const OverlapWarning& w : overlap_warnings(company.people, entries)) {
    // Dates compare as `YYYY-MM-DD` text, which orders like the dates themselves. Overlaps outside
    // the window do not block the report.
    if (std::ranges::any_of(w.dates, [&](const std::string& d) { return from <= d && d <= to; })) {
      return std::unexpected(w.message + " " + std::string(kOverlapBlocksCost));
    }
  }

  const std::vector<model::WorkDayRow> rows = company_work_days(company, entries, *settings, actual);
  // The legal check gets every row and cuts its own window from them. Only the cost uses
  // `month_rows`.
  const legal::LegalReport legal = company_legal_findings(company.people, rows, *settings, year, month, *basis);
  std::vector<model::WorkDayRow> month_rows;
  for (const model::WorkDayRow& r : rows) {
    if (r.date.starts_with(prefix)) month_rows.push_back(r);
  }

  std::map<std::int64_t, StoreTotal> stores;
  // Each store is seeded with zero totals, so stores without work still appear in the reply.
  for (const Branch& b : company.stores) stores[b.id].storeId = b.id;

  json::Array staff;
  std::int64_t total = 0;
  std::set<std::string> rates_unset;
  json::Array wages_unset;
  for (const Person& person : company.people) {
    const MemberSettings& home = settings->at(person.homeStoreId);
    const std::int64_t id = person.staff.id;
    std::int64_t overtime = 0;
    std::int64_t holiday = 0;
    // Without a legal month row for this person, overtime and holiday minutes stay 0.
    auto row_of = std::ranges::find(legal.month, id, &legal::LegalMonthRow::staffId);
    if (row_of != legal.month.end()) {
      overtime = row_of->overtimeMin;
      holiday = row_of->holidayWorkMin;
    }
    const model::CostRow row = legal::compute_cost_row(
        person.staff, month_rows, home.rates,
        legal::cost_totals_of(id, overtime, holiday, home.legal.otOverThresholdMin));
    // Missing wages and rates are reported only for people with at least one costed day. The rates
    // checked are the home store's, and the set removes duplicate keys and sorts them.
    if (row.days > 0) {
      if (!person.staff.hourlyWage && !person.staff.monthlyWage) wages_unset.emplace_back(id);
      for (const legal::WageRate& r : home.rates) {
        if (!rate_usable(r)) rates_unset.insert(r.key);
      }
    }

    std::map<std::int64_t, PersonStore> by_store;
    // Entries are keyed by (person id, date text). `lower_bound` lands on the person's first date
    // of the month, and the loop ends at the next person or at the break on the first later date.
    for (auto it = entries.lower_bound({id, prefix}); it != entries.end() && it->first.first == id; ++it) {
      if (!it->first.second.starts_with(prefix)) break;
      for (const WorkBlock& b : it->second) {
        // From 540 to 1080 with a 60-minute break gives 480. Blocks that come to zero or less are
        // skipped, which keeps every `StoreMinutes` above 0.
        const std::int64_t w = legal::sat_sub(legal::sat_sub(b.toMin, b.fromMin), b.breakMin);
        if (w <= 0) continue;
        PersonStore& ps = by_store[b.storeId];
        ps.minutes = sat_add(ps.minutes, w);
        ps.dates.insert(it->first.second);
      }
    }
    std::vector<StoreMinutes> minutes;
    for (const auto& [store_id, ps] : by_store) {
      if (!stores.contains(store_id)) return std::unexpected(std::string("勤務先の店舗が見つかりません。控えから戻してください"));
      minutes.push_back({store_id, ps.minutes});
    }
    // `by_store` iterates in ascending store id, the order `split_by_minutes` expects, and
    // `shares[i]` belongs to `minutes[i]`.
    const std::vector<std::int64_t> shares = split_by_minutes(row.total, minutes);
    for (std::size_t i = 0; i < minutes.size(); ++i) {
      const PersonStore& ps = by_store[minutes[i].storeId];
      StoreTotal& st = stores[minutes[i].storeId];
      st.minutes = sat_add(st.minutes, ps.minutes);
      st.total = sat_add(st.total, shares[i]);
      // The store's day count is the number of distinct dates the person worked there.
      st.staff.push_back({id, ps.minutes, ps.dates.size(), shares[i]});
    }
    total = sat_add(total, row.total);
    staff.push_back(cost_row_to_value(row));
  }

  json::Array store_list;
  // Stores come out in ascending id because `stores` is a map.
  for (const auto& [_, st] : stores) store_list.push_back(store_total_to_value(st));
  json::Array rates;
  for (const std::string& key : rates_unset) rates.emplace_back(key);

  json::Value reply = json::Object{};
  reply.set("revision", company.revision);
  reply.set("basis", *basis);
  reply.set("staff", std::move(staff));
  reply.set("stores", std::move(store_list));
  reply.set("total", total);
  reply.set("ratesUnset", std::move(rates));
  reply.set("wagesUnset", std::move(wages_unset));
  return json::sorted_by_key(std::move(reply));
}

}  // namespace harvo::company
