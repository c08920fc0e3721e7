// The hours actually worked, the month's work and cost report, the premium rates, and the PIN that
// keeps cost figures from casual view. The report answers the cost figures whether or not the
// lock is on: hiding them until the PIN is given is the page's business.

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "commands/body_helpers.hpp"
#include "error_text.hpp"
#include "text/utf8.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/actual_work.hpp"
#include "db/cost_pin.hpp"
#include "db/legal_settings.hpp"
#include "db/plan_input.hpp"
#include "db/profiles.hpp"
#include "db/shift.hpp"
#include "legal/labour_cost.hpp"
#include "legal/month_sources.hpp"
#include "legal/saturating.hpp"
#include "legal/work_rows.hpp"
#include "model/replies.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {

namespace {

// Refusal used when a worked day lacks its start or its end.
constexpr std::string_view kTimesMissing = "働いた時間を入れてください";
constexpr std::string_view kPinMissing = "暗証番号を決めてください";
constexpr std::string_view kPinShort = "暗証番号は4文字以上にしてください";
// The length is counted in code points after trimming, so four kana pass even though they take
// twelve bytes.
constexpr std::size_t kPinMinLength = 4;

// The record as it will be stored: times only for a worked day, the break inside the worked span.
Outcome<model::ActualWork> checked_actual(model::ActualWork a) {
  // For a day not worked, all three times are cleared and nothing else is checked, so no stray
  // times are stored.
  if (!a.worked) {
    a.startMin.reset();
    a.endMin.reset();
    a.breakMin.reset();
    return a;
  }
  // Start and end are both required on a worked day, while the break may be absent and then stays
  // absent.
  if (!a.startMin || !a.endMin) return refuse(kTimesMissing);
  if (*a.endMin <= *a.startMin) return refuse(kEndBeforeStart);
  // The break is held to the worked span; for example, 600 to 900 with a break of 400 stores 300,
  // and a break of -10 stores 0.
  if (a.breakMin) a.breakMin = std::clamp<std::int64_t>(*a.breakMin, 0, legal::sat_sub(*a.endMin, *a.startMin));
  return a;
}

// The month is checked before the lock, and company mode is checked under it.
Outcome<std::vector<model::ActualWork>> list_actual(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  return user_result(db::list_actual_work(db.conn, year, month));
}

// The record is normalised before the write, so a refusal never takes the lock.
Outcome<void> set_actual(startup::Db& db, const model::ActualWork& sent) {
  auto a = checked_actual(sent);
  if (!a) return std::unexpected(a.error());
  return guarded_write(db, [&](db::Connection& conn) { return db::upsert_actual_work(conn, *a); });
}

Outcome<void> clear_actual(startup::Db& db, std::int64_t staff_id, const std::string& date) {
  return guarded_write(db, [&](db::Connection& conn) { return db::delete_actual_work(conn, staff_id, date); });
}

// The five inputs are loaded under one lock so they describe one state of the database, and the
// first load that fails ends the report with its user text.
Outcome<model::WorkReport> work_report(startup::Db& db, std::int32_t year, std::uint32_t month,
                                       const std::string& basis) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());

  auto plan = db::load_plan_input(db.conn, year, month);
  if (!plan) return std::unexpected(user_error_text(plan.error()));
  auto cells = db::list_month_assignments(db.conn, year, month);
  if (!cells) return std::unexpected(user_error_text(cells.error()));
  auto actual = db::list_actual_work(db.conn, year, month);
  if (!actual) return std::unexpected(user_error_text(actual.error()));
  auto settings = db::load_legal_settings(db.conn);
  if (!settings) return std::unexpected(user_error_text(settings.error()));
  auto rates = legal::load_wage_rates(db.conn);
  if (!rates) return std::unexpected(user_error_text(rates.error()));

  // Any basis other than exactly "actual", including an empty one, gives false here.
  const bool actual_basis = basis == "actual";
  model::WorkReport report;
  // The rows are built from the plan, the assignments and the actual records, with the night
  // window taken from the settings.
  report.records =
      legal::build_work_rows(*plan, *cells, *actual, settings->nightFromMin, settings->nightToMin, actual_basis);
  // The totals are read from the connection again with the same basis and settings.
  auto totals = legal::month_cost_totals(db.conn, year, month, actual_basis, *settings);
  if (!totals) return std::unexpected(user_error_text(totals.error()));

  // Each month total gets one CostTotals, in the totals' order, measured against the settings'
  // overtime threshold.
  std::vector<legal::CostTotals> cost_totals;
  for (const legal::MonthTotal& t : *totals) {
    cost_totals.push_back(legal::cost_totals_of(t.staffId, t.overtimeMin, t.holidayWorkMin, settings->otOverThresholdMin));
  }
  // The staff are taken in the plan's order.
  std::vector<model::Staff> staff;
  for (const model::PlanStaff& ps : plan->staff) staff.push_back(ps.staff);
  // The basis reaches the summary as the raw string, not as the bool.
  report.cost = legal::build_cost_summary(staff, report.records, *rates, basis, cost_totals);
  return report;
}

// Each rate is answered as a key and an optional value, and reading them is refused in company
// mode.
Outcome<std::vector<std::pair<std::string, std::optional<double>>>> get_wage_rates(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  auto rates = legal::load_wage_rates(db.conn);
  if (!rates) return std::unexpected(user_error_text(rates.error()));
  return legal::wage_rate_pairs(*rates);
}

// The PIN is checked only when turning the lock on; turning it off needs none, and write_cost_lock
// then receives an empty string.
Outcome<void> set_cost_lock(startup::Db& db, bool on, const std::optional<std::string>& pin) {
  if (on) {
    if (!pin) return refuse(kPinMissing);
    // The length is counted on the trimmed text, while write_cost_lock receives the PIN as sent.
    if (text::code_point_count(text::trim_white_space(*pin)) < kPinMinLength) return refuse(kPinShort);
  }
  return guarded_write(db, [&](db::Connection& conn) { return db::write_cost_lock(conn, on, pin.value_or("")); });
}

// Answers whether the PIN matches, and is refused in company mode like the other cost commands.
Outcome<bool> check_pin(startup::Db& db, const std::string& pin) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  return user_result(db::verify_cost_pin(db.conn, pin));
}

}  // namespace

void add_cost_commands(std::vector<Command>& table) {
  table.push_back(
      {"list_actual", commands::bind(list_actual, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back({"set_actual", commands::bind(set_actual, DbInput{}, Arg<model::ActualWork>{"actual"})});
  table.push_back(
      {"clear_actual", commands::bind(clear_actual, DbInput{}, Arg<std::int64_t>{"staffId"}, Arg<std::string>{"date"})});
  table.push_back({"work_report", commands::bind(work_report, DbInput{}, Arg<std::int32_t>{"year"},
                                                 Arg<std::uint32_t>{"month"}, Arg<std::string>{"basis"})});
  table.push_back({"get_wage_rates", commands::bind(get_wage_rates, DbInput{})});
  table.push_back(
      {"set_cost_lock", commands::bind(set_cost_lock, DbInput{}, Arg<bool>{"on"}, OptArg<std::string>{"pin"})});
  table.push_back({"check_pin", commands::bind(check_pin, DbInput{}, Arg<std::string>{"pin"})});
}

}  // namespace harvo::commands
