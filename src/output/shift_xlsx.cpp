/*
 * Builds the month's shift table as an xlsx workbook with libxlsxwriter. The writer only writes to
 * a file, so the workbook is made inside a private temporary folder and the finished file is read
 * back as bytes. The sheet has the title in row 0 and day headers in row 2, then one row per staff
 * member, then two count rows. Column 0 holds names, then one column per day, then the day and
 * hour totals. A writer error closes the workbook and returns the writer's first error text, while
 * folder, close or read failures return kSaveFailed.
 */
#include "output/shift_xlsx.hpp"

#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "output/cell_text.hpp"
#include "output/clock_text.hpp"
#include "output/month_grid.hpp"
#include "output/weekday_letter.hpp"
#include "output/xml_text.hpp"
#include "text/utf8.hpp"

namespace harvo::output {

namespace {

constexpr const char* kSaveFailed = "Excelを作れませんでした。もう一度お試しください。";
constexpr std::uint32_t kPalette[6] = {0xFEF3C7, 0xE0E7FF, 0xD1FAE5, 0xFAE8FF, 0xFFEDD5, 0xE0F2FE};
constexpr std::uint32_t kHeaderFill = 0xF1F5F9;
constexpr std::uint32_t kSaturdayFill = 0xDBEAFE;
constexpr std::uint32_t kSundayFill = 0xFEE2E2;
constexpr std::uint32_t kClosedFill = 0xE2E8F0;
constexpr std::uint32_t kRestFill = 0xF1F5F9;
constexpr std::uint32_t kCustomFill = 0xFFE4E6;
// The widest a spreadsheet column can be, in the writer's character units.
constexpr double kWidestColumn = 255;

// C++ `%` keeps the sign of the dividend, so a negative id gives a negative remainder that is
// shifted back into 0..5: id -1 gives -1, then 5; id 7 gives 1.
std::uint32_t pattern_fill(model::Id id) {
  std::int64_t r = id % 6;
  if (r < 0) r += 6;
  return kPalette[r];
}

// The writer works through a file; it lives in a folder of its own that only we can enter and is
// removed with everything in it whatever happens.
class TempFolder {
 public:
  // Falls back to /tmp when the system temp folder cannot be found. mkdtemp fills in the XXXXXX,
  // creates the folder with owner-only access and writes the result into `pattern`; on failure
  // `path_` stays empty.
  TempFolder() {
    std::error_code ec;
    std::string base = std::filesystem::temp_directory_path(ec).string();
    if (ec || base.empty()) base = "/tmp";
    std::string pattern = base + "/harvo-xlsx-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  // Errors are collected in `ec`, so removal never throws from the destructor.
  ~TempFolder() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Every call adds a new format to the workbook, which owns it, so callers create each format once
// and reuse the pointer.
class Sheet {
 public:
  explicit Sheet(lxw_workbook* wb) : wb_(wb) {}

  // A size of 0 keeps the writer's default font size.
  lxw_format* format(bool bold, double size, bool centre, bool border, std::uint32_t fill) {
    lxw_format* f = workbook_add_format(wb_);
    if (bold) format_set_bold(f);
    if (size > 0) format_set_font_size(f, size);
    if (centre) format_set_align(f, LXW_ALIGN_CENTER);
    if (border) format_set_border(f, LXW_BORDER_THIN);
    if (fill != kNoFill) {
      format_set_pattern(f, LXW_PATTERN_SOLID);
      format_set_bg_color(f, fill);
    }
    return f;
  }
  // Lies outside the 24-bit colour range, so it cannot collide with a real fill.
  static constexpr std::uint32_t kNoFill = 0xFFFFFFFF;

 private:
  lxw_workbook* wb_;
};

}  // namespace

Expected<std::string, std::string> write_shift_xlsx(const model::PlanInput& plan,
                                                         const std::vector<model::Assignment>& rows,
                                                         std::string_view store_name) {
  TempFolder folder;
  // An empty path means mkdtemp failed.
  if (folder.path().empty()) return std::unexpected(kSaveFailed);
  const std::string file = folder.path() + "/shift.xlsx";
  lxw_workbook_options options{};
  // Sends the writer's own scratch files into the same folder so they are removed with it;
  // `folder` outlives `wb`, so the pointer stays valid.
  options.tmpdir = const_cast<char*>(folder.path().c_str());
  lxw_workbook* wb = workbook_new_opt(file.c_str(), &options);
  if (!wb) return std::unexpected(kSaveFailed);

  std::string refusal;
  // Keeps only the first error's text and reports whether this call succeeded.
  auto check = [&](lxw_error e) {
    if (e != LXW_NO_ERROR && refusal.empty()) refusal = lxw_strerror(e);
    return e == LXW_NO_ERROR;
  };
  // Closes the workbook to release it (its result is ignored); the folder's destructor then
  // removes any partial file.
  auto fail = [&]() -> Expected<std::string, std::string> {
    workbook_close(wb);
    return std::unexpected(refusal);
  };

  const std::string month_label = std::to_string(plan.year) + "年" + std::to_string(plan.month) + "月";
  // The name is validated first so an invalid name reports the writer's own reason; a null sheet
  // after that is reported as a duplicate name.
  if (!check(workbook_validate_sheet_name(wb, month_label.c_str()))) return fail();
  lxw_worksheet* ws = workbook_add_worksheet(wb, month_label.c_str());
  if (!ws) {
    refusal = lxw_strerror(LXW_ERROR_SHEETNAME_ALREADY_USED);
    return fail();
  }

  Sheet s(wb);
  lxw_format* title = s.format(true, 14, false, false, Sheet::kNoFill);
  lxw_format* header = s.format(true, 0, true, true, kHeaderFill);
  lxw_format* saturday = s.format(true, 0, true, true, kSaturdayFill);
  lxw_format* sunday = s.format(true, 0, true, true, kSundayFill);
  lxw_format* name = s.format(true, 0, false, true, Sheet::kNoFill);
  lxw_format* number = s.format(false, 0, true, true, Sheet::kNoFill);
  std::map<std::uint32_t, lxw_format*> cell_formats;
  // One format per distinct fill, created on first use; try_emplace looks up and inserts in one
  // step.
  auto cell_format = [&](std::uint32_t fill) {
    auto [it, added] = cell_formats.try_emplace(fill, nullptr);
    if (added) it->second = s.format(false, 0, true, true, fill);
    return it->second;
  };

  const MonthGrid grid(plan, rows);
  const std::size_t day_count = plan.days.size();
  const std::size_t n = plan.staff.size();
  // With 31 days, days are columns 1–31, day totals column 32 and hours column 33.
  const auto days_col = static_cast<lxw_col_t>(day_count + 1);
  const auto hours_col = static_cast<lxw_col_t>(day_count + 2);

  const std::string title_start = month_label + "　シフト表";
  const std::string title_text = store_name.empty() ? title_start : cell_text(title_start + "（", store_name, "）");
  if (!check(worksheet_write_string(ws, 0, 0, title_text.c_str(), title))) return fail();

  if (!check(worksheet_write_string(ws, 2, 0, "名前", header))) return fail();
  for (std::size_t k = 0; k < day_count; ++k) {
    const model::PlanDay& day = plan.days[k];
    std::string text = std::to_string(k + 1) + "(" + weekday_letter(day.weekday) + ")";
    // Weekday 6 and weekday 0 get their own header fills, following weekday_letter's numbering
    // with Sunday as 0.
    lxw_format* f = day.weekday == 6 ? saturday : day.weekday == 0 ? sunday : header;
    if (!check(worksheet_write_string(ws, 2, static_cast<lxw_col_t>(k + 1), text.c_str(), f))) return fail();
  }
  if (!check(worksheet_write_string(ws, 2, days_col, "日数", header))) return fail();
  if (!check(worksheet_write_string(ws, 2, hours_col, "時間", header))) return fail();

  for (std::size_t i = 0; i < n; ++i) {
    const model::Staff& staff = plan.staff[i].staff;
    // Row 1 stays blank between the title and the header row.
    const auto row = static_cast<lxw_row_t>(3 + i);
    const std::string label = cell_text("", staff.name, "さん");
    if (!check(worksheet_write_string(ws, row, 0, label.c_str(), name))) return fail();
    for (std::size_t k = 0; k < day_count; ++k) {
      const model::PlanDay& day = plan.days[k];
      const model::Assignment* r = grid.row(staff.id, day.date);
      // The rest text and fill remain when the day is open and there is no assignment, or its kind
      // is neither "pattern" nor "custom".
      std::string text = "休";
      std::uint32_t fill = kRestFill;
      // A closed day wins over any assignment.
      if (!day.open) {
        text = "-";
        fill = kClosedFill;
      } else if (r && r->kind == "pattern") {
        // A missing patternId is looked up as 0, and a pattern the grid cannot find is shown as
        // "？" with the closed fill.
        if (const model::ShiftPattern* p = grid.pattern(r->patternId.value_or(0))) {
          text = cell_text("", p->name);
          fill = pattern_fill(p->id);
        } else {
          text = "？";
          fill = kClosedFill;
        }
      } else if (r && r->kind == "custom") {
        fill = kCustomFill;
        // A time range is shown only when both ends are set; otherwise "★".
        text = r->fromMin && r->toMin ? format_clock_minutes(*r->fromMin) + "〜" + format_clock_minutes(*r->toMin)
                                      : std::string("★");
      }
      if (!check(worksheet_write_string(ws, row, static_cast<lxw_col_t>(k + 1), text.c_str(), cell_format(fill)))) {
        return fail();
      }
    }
    const MonthGrid::Totals t = grid.totals(staff.id);
    if (!check(worksheet_write_number(ws, row, days_col, static_cast<double>(t.days), number))) return fail();
    if (!check(worksheet_write_number(ws, row, hours_col, static_cast<double>(round_hours(t.hours)), number))) {
      return fail();
    }
  }

  // c == 0 counts every assignment of the day whose kind is not "rest", and c == 1 writes the
  // day's peak need. Closed days show "-".
  for (int c = 0; c < 2; ++c) {
    const auto row = static_cast<lxw_row_t>(n + 3 + static_cast<std::size_t>(c));
    if (!check(worksheet_write_string(ws, row, 0, c == 0 ? "出る人数" : "必要な人数", header))) return fail();
    for (std::size_t k = 0; k < day_count; ++k) {
      const model::PlanDay& day = plan.days[k];
      std::string text = "-";
      if (day.open) {
        std::int64_t count = 0;
        if (c == 0) {
          for (const model::Assignment& a : rows) {
            if (a.date == day.date && a.kind != "rest") ++count;
          }
        } else {
          count = model::day_need_peak(plan, k);
        }
        text = std::to_string(count);
      }
      if (!check(worksheet_write_string(ws, row, static_cast<lxw_col_t>(k + 1), text.c_str(), number))) return fail();
    }
  }

  // Width is 18.6 when there is no staff; otherwise it is (longest + 2) × 2.2 + 1, clamped to
  // 12–28. A 4-character name gives 14.2, and a 20-character name gives 49.4, which is clamped to
  // 28.
  double name_width = 18.6;
  if (n > 0) {
    std::size_t longest = 0;
    for (const model::PlanStaff& p : plan.staff) longest = std::max(longest, text::code_point_count(p.staff.name));
    name_width = std::clamp((static_cast<double>(longest) + 2) * 2.2 + 1, 12.0, 28.0);
  }
  // Width is 5.9 with no patterns; otherwise it is the longest pattern name × 2.2 + 1.5, at least
  // 5.5. A 2-character name gives 5.9, and any custom row raises the width to 13 so a time range
  // fits.
  double day_width = 5.9;
  if (!plan.patterns.empty()) {
    std::size_t longest = 0;
    for (const model::ShiftPattern& p : plan.patterns) longest = std::max(longest, text::code_point_count(p.name));
    day_width = std::max(static_cast<double>(longest) * 2.2 + 1.5, 5.5);
  }
  if (std::any_of(rows.begin(), rows.end(), [](const model::Assignment& a) { return a.kind == "custom"; })) {
    day_width = std::max(day_width, 13.0);
  }
  // A column is at most 255 characters wide; the writer does not refuse a wider one but stores it
  // wrapped round to a sliver, so a long pattern name would hide every day.
  day_width = std::min(day_width, kWidestColumn);
  if (!check(worksheet_set_column(ws, 0, 0, name_width, nullptr))) return fail();
  // Skipped with no days, since the range 1..0 would be empty.
  if (day_count > 0 &&
      !check(worksheet_set_column(ws, 1, static_cast<lxw_col_t>(day_count), day_width, nullptr))) {
    return fail();
  }
  if (!check(worksheet_set_column(ws, days_col, hours_col, 6, nullptr))) return fail();
  // Freezes the three top rows and the name column so headers and names stay visible while
  // scrolling.
  worksheet_freeze_panes(ws, 3, 1);

  // Closing writes the file, which must happen before it can be read back.
  if (workbook_close(wb) != LXW_NO_ERROR) return std::unexpected(kSaveFailed);
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::unexpected(kSaveFailed);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // A stream that failed for any reason other than reaching the end counts as a read failure.
  if (!in.good() && !in.eof()) return std::unexpected(kSaveFailed);
  return bytes.str();
}

}  // namespace harvo::output
