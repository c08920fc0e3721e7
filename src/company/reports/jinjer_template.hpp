#pragma once

// Reading a jinjer monthly attendance template: its Shift_JIS bytes become rows of texts, and for
// the requested month the header row, the employee-ID column, the optional name column and one
// column per day are found. Nothing is changed here; every row is later written back as read.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error_text.hpp"
#include "expected.hpp"
#include "text/csv.hpp"

namespace harvo::company {

// The refusal of a file that is no template exported by jinjer.
inline constexpr std::string_view kNotJinjerTemplate =
    "テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください";

// A template holds one punch group's month: at most 5,000 employee rows of a few dozen short
// cells, a few megabytes. A file far larger is refused before it is read.
inline constexpr std::uintmax_t kMaxTemplateBytes = std::uintmax_t{16} << 20;

struct JinjerTemplate {
  std::vector<text::CsvRecord> rows;
  std::size_t header_index = 0;
  std::size_t id_column = 0;
  std::optional<std::size_t> name_column;
  // day_columns[d - 1] is the column of day d, for every day of the month.
  std::vector<std::size_t> day_columns;
};

// The template's bytes as text, or the user's text when they are not Shift_JIS text (a NUL byte
// counts as no text).
Outcome<std::string> decode_jinjer_template(std::string_view bytes);

// Every record of the text, or the user's text when one cannot be read.
Outcome<std::vector<text::CsvRecord>> read_template_records(std::string_view text);

// The first cell naming the employee's name, if any.
std::optional<std::size_t> jinjer_header_names(const text::CsvRecord& header);

// The day of the requested month that one header cell names, if any.
std::optional<std::uint32_t> jinjer_date_column(std::int32_t year, std::uint32_t month, std::uint32_t month_length,
                                                std::size_t id_column, std::string_view cell, std::size_t position);

// The first row that has an employee-ID cell and a column for every day of the month, with its
// columns; the user's text when there is none. `month` must be 1..12.
Outcome<JinjerTemplate> find_jinjer_header(std::vector<text::CsvRecord> rows, std::int32_t year,
                                                              std::uint32_t month);

// Decoding, reading and the header search together.
Outcome<JinjerTemplate> read_jinjer_template(std::string_view bytes, std::int32_t year,
                                                                std::uint32_t month);

}  // namespace harvo::company
