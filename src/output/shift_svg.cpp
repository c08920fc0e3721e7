/*
 * Writes the month's shift chart as one SVG string. It draws a title, a header cell per day, a row
 * per staff member with a symbol per day, the month's totals, two count rows and a legend that
 * wraps. Row height and font sizes come from the day count, staff count and legend lines, so the
 * grid fits a fixed budget. Doc appends to one buffer through chained calls: open starts a tag,
 * attribute calls follow, and end_rect or content closes it. MonthGrid supplies each cell's row,
 * its pattern and the totals.
 */
#include "output/shift_svg.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <set>

#include "output/clock_text.hpp"
#include "output/month_grid.hpp"
#include "output/staff_name_fit.hpp"
#include "output/text_fit.hpp"
#include "output/weekday_letter.hpp"
#include "output/xml_text.hpp"
#include "text/utf8.hpp"

namespace harvo::output {

namespace {

// Every coordinate is single precision: the digits of the document depend on it.
constexpr float kPageWidth = 1123;
constexpr float kLeft = 22;
constexpr float kNameWidth = 104;
// The name column spans 22 + 104 = 126, and the days run to 126 + 871 = 997. The totals column
// ends at 997 + 104 = 1101, the legend's right limit, which leaves 22 before the 1123 page edge.
constexpr float kFirstDayX = 126;
constexpr float kDaysWidth = 871;
constexpr float kHeaderTop = 84;
constexpr float kHeaderHeight = 34;
constexpr float kGridTop = 118;
constexpr float kGridBudget = 676;
constexpr float kBottom = 16;
// A page height of 794 units is 595.5 points at 72/96, the A4 landscape height.
constexpr float kMinPageHeight = 794;
constexpr float kLegendPitch = 168;
constexpr float kLegendLine = 22;
constexpr float kLegendRight = 1101;
constexpr float kStoreFont = 14;
constexpr float kLegendFont = 11;
constexpr float kLabelOffset = 23;

constexpr const char* kFont = "Noto Sans JP";
constexpr const char* kStroke = "#cbd5e1";

struct Colours {
  const char* fill;
  const char* text;
};
constexpr Colours kSunday{"#fee2e2", "#991b1b"};
constexpr Colours kSaturday{"#dbeafe", "#1e40af"};
constexpr Colours kWeekday{"#f1f5f9", "#334155"};
constexpr Colours kClosed{"#e2e8f0", "#cbd5e1"};
constexpr Colours kRest{"#f1f5f9", "#94a3b8"};
constexpr Colours kCustom{"#ffe4e6", "#9f1239"};
constexpr Colours kPalette[6] = {{"#fef3c7", "#78350f"}, {"#e0e7ff", "#3730a3"}, {"#d1fae5", "#065f46"},
                                 {"#fae8ff", "#701a75"}, {"#ffedd5", "#7c2d12"}, {"#e0f2fe", "#075985"}};

Colours pattern_colours(model::Id id) {
  // C++ `%` keeps the sign, so id -1 gives -1 and is moved to palette slot 5.
  std::int64_t r = id % 6;
  if (r < 0) r += 6;
  return kPalette[r];
}

float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// Shortest digits that read back as the same float, never with an exponent.
void put_number(std::string& out, float v) {
  // FLT_MAX has 39 digits before the point, so 64 bytes hold any value in fixed notation.
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  out.append(buf, res.ptr);
}

// The first character of a pattern's name, "？" for an empty name.
std::string pattern_symbol(std::string_view clean_name) {
  if (clean_name.empty()) return "？";
  std::size_t end = 0;
  // The symbol is the first code point only, not the whole grapheme cluster.
  text::next_code_point(clean_name, end);
  return std::string(clean_name.substr(0, end));
}

class Doc {
 public:
  Doc() { out_.reserve(120000); }

  // Starts an element; attributes follow.
  Doc& open(const char* name) {
    out_ += '<';
    out_ += name;
    return *this;
  }
  Doc& num(const char* attr, float v) {
    begin_attr(attr);
    out_ += '"';
    put_number(out_, v);
    out_ += '"';
    return *this;
  }
  // The value is written as is, so text from the plan must already be escaped for XML.
  Doc& str(const char* attr, std::string_view v) {
    begin_attr(attr);
    out_ += '"';
    out_ += v;
    out_ += '"';
    return *this;
  }
  // A colour that never varies for the element stands in apostrophes.
  Doc& fixed(const char* attr, std::string_view v) {
    begin_attr(attr);
    out_ += '\'';
    out_ += v;
    out_ += '\'';
    return *this;
  }
  Doc& font() { return str("font-family", kFont); }
  Doc& bold() { return str("font-weight", "700"); }
  Doc& middle() { return str("text-anchor", "middle"); }
  Doc& end_rect() {
    out_ += "/>";
    return *this;
  }
  // This closes with "</text>", so it only ends elements opened with open("text").
  Doc& content(std::string_view text) {
    out_ += '>';
    out_ += text;
    out_ += "</text>";
    return *this;
  }
  Doc& content_number(float v) {
    out_ += '>';
    put_number(out_, v);
    out_ += "</text>";
    return *this;
  }
  Doc& line() {
    out_ += '\n';
    return *this;
  }
  Doc& raw(std::string_view s) {
    out_ += s;
    return *this;
  }
  std::string take() { return std::move(out_); }

 private:
  void begin_attr(const char* attr) {
    out_ += ' ';
    out_ += attr;
    out_ += '=';
  }
  std::string out_;
};

// Fills that vary per element use double quotes and fixed ones use apostrophes, which changes the
// output bytes.
void cell_rect(Doc& d, float x, float y, float w, float h, std::string_view fill, bool fill_varies) {
  d.open("rect").num("x", x).num("y", y).num("width", w).num("height", h);
  if (fill_varies) {
    d.str("fill", fill);
  } else {
    d.fixed("fill", fill);
  }
  d.fixed("stroke", kStroke).str("stroke-width", "0.5").end_rect();
}

}  // namespace

std::string render_shift_svg(const model::PlanInput& plan, const std::vector<model::Assignment>& rows,
                             std::string_view store_name, bool picture) {
  const MonthGrid grid(plan, rows);
  const std::size_t day_count = plan.days.size();
  const std::size_t n = plan.staff.size();
  // Even with no staff, one row's height is laid out, and R adds the two count rows.
  const std::size_t m = std::max<std::size_t>(n, 1);
  const float R = static_cast<float>(m + 2);
  // The two extra items are the rest and custom entries at the end of the legend.
  const std::size_t item_count = plan.patterns.size() + 2;

  // Sizes.
  const float D = static_cast<float>(day_count);
  // For 30 days, W is 871 / 30 ≈ 29.03.
  const float W = kDaysWidth / D;
  const float Xs = kFirstDayX + D * W;
  std::size_t lines = 1;
  {
    float x = kLeft;
    // This repeats place_item's rule so that G matches the legend drawn later. Items start at x
    // 22, 190 … 862, and the seventh would end past 1101, so each line holds six.
    for (std::size_t i = 0; i < item_count; ++i) {
      if (x + kLegendPitch > kLegendRight) {
        ++lines;
        x = kLeft;
      }
      x = x + kLegendPitch;
    }
  }
  // The first legend line takes 44, and each further line adds 22.
  const float G = kLegendLine * static_cast<float>(lines - 1) + 44;
  // With 20 staff, R = 22 and h = (676 − 44 − 16) / 22 = 28. With 10 staff, 616 / 12 ≈ 51.3 is cut
  // to 46.
  const float h = clampf((kGridBudget - G - kBottom) / R, 11, 46);
  // For h 28 this gives 118 + 616 + 44 + 16 = 794. For h 46 with R 12 it gives 730.
  float H = kGridTop + R * h + G + kBottom;
  // A picture keeps its own height, but a page is never shorter than 794.
  if (!picture) H = std::max(H, kMinPageHeight);
  // For h 28, Fn = 12.32 and Fc is 14.56 cut to 14. With W 29.03, Ft ≈ 5.58.
  const float Fn = clampf(0.44f * h, 8, 13);
  const float Fc = clampf(0.52f * h, 8, 14);
  const float Ft = clampf(W / 5.2f, 4.5f, 8);
  const float count_top = kGridTop + static_cast<float>(m) * h;
  auto day_x = [&](std::size_t k) { return kFirstDayX + static_cast<float>(k) * W; };

  Doc d;
  d.open("svg").str("xmlns", "http://www.w3.org/2000/svg").num("width", kPageWidth).num("height", H);
  {
    std::string box = "0 0 ";
    put_number(box, kPageWidth);
    box += ' ';
    put_number(box, H);
    d.str("viewBox", box).raw(">");
  }

  // Page and title.
  d.open("rect").str("width", "100%").str("height", "100%").fixed("fill", "#ffffff").end_rect();
  d.open("text").num("x", kLeft).num("y", 44).font().bold().num("font-size", 27).fixed("fill", "#0f172a");
  d.content(std::to_string(plan.year) + "年" + std::to_string(plan.month) + "月　シフト表");
  if (!store_name.empty()) {
    d.open("text").num("x", kLeft).num("y", 68).font().num("font-size", kStoreFont).fixed("fill", "#475569");
    // Non-XML characters are dropped before fitting and escaping comes after, so the fitted width
    // is measured on the plain text.
    d.content(escape_xml_text(fit_text(drop_non_xml_chars(store_name), kPageWidth - kLeft, kStoreFont)));
  }

  // Day headers.
  for (std::size_t k = 0; k < day_count; ++k) {
    const model::PlanDay& day = plan.days[k];
    // Weekday 0 takes the Sunday colours and 6 the Saturday ones.
    Colours c = day.weekday == 0 ? kSunday : day.weekday == 6 ? kSaturday : kWeekday;
    float x = day_x(k);
    float cx = x + W * 0.5f;
    cell_rect(d, x, kHeaderTop, W, kHeaderHeight, c.fill, true);
    d.open("text").num("x", cx).num("y", 98).font().bold().num("font-size", 12).str("fill", c.text).middle();
    // The number is the day's position in plan.days plus one, not read from its date.
    d.content_number(static_cast<float>(k + 1));
    d.open("text").num("x", cx).num("y", 111).font().num("font-size", 10).str("fill", c.text).middle();
    d.content(weekday_letter(day.weekday));
  }
  // The two fixed cells are the name column and the totals column; +52 centres text in their width
  // of 104.
  for (auto [x, label] : {std::pair{kLeft, "名前"}, std::pair{Xs, "今月"}}) {
    cell_rect(d, x, kHeaderTop, kNameWidth, kHeaderHeight, kWeekday.fill, false);
    d.line();
    d.open("text").num("x", x + 52).num("y", 105).font().bold().num("font-size", 12).fixed("fill", kWeekday.text);
    d.middle().content(label);
  }

  // Each pattern's symbol, in the plan's order: a name is read once, not once per cell.
  std::vector<std::string> symbols;
  symbols.reserve(plan.patterns.size());
  for (const model::ShiftPattern& p : plan.patterns) symbols.push_back(pattern_symbol(drop_non_xml_chars(p.name)));

  // Staff rows.
  std::set<model::Id> chart_staff;
  for (std::size_t i = 0; i < n; ++i) {
    const model::Staff& staff = plan.staff[i].staff;
    // The count rows below only count people who appear on this chart.
    chart_staff.insert(staff.id);
    const float y = kGridTop + static_cast<float>(i) * h;
    const float mid = y + h * 0.5f;

    const FittedName name = fit_staff_name(drop_non_xml_chars(staff.name), Fn);
    cell_rect(d, kLeft, y, kNameWidth, h, "#ffffff", false);
    d.line();
    // Lowering the baseline by 0.36 of the font size centres the glyphs on the row's middle.
    d.open("text").num("x", 29).num("y", mid + 0.36f * name.font).font().bold().num("font-size", name.font);
    d.fixed("fill", "#0f172a").content(escape_xml_text(name.shown) + "さん");

    for (std::size_t k = 0; k < day_count; ++k) {
      const model::PlanDay& day = plan.days[k];
      const model::Assignment* r = grid.row(staff.id, day.date);
      Colours c = kRest;
      std::string text = "休";
      bool star = false;
      // A closed day shows "-" whatever row exists for it.
      if (!day.open) {
        c = kClosed;
        text = "-";
      } else if (r && r->kind == "pattern") {
        model::Id pid = r->patternId.value_or(0);
        if (const model::ShiftPattern* p = grid.pattern(pid)) {
          c = pattern_colours(p->id);
          // pattern() returns pointers into plan.patterns, so the difference is that pattern's
          // index into `symbols`.
          text = symbols[static_cast<std::size_t>(p - plan.patterns.data())];
        } else {
          // A pattern id missing from the plan shows "？" in the rest colours.
          text = "？";
        }
      } else if (r && r->kind == "custom") {
        c = kCustom;
        text = "★";
        star = true;
      }
      const float x = day_x(k);
      const float cx = x + W * 0.5f;
      cell_rect(d, x, y, W, h, c.fill, true);
      d.line();
      // The star sits higher than other symbols so its start time fits below it.
      d.open("text").num("x", cx).num("y", star ? mid : mid + 0.36f * Fc).font().bold().num("font-size", Fc);
      d.str("fill", c.text).middle().content(escape_xml_text(text));
      // `star` is only set when `r` is non-null, so the dereference follows a found row.
      if (star && r->fromMin) {
        d.open("text").num("x", cx).num("y", y + h - 2.5f).font().num("font-size", Ft).str("fill", c.text).middle();
        d.content(escape_xml_text(format_clock_minutes(*r->fromMin) + "〜"));
      }
    }

    const MonthGrid::Totals t = grid.totals(staff.id);
    cell_rect(d, Xs, y, kNameWidth, h, "#f8fafc", false);
    d.line();
    d.open("text").num("x", Xs + 52).num("y", mid + 0.36f * Fn).font().num("font-size", Fn).fixed("fill", "#334155");
    // Hours are rounded half away from zero only at display.
    d.middle().content(std::to_string(t.days) + "日 " + std::to_string(round_hours(t.hours)) + "時間");
  }

  // Count rows: who works, then who is needed.
  for (int r = 0; r < 2; ++r) {
    const float top = static_cast<float>(r) * h + count_top;
    const float mid = top + h * 0.5f;
    cell_rect(d, kLeft, top, kNameWidth, h, kWeekday.fill, false);
    d.line();
    d.open("text").num("x", 29).num("y", mid + 0.36f * Fn).font().bold().num("font-size", Fn);
    d.fixed("fill", kWeekday.text).content(r == 0 ? "出る人数" : "必要な人数");
    for (std::size_t k = 0; k < day_count; ++k) {
      const model::PlanDay& day = plan.days[k];
      std::string text = "-";
      if (day.open) {
        std::int64_t count = 0;
        if (r == 0) {
          for (const model::Assignment& a : rows) {
            // Every row with a matching date and a kind other than "rest" counts, including a
            // second row for the same person.
            if (a.date == day.date && a.kind != "rest" && chart_staff.contains(a.staffId)) ++count;
          }
        } else {
          count = model::day_need_peak(plan, k);
        }
        text = std::to_string(count);
      }
      const float x = day_x(k);
      cell_rect(d, x, top, W, h, "#f8fafc", false);
      d.line();
      d.open("text").num("x", x + W * 0.5f).num("y", mid + 0.36f * Fc).font().num("font-size", Fc);
      d.fixed("fill", "#334155").middle().content(text);
    }
    // Count rows have an empty totals cell.
    cell_rect(d, Xs, top, kNameWidth, h, kWeekday.fill, false);
  }

  // Legend.
  float base = count_top + (h + h) + 28;
  float x = kLeft;
  // Moves to a new line when the next item would pass the right limit; once there, a second call
  // stays.
  auto place_item = [&] {
    if (x + kLegendPitch > kLegendRight) {
      x = kLeft;
      base = base + kLegendLine;
    }
  };
  auto legend_item = [&](Colours c, const std::string& symbol, bool symbol_bold, const std::string& label) {
    place_item();
    // The swatch is 17 square, rising 13 above the baseline, and its symbol is centred at 8.5.
    d.open("rect").num("x", x).num("y", base - 13).num("width", 17).num("height", 17).str("fill", c.fill);
    d.fixed("stroke", kStroke).end_rect().line();
    d.open("text").num("x", x + 8.5f).num("y", base).font();
    if (symbol_bold) d.bold();
    d.num("font-size", kLegendFont).str("fill", c.text).middle().content(symbol).line();
    d.open("text").num("x", x + kLabelOffset).num("y", base).font().num("font-size", kLegendFont);
    d.fixed("fill", "#475569").content(label);
    x = x + kLegendPitch;
  };
  for (std::size_t i = 0; i < plan.patterns.size(); ++i) {
    const model::ShiftPattern& p = plan.patterns[i];
    // The name gives way before its times do, and only where it would run off the page.
    place_item();
    const std::string times = " " + format_clock_minutes(p.startMin) + "〜" + format_clock_minutes(p.endMin);
    // The label is fitted to the space from its own start to the page edge. The times' width is
    // passed along so that only the name is shortened.
    const std::string name = fit_text(drop_non_xml_chars(p.name), kPageWidth - (x + kLabelOffset), kLegendFont,
                                      text_em(times));
    // symbols[i] matches plan.patterns[i], because both follow the plan's order.
    legend_item(pattern_colours(p.id), escape_xml_text(symbols[i]), true, escape_xml_text(name + times));
  }
  // These two items are the two added in item_count, in the same order as the line count above.
  legend_item(kRest, "休", false, "休み");
  legend_item(kCustom, "★", true, "いつもと違う時間（下は始まりの時刻）");

  d.raw("</svg>");
  return d.take();
}

}  // namespace harvo::output
