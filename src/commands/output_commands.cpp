// The month as output: its chart as SVG text, a small PNG preview of it, and a PNG, PDF or Excel
// file written where the user chose. They only read the store database.

#include <glib.h>

#include <memory>
#include <mutex>

#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "commands/save_path.hpp"
#include "db/conditions.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "error_text.hpp"
#include "output/chart_render.hpp"
#include "output/export_file.hpp"
#include "output/shift_svg.hpp"
#include "output/shift_xlsx.hpp"

namespace harvo::commands {

namespace {

// Refusal from build_month_chart when the month has no stored rows. All three output commands
// share it.
constexpr std::string_view kNoShiftYet = "まだシフトを作っていません";
constexpr std::string_view kUnknownKind = "その形では保存できません";
// The preview PNG is drawn at 0.8 of the chart's size and the exported PNG at 2.0.
constexpr float kPreviewScale = 0.8f;
constexpr float kPictureScale = 2.0f;

// Keeps the plan and rows beside the rendered SVG, so export_shift can render again or write Excel
// without a second read.
struct MonthChart {
  std::string chart;
  model::PlanInput plan;
  std::vector<model::Assignment> rows;
};

// Call with the Db mutex held.
Outcome<MonthChart> build_month_chart(db::Connection& conn, std::int32_t year, std::uint32_t month) {
  MonthChart m;
  auto plan = db::load_plan_input(conn, year, month);
  if (!plan) return std::unexpected(user_error_text(plan.error()));
  m.plan = std::move(*plan);
  auto rows = db::list_month_assignments(conn, year, month);
  if (!rows) return std::unexpected(user_error_text(rows.error()));
  // An empty month is refused here, so no output is made for a month never filled.
  if (rows->empty()) return std::unexpected(std::string(kNoShiftYet));
  m.rows = std::move(*rows);
  auto store = db::read_store(conn);
  if (!store) return std::unexpected(user_error_text(store.error()));
  // Rendered with the last argument false. Only the PNG export renders again with true.
  m.chart = output::render_shift_svg(m.plan, m.rows, store->name, false);
  return m;
}

Outcome<std::string> shift_svg(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto chart = build_month_chart(db.conn, year, month);
  if (!chart) return std::unexpected(chart.error());
  return std::move(chart->chart);
}

Outcome<std::string> preview_shift(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto chart = build_month_chart(db.conn, year, month);
  if (!chart) return std::unexpected(chart.error());
  // The PNG goes out as base64 inside a data URL the page can show directly. The unique_ptr with
  // g_free releases the glib buffer on every path out.
  auto png = output::svg_to_png(chart->chart, kPreviewScale);
  if (!png) return std::unexpected(png.error());
  std::unique_ptr<gchar, decltype(&g_free)> base64(
      g_base64_encode(reinterpret_cast<const guchar*>(png->data()), png->size()), g_free);
  return "data:image/png;base64," + std::string(base64.get());
}

Outcome<std::uint64_t> export_shift(startup::Db& db, std::int32_t year, std::uint32_t month, const std::string& kind,
                                    const std::string& path) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  auto chart = build_month_chart(db.conn, year, month);
  if (!chart) return std::unexpected(chart.error());
  // Read again because MonthChart keeps the chart, plan and rows but not the store name.
  auto store = db::read_store(db.conn);
  if (!store) return std::unexpected(user_error_text(store.error()));

  // The bytes are made before the path is checked. An unknown kind or a failed render is therefore
  // refused without touching the chosen place.
  Expected<std::string, std::string> bytes;
  if (kind == "excel") {
    bytes = output::write_shift_xlsx(chart->plan, chart->rows, store->name);
  } else if (kind == "png") {
    bytes = output::svg_to_png(output::render_shift_svg(chart->plan, chart->rows, store->name, true), kPictureScale);
  } else if (kind == "pdf") {
    // PDF reuses the chart built with false, while PNG and Excel start again from the plan and
    // rows.
    bytes = output::svg_to_pdf(chart->chart);
  } else {
    return std::unexpected(std::string(kUnknownKind));
  }
  if (!bytes) return std::unexpected(bytes.error());

  // The path check runs under the same lock, and the Target it returns is where the bytes are
  // written.
  auto target = check_save_path(db, path, save_error_text);
  if (!target) return std::unexpected(target.error());
  if (auto w = output::write_export_file(*target, *bytes); !w) return std::unexpected(save_error_text(w.error()));
  // The answer is the number of bytes written.
  return static_cast<std::uint64_t>(bytes->size());
}

}  // namespace

void add_output_commands(std::vector<Command>& table) {
  table.push_back({"shift_svg", commands::bind(shift_svg, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back(
      {"preview_shift", commands::bind(preview_shift, DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  table.push_back({"export_shift", commands::bind(export_shift, DbInput{}, Arg<std::int32_t>{"year"},
                                        Arg<std::uint32_t>{"month"}, Arg<std::string>{"kind"},
                                        Arg<std::string>{"path"})});
}

}  // namespace harvo::commands
