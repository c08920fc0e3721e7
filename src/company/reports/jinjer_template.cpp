/*
 * Reads a jinjer monthly template for one requested month. The bytes are rejected if they contain
 * a NUL, then decoded from Shift_JIS and split into CSV records. The rows are scanned in order for
 * the first one that has an employee-ID cell and exactly one date column for each day of the
 * month. Date headers are read either in the Japanese year-month-day form or as runs of digits.
 * The result keeps every row, including those above the header, together with the column positions
 * found.
 */
#include "company/reports/jinjer_template.hpp"

#include <map>

#include "company/storage/decimal.hpp"
#include "model/calendar.hpp"
#include "text/shift_jis.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kUnreadable = "CSVテンプレートを読み込めません";
constexpr std::string_view kNoHeader = "対象月の日付列と従業員ID列があるジンジャー月次テンプレートを選んでください";
constexpr std::string_view kEmployeeId = "従業員ID";
constexpr std::string_view kYear = "年";
constexpr std::string_view kMonth = "月";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// "2024年3月5日" splits into year "2024", month "3" and the leading digits "5" after the month
// marker, giving day 5. Text after those digits is ignored.
std::optional<std::uint32_t> japanese_form_day(std::int32_t year, std::uint32_t month, std::uint32_t length,
                                               std::string_view cell) {
  std::size_t month_at = cell.find(kMonth);
  // The year marker is searched for only before the month marker, so a cell with the month first
  // yields no day.
  std::size_t year_at = cell.substr(0, month_at).find(kYear);
  if (year_at == std::string_view::npos) return std::nullopt;
  std::string_view year_part = cell.substr(0, year_at);
  std::string_view month_part = cell.substr(year_at + kYear.size(), month_at - (year_at + kYear.size()));
  std::string_view rest = cell.substr(month_at + kMonth.size());
  std::size_t digits = 0;
  while (digits < rest.size() && is_digit(rest[digits])) ++digits;
  if (month_part.empty() || digits == 0) return std::nullopt;
  auto y = parse_decimal<std::int64_t>(year_part);
  auto m = parse_decimal<std::uint32_t>(month_part);
  auto d = parse_decimal<std::uint32_t>(rest.substr(0, digits));
  // The year and month must equal the requested ones exactly. A header for another month names no
  // day.
  if (!y || !m || !d || *y != year || *m != month) return std::nullopt;
  if (*d < 1 || *d > 31 || *d > length) return std::nullopt;
  return *d;
}

// Collects every run of digits. "2024/03/05" gives [2024, 3, 5] and day 5. "3/5(火)" gives [3, 5]
// and day 5. "5" gives day 5. Runs that `parse_decimal` rejects are dropped, which shifts the
// later positions.
std::optional<std::uint32_t> numeric_form_day(std::int32_t year, std::uint32_t month, std::uint32_t length,
                                              std::string_view cell) {
  std::vector<std::uint32_t> numbers;
  for (std::size_t i = 0; i < cell.size();) {
    if (!is_digit(cell[i])) {
      ++i;
      continue;
    }
    std::size_t start = i;
    while (i < cell.size() && is_digit(cell[i])) ++i;
    if (auto v = parse_decimal<std::uint32_t>(cell.substr(start, i - start))) numbers.push_back(*v);
  }
  std::optional<std::uint32_t> day;
  if (numbers.size() >= 3) {
    // With three or more numbers, the first three are read as year, month and day; otherwise the
    // first two are read as month and day. Any further numbers are ignored.
    if (static_cast<std::int64_t>(numbers[0]) == year && numbers[1] == month) {
      day = numbers[2];
    } else if (numbers[0] == month) {
      day = numbers[1];
    }
  } else if (numbers.size() == 2) {
    if (numbers[0] == month) day = numbers[1];
  } else if (numbers.size() == 1) {
    day = numbers[0];
    if (*day > 31) return std::nullopt;
  }
  // The day must also exist in the month: a header of 31 is no day for April.
  if (!day || *day < 1 || *day > length) return std::nullopt;
  return day;
}

}  // namespace

Outcome<std::string> decode_jinjer_template(std::string_view bytes) {
  // jinjer's CSV is text; a NUL byte belongs to a file of another kind or another encoding.
  if (bytes.find('\0') != std::string_view::npos) return std::unexpected(std::string(kNotJinjerTemplate));
  auto decoded = text::decode_shift_jis(bytes);
  if (!decoded) return std::unexpected(std::string(kNotJinjerTemplate));
  return std::move(*decoded);
}

Outcome<std::vector<text::CsvRecord>> read_template_records(std::string_view text) {
  auto records = text::read_csv(text);
  // Every CSV read failure becomes the same user's text.
  if (!records) return std::unexpected(std::string(kUnreadable));
  return std::move(*records);
}

std::optional<std::size_t> jinjer_header_names(const text::CsvRecord& header) {
  for (std::size_t i = 0; i < header.size(); ++i) {
    // The leftmost cell containing either name marker wins.
    if (contains(header[i], "氏名") || contains(header[i], "従業員名")) return i;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> jinjer_date_column(std::int32_t year, std::uint32_t month, std::uint32_t month_length,
                                                std::size_t id_column, std::string_view cell, std::size_t position) {
  // The employee-ID column is never a day column, even when its text holds digits.
  if (position == id_column) return std::nullopt;
  std::string trimmed = text::trim_white_space(cell);
  // The Japanese form is used only when both markers are present; any other cell is read as digit
  // runs.
  if (contains(trimmed, kYear) && contains(trimmed, kMonth)) return japanese_form_day(year, month, month_length, trimmed);
  return numeric_form_day(year, month, month_length, trimmed);
}

Outcome<JinjerTemplate> find_jinjer_header(std::vector<text::CsvRecord> rows, std::int32_t year,
                                                              std::uint32_t month) {
  const std::uint32_t length = model::days_in_month(year, month);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const text::CsvRecord& row = rows[r];
    std::optional<std::size_t> id_column;
    // The leftmost cell containing the employee-ID marker is the id column.
    for (std::size_t c = 0; c < row.size() && !id_column; ++c) {
      if (contains(row[c], kEmployeeId)) id_column = c;
    }
    if (!id_column) continue;
    std::map<std::uint32_t, std::size_t> days;
    for (std::size_t c = 0; c < row.size(); ++c) {
      // When two columns name the same day, the later one replaces the earlier, so the count below
      // counts distinct days.
      if (auto day = jinjer_date_column(year, month, length, *id_column, row[c], c)) days[*day] = c;
    }
    // April needs 30 distinct days; a row missing any day is skipped and the search goes on.
    if (days.size() != length) continue;
    JinjerTemplate t;
    t.header_index = r;
    t.id_column = *id_column;
    t.name_column = jinjer_header_names(row);
    // The map ascends by day, which makes `day_columns[d - 1]` the column of day `d`.
    for (const auto& [day, column] : days) t.day_columns.push_back(column);
    t.rows = std::move(rows);
    return t;
  }
  return std::unexpected(std::string(kNoHeader));
}

Outcome<JinjerTemplate> read_jinjer_template(std::string_view bytes, std::int32_t year,
                                                                std::uint32_t month) {
  auto decoded = decode_jinjer_template(bytes);
  if (!decoded) return std::unexpected(decoded.error());
  auto rows = read_template_records(*decoded);
  if (!rows) return std::unexpected(rows.error());
  return find_jinjer_header(std::move(*rows), year, month);
}

}  // namespace harvo::company
