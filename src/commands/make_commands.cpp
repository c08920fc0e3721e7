// Making a month and asking how it stands: filling it with the planner, carrying the previous
// month over, and the concerns before and after.

#include <mutex>

#include "commands/body_helpers.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "diagnose/before_generation.hpp"
#include "diagnose/post_generation.hpp"
#include "engine/carry_over.hpp"
#include "engine/heuristic.hpp"
#include "engine/measures.hpp"
#include "error_text.hpp"
#include "model/calendar.hpp"
#include "model/replies.hpp"

namespace harvo::commands {

namespace {

// Refusal shared by make_shift and carry_last_month when the month's plan has no staff. It is
// given before the planner runs.
constexpr std::string_view kNoStaff = "まず、スタッフを追加してください";
// Passed to save_month_shifts together with the rows. The carry path passes kCarryNote instead, so
// the two commands save under different notes.
constexpr std::string_view kMakeNote = "シフトを作る";
constexpr std::string_view kCarryNote = "先月をもとに作る";
// Returned when the planner places nothing, even with the carried hints. The month is then never
// saved, so its stored shifts stay as they were.
constexpr std::string_view kNothingCarried =
    "先月をもとにしても、今月に入れられる勤務がありませんでした。今月のシフトはそのままです";
// A fixed seed, so make_shift seeds the planner the same way on every call. carry_last_month
// derives its seed from the year and month instead.
constexpr std::uint64_t kMakeSeed = 20260901;

// The placements as "pattern" rows, then a "rest" row for every person on every open day they do
// not work. Closed days get no row at all.
std::vector<model::Assignment> month_rows(const model::PlanInput& plan, const std::vector<engine::Placement>& placed) {
  // Example: two staff, three open days and one placement give one pattern row and five rest rows.
  // A closed fourth day adds no row.
  std::vector<model::Assignment> rows;
  for (const engine::Placement& p : placed) {
    model::Assignment a;
    a.staffId = p.staffId;
    a.date = plan.days[p.day].date;
    a.kind = "pattern";
    a.patternId = p.patternId;
    rows.push_back(std::move(a));
  }
  // Placements come first, so only the first placed_count rows need searching. The rest rows
  // appended after them cannot clash, since each staff and open day pair is visited once.
  const std::size_t placed_count = rows.size();
  for (const model::PlanStaff& ps : plan.staff) {
    for (const model::PlanDay& day : plan.days) {
      if (!day.open) continue;
      bool has_row = false;
      // A linear search over the placements for each person and open day, so the cost grows as
      // staff × days × placements.
      for (std::size_t i = 0; i < placed_count && !has_row; ++i) {
        has_row = rows[i].staffId == ps.staff.id && rows[i].date == day.date;
      }
      if (has_row) continue;
      model::Assignment rest;
      rest.staffId = ps.staff.id;
      rest.date = day.date;
      rest.kind = "rest";
      rows.push_back(std::move(rest));
    }
  }
  return rows;
}

// The planner's limits for a month: the need measure n = total need × staff / 10 sets a time
// budget of 500..10000 ms and a stall limit of 20000..300000 steps.
std::pair<std::uint64_t, std::uint64_t> make_limits(const model::PlanInput& plan) {
  // Example: total need 50 and 4 staff give n = 20. The budget is then max(120, 100) + 400 = 520
  // ms and the stall limit is raised to its floor of 20000. Total 300 with 10 staff give n = 300,
  // 2200 ms and 150000.
  const auto total = static_cast<std::uint64_t>(engine::total_need(plan));
  // An empty staff list counts as one here. make_shift refuses an empty list before calling this
  // anyway.
  const std::uint64_t staff = std::max<std::uint64_t>(plan.staff.size(), 1);
  const std::uint64_t n = total * staff / 10;
  // The +400 is added outside the clamp, which turns 100..9600 into 500..10000.
  const std::uint64_t budget = std::min<std::uint64_t>(std::max<std::uint64_t>(6 * n, 100), 9600) + 400;
  const std::uint64_t stall = std::min<std::uint64_t>(std::max<std::uint64_t>(500 * n, 20000), 300000);
  return {budget, stall};
}

Outcome<model::MakeShiftResult> make_shift(startup::Db& db, std::int32_t year, std::uint32_t month) {
  // The month is checked before the lock because it needs no database. The company mode check
  // needs the connection, so it comes after the lock.
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  auto plan = user_result(db::load_plan_input(db.conn, year, month));
  if (!plan) return std::unexpected(plan.error());
  if (plan->staff.empty()) return std::unexpected(std::string(kNoStaff));
  model::MakeShiftResult out;
  // Taken from the plan before the planner runs, so these concerns describe the input, not the
  // result.
  out.before = diagnose::diagnose_before_generation(*plan);
  const auto [budget, stall] = make_limits(*plan);
  // Empty hints: the planner starts from nothing here, unlike in carry_last_month.
  const engine::PlanResult result = engine::run_heuristic(*plan, {}, budget, stall, kMakeSeed);
  const std::vector<model::Assignment> rows = month_rows(*plan, result.rows);
  // The whole month is written in one call with the note. A failed save returns before any result
  // is filled, so the caller gets only the error text.
  if (auto saved = db::save_month_shifts(db.conn, year, month, rows, kMakeNote); !saved) {
    return std::unexpected(user_error_text(saved.error()));
  }
  // Diagnosed on the rows just built, not reread from the database.
  out.after = diagnose::post_diagnose(*plan, rows);
  // filled counts only the planner's placements, not the rest rows month_rows added, so it can be
  // set against total.
  out.filled = static_cast<std::int64_t>(result.rows.size());
  out.total = engine::total_need(*plan);
  out.elapsedMs = result.elapsed_ms;
  return out;
}

Outcome<model::MakeShiftResult> carry_last_month(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  const model::YearMonth prev = model::previous_month(year, month);
  auto last = user_result(db::list_month_assignments(db.conn, prev.year, prev.month));
  if (!last) return std::unexpected(last.error());
  // A previous month holding only rest rows counts as no shift at all. The refusal names that
  // month's number.
  const bool worked = std::any_of(last->begin(), last->end(), [](const model::Assignment& a) { return a.kind != "rest"; });
  if (!worked) return std::unexpected(std::to_string(prev.month) + "月のシフトがまだありません");
  auto plan = user_result(db::load_plan_input(db.conn, year, month));
  if (!plan) return std::unexpected(plan.error());
  if (plan->staff.empty()) return std::unexpected(std::string(kNoStaff));
  model::MakeShiftResult out;
  out.before = diagnose::diagnose_before_generation(*plan);
  // carry_draft maps last month's rows onto this month. Only its result is used below, and only as
  // hints.
  const std::vector<model::Assignment> draft = engine::carry_draft(year, month, prev.year, prev.month, *last);
  std::vector<engine::Placement> hints;
  // A draft cell becomes a hint only when its date is one of this month's plan days and it has a
  // pattern. Its staff member must also be in the plan with at least one role, and the first role
  // is taken. Rest or custom cells, people not in the plan and people without roles are dropped
  // without a message.
  for (const model::Assignment& a : draft) {
    auto day = std::find_if(plan->days.begin(), plan->days.end(), [&](const model::PlanDay& d) { return d.date == a.date; });
    if (day == plan->days.end() || !a.patternId) continue;
    auto person = std::find_if(plan->staff.begin(), plan->staff.end(),
                               [&](const model::PlanStaff& ps) { return ps.staff.id == a.staffId; });
    if (person == plan->staff.end() || person->staff.roleIds.empty()) continue;
    hints.push_back({a.staffId, day->index, *a.patternId, person->staff.roleIds.front()});
  }
  // The limits come from engine_budget here, not from make_limits as in make_shift.
  const auto [budget, stall] = engine::engine_budget(*plan);
  // Example: month 3 gives year × 100 + 3. Each month therefore carries over with its own seed,
  // and the same month always with the same one.
  const std::uint64_t seed = static_cast<std::uint32_t>(year) * 100u + month;
  const engine::PlanResult result = engine::run_heuristic(*plan, hints, budget, stall, seed);
  // Checked before month_rows and the save, so a month where nothing could be placed is not
  // overwritten with rest rows only.
  if (result.rows.empty()) return std::unexpected(std::string(kNothingCarried));
  const std::vector<model::Assignment> rows = month_rows(*plan, result.rows);
  if (auto saved = db::save_month_shifts(db.conn, year, month, rows, kCarryNote); !saved) {
    return std::unexpected(user_error_text(saved.error()));
  }
  // Unlike make_shift, the concerns come from the rows as stored after the save, read back under
  // the same lock.
  auto stored = user_result(db::list_month_assignments(db.conn, year, month));
  if (!stored) return std::unexpected(stored.error());
  out.after = diagnose::post_diagnose(*plan, *stored);
  out.filled = static_cast<std::int64_t>(result.rows.size());
  out.total = engine::total_need(*plan);
  out.elapsedMs = result.elapsed_ms;
  return out;
}

Outcome<std::vector<model::Finding>> diagnose_before(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  // Only reads, with no company mode check, so it answers in company mode too.
  auto plan = user_result(db::load_plan_input(db.conn, year, month));
  if (!plan) return std::unexpected(plan.error());
  return diagnose::diagnose_before_generation(*plan);
}

Outcome<std::vector<model::Finding>> diagnose_current(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto data = read_month(db.conn, year, month);
  if (!data) return std::unexpected(data.error());
  // read_month gives both the plan and the stored rows. A month with no rows yet yields no
  // findings rather than concerns about an empty month.
  if (data->rows.empty()) return std::vector<model::Finding>{};
  return diagnose::post_diagnose(data->plan, data->rows);
}

}  // namespace

void add_make_commands(std::vector<Command>& table) {
  // The name is what the page sends. Its arguments are read by the keys year and month and passed
  // after the database, in make_shift's order.
  table.push_back({"make_shift", commands::bind(make_shift, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back(
      {"carry_last_month", commands::bind(carry_last_month, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back(
      {"diagnose_before", commands::bind(diagnose_before, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back(
      {"diagnose_current", commands::bind(diagnose_current, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
}

}  // namespace harvo::commands
