// The month's planning input for the page, and what carrying last month over would start from.

#include <mutex>

#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "engine/carry_over.hpp"
#include "error_text.hpp"
#include "model/calendar.hpp"
#include "model/plan_input.hpp"
#include "model/replies.hpp"

namespace harvo::commands {

namespace {

Outcome<model::PlanInput> build_plan_input(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto plan = db::load_plan_input(db.conn, year, month);
  if (!plan) return std::unexpected(user_error_text(plan.error()));
  return std::move(*plan);
}

// Reads only last month's rows: neither the staff nor this month's input are consulted, and it
// answers in company mode too.
Outcome<model::CarryPreview> carry_preview(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  const model::YearMonth prev = model::previous_month(year, month);
  auto last = db::list_month_assignments(db.conn, prev.year, prev.month);
  if (!last) return std::unexpected(user_error_text(last.error()));
  model::CarryPreview out;
  out.fromYear = prev.year;
  out.fromMonth = prev.month;
  for (const model::Assignment& a : *last) {
    if (a.kind != "rest") ++out.lastCount;
  }
  out.draftCount = static_cast<std::int64_t>(engine::carry_draft(year, month, prev.year, prev.month, *last).size());
  return out;
}

}  // namespace

void add_plan_commands(std::vector<Command>& table) {
  table.push_back({"build_plan_input", commands::bind(build_plan_input, DbInput{}, Arg<std::int32_t>{"year"},
                                                      Arg<std::uint32_t>{"month"})});
  table.push_back(
      {"carry_preview", commands::bind(carry_preview, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
}

}  // namespace harvo::commands
