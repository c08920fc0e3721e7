/*
 * Assembles one month of the company for the screens. It checks the month and loads the saved
 * document from profile 1, refusing with kCompanyModeOff when there is none.
 * build_store_plan_inputs then builds the plans and opens one connection per member store, and
 * each store's own tables are read through those connections. People, travel, early patterns and
 * policy are copied whole, while duties and wishes are kept only when their date falls in the
 * month. Diagnosis, summaries and coverage are worked out from the document and the plans.
 */
#include "company/view/company_view.hpp"

#include <algorithm>
#include <utility>

#include "company/commands/operation.hpp"
#include "company/commands/run_company_command.hpp"
#include "company/planner/diagnosis.hpp"
#include "company/planner/store_plans.hpp"
#include "company/planner/summaries.hpp"
#include "company/storage/document_store.hpp"
#include "db/scheduling.hpp"
#include "db/staff.hpp"
#include "error_text.hpp"
#include "model/time_checks.hpp"

namespace harvo::company {
namespace {

// Turns a database failure into the user's text so that every step below can return the same
// Outcome type.
template <class T>
Outcome<T> mapped(db::Result<T>&& r) {
  if (!r) return std::unexpected(user_error_text(r.error()));
  return std::move(*r);
}

// One member store from its own tables, as loaded for the month's plan input.
Outcome<StoreDetail> store_detail(db::Connection& store_conn, const Branch& branch,
                                                     std::int32_t year, std::uint32_t month) {
  db::Connection* conn = &store_conn;
  StoreDetail d;
  d.id = branch.id;
  d.name = branch.name;
  auto store = mapped(db::read_store(*conn));
  if (!store) return std::unexpected(store.error());
  d.store = std::move(*store);
  auto roles = mapped(db::read_roles(*conn));
  if (!roles) return std::unexpected(roles.error());
  d.roles = std::move(*roles);
  auto patterns = mapped(db::list_shift_patterns(*conn));
  if (!patterns) return std::unexpected(patterns.error());
  d.patterns = std::move(*patterns);
  auto rules = mapped(db::load_scheduling_rules(*conn));
  if (!rules) return std::unexpected(rules.error());
  d.rules = std::move(*rules);
  // Only the "normal" default needs are read.
  auto needs = mapped(db::read_need_default(*conn, "normal"));
  if (!needs) return std::unexpected(needs.error());
  d.needs = std::move(*needs);
  auto calendar = mapped(db::list_calendar_days(*conn, year, month));
  if (!calendar) return std::unexpected(calendar.error());
  d.calendar = std::move(*calendar);
  return d;
}

template <class T, class Date>
std::vector<T> of_month(const std::vector<T>& all, const std::string& prefix, Date date) {
  std::vector<T> out;
  for (const T& item : all)
    if (std::string_view(date(item)).starts_with(prefix)) out.push_back(item);
  return out;
}

}  // namespace

Outcome<CompanyView> build_company_view(db::Connection& conn, std::int32_t year,
                                                           std::uint32_t month) {
  if (auto g = model::month_guard(year, month); !g) return std::unexpected(g.error());
  auto loaded = load_company_state(conn);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return std::unexpected(std::string(kCompanyModeOff));
  const Company& company = **loaded;

  // A store whose month cannot be planned fails the whole view, like an unreadable store.
  std::vector<db::Connection> store_conns;
  // store_detail below pairs store_conns[i] with company.stores[i], so this call must leave
  // exactly one connection per store, in the document's store order.
  auto plans = build_store_plan_inputs(company, year, month, store_conns);
  if (!plans) return std::unexpected(std::move(plans.error()));

  const std::string prefix = month_prefix(year, month);
  CompanyView view;
  view.revision = company.revision;
  for (std::size_t i = 0; i < company.stores.size(); ++i) {
    auto detail = store_detail(store_conns[i], company.stores[i], year, month);
    if (!detail) return std::unexpected(std::move(detail.error()));
    view.stores.push_back(std::move(*detail));
  }
  auto history = list_company_history(conn);
  if (!history) return std::unexpected(std::move(history.error()));
  for (auto& row : *history) view.history.push_back({row.id, std::move(row.label), std::move(row.madeAt)});

  view.people = company.people;
  // Only duties and wishes are cut to the month; the people, travel and policy copied around them
  // cover the whole document.
  view.duties = of_month(company.duties, prefix, [](const Duty& d) -> const std::string& { return d.date; });
  view.wishes = of_month(company.wishes, prefix, [](const DayWish& w) -> const std::string& { return w.date; });
  view.defaultTravelMinutes = company.defaultTravelMinutes;
  view.travel = company.travel;
  view.earlyPatterns = company.earlyPatterns;
  view.planningPolicy = company.planningPolicy;
  view.issues = company_diagnosis_text(company, *plans, year, month);
  view.summaries = person_month_summaries(company, year, month);
  view.coverage = store_day_coverage(company, *plans);
  return view;
}

}  // namespace harvo::company
