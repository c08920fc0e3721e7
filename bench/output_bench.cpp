// Output rendering time on a fixed month: 30 staff, 31 days, six patterns, a shift or a rest on
// every cell. Reports the time of each step and of the whole PDF export.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "model/plan_input.hpp"
#include "output/chart_render.hpp"
#include "output/shift_svg.hpp"
#include "output/shift_xlsx.hpp"

namespace {

using namespace harvo;

struct Month {
  model::PlanInput plan;
  std::vector<model::Assignment> rows;
};

Month thirty_staff_month() {
  Month m;
  m.plan.year = 2026;
  m.plan.month = 3;  // 2026-03-01 is a Sunday
  for (std::uint32_t d = 0; d < 31; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-03-%02u", d + 1);
    m.plan.days.push_back({d, date, d % 7, d % 7 != 2, "normal", ""});
    m.plan.needs.push_back({d, 1, 1, 8});
  }
  const char* names[] = {"早番", "中番", "遅番", "通し", "朝", "夜"};
  for (int p = 0; p < 6; ++p) m.plan.patterns.push_back({p + 1, names[p], 480 + p * 60, 960 + p * 60, 60, p + 1});
  const char* family[] = {"山田", "佐藤", "鈴木", "高橋", "田中", "渡辺", "伊藤", "中村", "小林", "加藤"};
  const char* given[] = {"花子", "太郎", "美咲"};
  for (int s = 0; s < 30; ++s) {
    model::PlanStaff ps;
    ps.staff.id = s + 1;
    ps.staff.name = std::string(family[s % 10]) + " " + given[s % 3];
    m.plan.staff.push_back(ps);
  }
  for (const model::PlanDay& day : m.plan.days) {
    for (int s = 0; s < 30; ++s) {
      model::Assignment a;
      a.staffId = s + 1;
      a.date = day.date;
      int k = (s + static_cast<int>(day.index)) % 9;
      if (k < 6) {
        a.kind = "pattern";
        a.patternId = k + 1;
      } else if (k == 6) {
        a.kind = "custom";
        a.fromMin = 600;
        a.toMin = 1500;
        a.breakMin = 60;
      } else {
        a.kind = "rest";
      }
      m.rows.push_back(a);
    }
  }
  return m;
}

template <class F>
double millis(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The chart of a month whose one person has a name of `length` characters: the name is cut to fit
// its cell, and that cut must cost about the name's length, not its square. The best of three runs.
double long_name_millis(std::size_t length) {
  model::PlanInput plan;
  plan.year = 2026;
  plan.month = 3;
  for (std::uint32_t d = 0; d < 31; ++d) {
    char date[16];
    std::snprintf(date, sizeof date, "2026-03-%02u", d + 1);
    plan.days.push_back({d, date, d % 7, true, "normal", ""});
  }
  model::PlanStaff person;
  person.staff.id = 1;
  for (std::size_t i = 0; i < length; ++i) person.staff.name += "あ";
  plan.staff.push_back(person);
  std::string svg;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) best = std::min(best, millis([&] { svg = output::render_shift_svg(plan, {}, "駅前店", false); }));
  return best;
}

}  // namespace

void run_output_bench() {
  Month m = thirty_staff_month();
  std::string svg;
  bool ok = true;
  double t_svg = millis([&] { svg = output::render_shift_svg(m.plan, m.rows, "駅前店", false); });
  // The first conversion also sets up the fonts once for the process.
  double t_first = millis([&] { ok &= output::svg_to_pdf(svg).has_value(); });
  double t_pdf = 1e9;
  for (int i = 0; i < 5; ++i) t_pdf = std::min(t_pdf, millis([&] { ok &= output::svg_to_pdf(svg).has_value(); }));
  double t_png = millis([&] { ok &= output::svg_to_png(output::render_shift_svg(m.plan, m.rows, "駅前店", true), 2.0f).has_value(); });
  double t_xlsx = millis([&] { ok &= output::write_shift_xlsx(m.plan, m.rows, "駅前店").has_value(); });
  double t_joined = millis([&] { ok &= output::render_shift_pdf({svg, svg, svg}).has_value(); });
  std::printf("output, 30 staff x 31 days (%zu bytes of SVG)%s\n", svg.size(), ok ? "" : "  FAILED");
  std::printf("  svg %.2f ms | pdf first %.1f ms, then %.1f ms | png x2 %.1f ms | xlsx %.1f ms | joined pdf of 3 %.1f ms\n",
              t_svg, t_first, t_pdf, t_png, t_xlsx, t_joined);
  std::printf("  svg with one name of 20,000 characters %.2f ms | 200,000 %.2f ms | 2,000,000 %.2f ms\n",
              long_name_millis(20000), long_name_millis(200000), long_name_millis(2000000));
}
