#include "company/reports/jinjer_template.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "text/shift_jis.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kNoHeader = "対象月の日付列と従業員ID列があるジンジャー月次テンプレートを選んでください";

std::string read_fixture(const std::string& name) {
  std::ifstream in(std::string(HARVO_SOURCE_DIR) + "/tests/fixtures/company/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A header row: the employee-ID cell, a name cell, then one labelled cell per day.
text::CsvRecord header(std::uint32_t days, const std::string& prefix = "", const std::string& suffix = "日") {
  text::CsvRecord row{"従業員ID", "氏名"};
  for (std::uint32_t d = 1; d <= days; ++d) row.push_back(prefix + std::to_string(d) + suffix);
  return row;
}

TEST(JinjerDateColumn, NamesTheDayOfTheRequestedMonth) {
  struct Case {
    const char* cell;
    std::optional<std::uint32_t> day;
  };
  const Case cases[] = {
      {"1", 1},
      {"1日(日)", 1},
      {"3/1", 1},
      {"03/01", 1},
      {"2026/03/01", 1},
      {"2026-3-1", 1},
      {"2026年3月1日", 1},
      {"\u30002026年3月1日 ", 1},  // ideographic space trimmed
      {"2026年03月31日(火)", 31},
      {"2025年3月1日", std::nullopt},  // other year
      {"2026年3月 1日", std::nullopt},  // day digits must follow 月 directly
      {"2026年月1日", std::nullopt},    // empty month part
      {"3月2026年1日", std::nullopt},   // no 年 before the first 月
      {"4/1", std::nullopt},           // other month
      {"3/32", std::nullopt},          // beyond the month
      {"2026/4/5", std::nullopt},
      {"3/4/5", 4},                    // first number is the month
      {"32", std::nullopt},
      {"0", std::nullopt},
      {"99999999999/3", 3},  // a run too long is skipped, leaving 3 alone
      {"99999999999", std::nullopt},
      {"１日", std::nullopt},  // full-width digit
      {"氏名", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(jinjer_date_column(2026, 3, 31, 0, c.cell, 5), c.day) << c.cell;
  }
  // The employee-ID column never names a day, and a day past a short month is no day.
  EXPECT_EQ(jinjer_date_column(2026, 3, 31, 5, "1", 5), std::nullopt);
  EXPECT_EQ(jinjer_date_column(2026, 2, 28, 0, "29", 5), std::nullopt);
  EXPECT_EQ(jinjer_date_column(2026, 2, 28, 0, "2026年2月29日", 5), std::nullopt);
  EXPECT_EQ(jinjer_date_column(2028, 2, 29, 0, "2/29", 5), 29u);
}

TEST(JinjerHeader, FindsTheFirstRowWithTheIdAndEveryDay) {
  // A note above that mentions the employee ID but has no day columns is passed over.
  std::vector<text::CsvRecord> rows{{"タイトル"}, {"従業員IDは変えないでください", "1", "2"}, header(31), {"E1", "A"}};
  auto t = find_jinjer_header(rows, 2026, 3);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->header_index, 2u);
  EXPECT_EQ(t->id_column, 0u);
  EXPECT_EQ(t->name_column, 1u);
  ASSERT_EQ(t->day_columns.size(), 31u);
  EXPECT_EQ(t->day_columns.front(), 2u);
  EXPECT_EQ(t->day_columns.back(), 32u);
  EXPECT_EQ(t->rows.size(), 4u);
}

TEST(JinjerHeader, MonthLengthDecides) {
  // 31 day columns serve February: 29..31 name no day and 28 distinct days remain.
  auto feb = find_jinjer_header({header(31)}, 2026, 2);
  ASSERT_TRUE(feb.has_value());
  EXPECT_EQ(feb->day_columns.size(), 28u);
  // 30 columns cannot serve a 31-day month; a leap February needs its 29th.
  EXPECT_EQ(find_jinjer_header({header(30)}, 2026, 3).error(), kNoHeader);
  EXPECT_EQ(find_jinjer_header({header(28)}, 2028, 2).error(), kNoHeader);
  EXPECT_TRUE(find_jinjer_header({header(29)}, 2028, 2).has_value());
  // Full-width digits alone do not make a header.
  text::CsvRecord wide{"従業員ID"};
  for (int d = 1; d <= 31; ++d) wide.push_back(d == 1 ? "１日" : std::to_string(d));
  EXPECT_EQ(find_jinjer_header({wide}, 2026, 3).error(), kNoHeader);
  EXPECT_EQ(find_jinjer_header({}, 2026, 3).error(), kNoHeader);
}

TEST(JinjerHeader, RightmostCellOfADayWinsAndTheNameColumnIsOptional) {
  text::CsvRecord row{"社員番号", "従業員ID(必須)", "従業員名"};
  for (int d = 1; d <= 31; ++d) row.push_back(std::to_string(d));
  row.push_back("15");
  auto t = find_jinjer_header({row}, 2026, 3);
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->id_column, 1u);
  EXPECT_EQ(t->name_column, 2u);
  EXPECT_EQ(t->day_columns[14], row.size() - 1);
  EXPECT_EQ(t->day_columns[13], 16u);

  text::CsvRecord nameless{"従業員ID"};
  for (int d = 1; d <= 31; ++d) nameless.push_back("2026/3/" + std::to_string(d));
  auto n = find_jinjer_header({nameless}, 2026, 3);
  ASSERT_TRUE(n.has_value());
  EXPECT_EQ(n->name_column, std::nullopt);
  // 氏名 is looked for in every cell before 従業員名.
  EXPECT_EQ(jinjer_header_names({"従業員名", "x", "氏名"}), 0u);
  EXPECT_EQ(jinjer_header_names({"x", "従業員氏名"}), 1u);
}

TEST(JinjerTemplateFile, ReadsARealShiftJisTemplate) {
  std::string bytes = read_fixture("jinjer_march_2026.csv");
  ASSERT_FALSE(bytes.empty());
  auto t = read_jinjer_template(bytes, 2026, 3);
  ASSERT_TRUE(t.has_value()) << t.error();
  EXPECT_EQ(t->header_index, 2u);
  EXPECT_EQ(t->id_column, 0u);
  EXPECT_EQ(t->name_column, 1u);
  EXPECT_EQ(t->day_columns[0], 3u);
  EXPECT_EQ(t->day_columns[30], 33u);
  ASSERT_EQ(t->rows.size(), 6u);
  EXPECT_EQ(t->rows[3][1], "山田\u3000花子");
  EXPECT_EQ(t->rows[4][1], "髙橋 一郎");
  EXPECT_EQ(t->rows[5][3], "9:00,17:00");
  // The same file is no template for April.
  EXPECT_EQ(read_jinjer_template(bytes, 2026, 4).error(), kNoHeader);
}

TEST(JinjerTemplateFile, RefusesFilesThatAreNotShiftJisCsv) {
  // One byte that no Shift_JIS text holds spoils an otherwise good template.
  EXPECT_EQ(read_jinjer_template(read_fixture("jinjer_march_2026.csv") + "\xFD", 2026, 3).error(),
            "テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください");
  // So does a NUL byte, which no text file of jinjer's holds, in a note cell of a row.
  std::string with_nul = read_fixture("jinjer_march_2026.csv");
  ASSERT_TRUE(read_jinjer_template(with_nul, 2026, 3).has_value());
  with_nul.replace(with_nul.rfind("\r\n"), 0, 1, '\0');
  EXPECT_EQ(read_jinjer_template(with_nul, 2026, 3).error(),
            "テンプレートはジンジャー勤怠から取得したShift_JISのCSVを選んでください");
  auto unterminated = text::encode_shift_jis("従業員ID,\"1\r\n").value();
  EXPECT_EQ(read_jinjer_template(unterminated, 2026, 3).error(), "CSVテンプレートを読み込めません");
}

}  // namespace
}  // namespace harvo::company
