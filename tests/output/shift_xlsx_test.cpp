#include "output/shift_xlsx.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "output/month_fixture.hpp"
#include "output/output_test_util.hpp"
#include "output/workbook_reader.hpp"

namespace harvo::output {
namespace {

using namespace testing;

// A width in characters as the file stores it: the spreadsheet adds its cell padding (5 pixels
// at 7 pixels per character) and keeps 1/256 steps.
double stored_width(double chars) {
  double pixels = std::floor(chars * 7 + 0.5) + 5;
  return std::floor(pixels / 7 * 256) / 256;
}

TEST(ShiftXlsx, SmallMonthSheet) {
  SmallMonth m = small_month();
  auto bytes = write_shift_xlsx(m.plan, m.rows, m.store);
  ASSERT_TRUE(bytes) << bytes.error();
  write_file(artefact_dir() / "shift.xlsx", *bytes);
  Workbook wb = open_workbook(*bytes);
  EXPECT_EQ(wb.sheet_name, "2026年4月");
  const std::map<std::string, std::string> expected{
      {"A1", "2026年4月　シフト表（駅前店 & カフェ）"},
      {"A3", "名前"}, {"B3", "1(水)"}, {"E3", "4(土)"}, {"F3", "5(日)"}, {"AE3", "30(木)"},
      {"AF3", "日数"}, {"AG3", "時間"},
      {"A4", "山田 花子さん"}, {"B4", "早番"}, {"C4", "<中>"}, {"D4", "休"}, {"H4", "-"}, {"AE4", "遅番"},
      {"AF4", "3"}, {"AG4", "21"},
      {"A5", "Smithさん"}, {"B5", "遅番"}, {"C5", "休"}, {"I5", "★"}, {"AF5", "2"}, {"AG5", "8"},
      {"A6", "長谷川さん"}, {"B6", "翌1:00〜翌3:00"}, {"C6", "？"}, {"AF6", "2"}, {"AG6", "2"},
      // Anybody's rows count, also of a person without a row in the sheet; rest rows never.
      {"A7", "出る人数"}, {"B7", "3"}, {"C7", "3"}, {"D7", "0"}, {"H7", "-"}, {"I7", "1"},
      {"A8", "必要な人数"}, {"B8", "3"}, {"C8", "0"}, {"D8", "4"}, {"J8", "3"}, {"H8", "-"},
  };
  for (auto& [ref, text] : expected) EXPECT_EQ(wb.cells[ref], text) << ref;
  // The count rows leave days and hours empty.
  EXPECT_FALSE(wb.cells.contains("AF7"));
  EXPECT_FALSE(wb.cells.contains("AG8"));
  // Name column from the longest name; day columns at least 13 because of the custom rows.
  EXPECT_DOUBLE_EQ(wb.widths[1], stored_width(16.4));
  for (int c = 2; c <= 31; ++c) EXPECT_DOUBLE_EQ(wb.widths[c], stored_width(13)) << c;
  EXPECT_DOUBLE_EQ(wb.widths[32], stored_width(6));
  EXPECT_DOUBLE_EQ(wb.widths[33], stored_width(6));
  EXPECT_EQ(wb.pane, "<pane xSplit=\"1\" ySplit=\"3\" topLeftCell=\"B4\" activePane=\"bottomRight\" state=\"frozen\"/>");
  for (const char* fill : {"FFF1F5F9", "FFDBEAFE", "FFFEE2E2", "FFE0E7FF", "FFFEF3C7", "FFE2E8F0", "FFFFE4E6"}) {
    EXPECT_NE(wb.styles.find(fill), std::string::npos) << fill;
  }
}

TEST(ShiftXlsx, EmptyMonthAndLongMonth) {
  // No staff, no patterns, no store name: count rows 4 and 5, default widths, no brackets.
  model::PlanInput empty = month(2026, 3);
  Workbook wb = open_workbook(*write_shift_xlsx(empty, {}, ""));
  EXPECT_EQ(wb.cells["A1"], "2026年3月　シフト表");
  EXPECT_EQ(wb.cells["A4"], "出る人数");
  EXPECT_EQ(wb.cells["A5"], "必要な人数");
  EXPECT_EQ(wb.cells["AG3"], "日数");  // 31 days
  EXPECT_EQ(wb.cells["AH3"], "時間");
  EXPECT_DOUBLE_EQ(wb.widths[1], stored_width(18.6));
  EXPECT_DOUBLE_EQ(wb.widths[2], stored_width(5.9));

  // Pattern names set the day width (at least 5.5); long names are clamped to 28.
  model::PlanInput plan = month(2026, 3);
  add_staff(plan, 1, "あいうえおかきくけこさしすせそ");
  add_pattern(plan, 1, "A", 540, 600, 0);
  wb = open_workbook(*write_shift_xlsx(plan, {}, ""));
  EXPECT_DOUBLE_EQ(wb.widths[1], stored_width(28));
  EXPECT_DOUBLE_EQ(wb.widths[2], stored_width(5.5));
}

// A long pattern name widens the day columns no further than a column can be.
TEST(ShiftXlsx, DayColumnsAreNoWiderThanAColumnCanBe) {
  const std::pair<std::size_t, double> kCases[] = {{115, 254.5}, {116, 255}, {1000, 255}};
  for (const auto& [length, width] : kCases) {
    SCOPED_TRACE(length);
    model::PlanInput plan = month(2026, 4);
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name += "早";
    add_pattern(plan, 1, name, 540, 1020, 60);
    auto bytes = write_shift_xlsx(plan, {}, "");
    ASSERT_TRUE(bytes) << bytes.error();
    Workbook wb = open_workbook(*bytes);
    for (int c = 2; c <= 31; ++c) ASSERT_DOUBLE_EQ(wb.widths[c], stored_width(width)) << c;
  }
}

// The first character of valid UTF-8.
std::string_view first_character(std::string_view s) {
  const auto b = static_cast<unsigned char>(s[0]);
  return s.substr(0, b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2);
}

// The name of `length` characters that repeats `characters` in turn.
std::string repeated(std::string_view characters, std::size_t length) {
  std::vector<std::string_view> each;
  for (std::size_t i = 0; i < characters.size(); i += each.back().size()) {
    each.push_back(first_character(characters.substr(i)));
  }
  std::string name;
  for (std::size_t i = 0; i < length; ++i) name += each[i % each.size()];
  return name;
}

TEST(ShiftXlsx, LongNamesAreCutToWhatACellHolds) {
  // Where a saved name stands, between which of the sheet's own texts: the title leaves a store
  // name 32,753 units, a staff name's cell 32,765 beside "さん", a pattern's cell all 32,767.
  struct Place {
    const char* cell;
    std::string before;
    std::string after;
  };
  const Place kPlaces[] = {{"A1", "2026年4月　シフト表（", "）"}, {"A4", "", "さん"}, {"B4", "", ""}};
  // Lengths in characters on both sides of where each place stops holding the name whole. An
  // emoji takes two units; "a😀" ends the room inside an emoji in the two places that add text.
  const std::pair<const char*, std::vector<std::size_t>> kNames[] = {
      {"a", {32753, 32754, 32765, 32766, 32767, 32768, 100000}},
      {"あ", {32753, 32754, 32765, 32766, 32767, 32768, 100000}},
      {"😀", {16376, 16377, 16382, 16383, 16384, 32766, 32767, 32768, 100000}},
      {"a😀", {21835, 21836, 21843, 21844, 21845, 21846, 100000}},
  };
  for (const auto& [characters, lengths] : kNames) {
    for (std::size_t length : lengths) {
      SCOPED_TRACE(std::string(characters) + " × " + std::to_string(length));
      const std::string name = repeated(characters, length);
      model::PlanInput plan = month(2026, 4);
      add_staff(plan, 1, name);
      add_pattern(plan, 1, name, 540, 1020, 60);
      auto bytes = write_shift_xlsx(plan, {pattern_shift(1, "2026-04-01", 1)}, name);
      ASSERT_TRUE(bytes) << bytes.error();
      Workbook wb = open_workbook(*bytes);
      for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.cell);
        const std::string& text = wb.cells[place.cell];
        ASSERT_TRUE(text.size() >= place.before.size() + place.after.size() && text.starts_with(place.before) &&
                    text.ends_with(place.after));
        const std::string shown =
            text.substr(place.before.size(), text.size() - place.before.size() - place.after.size());
        if (utf16_units(place.before + name + place.after) <= kCellLimit) {
          EXPECT_EQ(shown, name);
          continue;
        }
        // Cut: a start of the name that ends between two characters, then "…", and one more
        // character of the name would not have fitted.
        ASSERT_TRUE(shown.ends_with("…"));
        const std::string start = shown.substr(0, shown.size() - std::string_view("…").size());
        ASSERT_TRUE(name.starts_with(start));
        EXPECT_LE(utf16_units(text), kCellLimit);
        ASSERT_NE(static_cast<unsigned char>(name[start.size()]) & 0xC0, 0x80) << "a character split";
        const std::string_view next = first_character(std::string_view(name).substr(start.size()));
        EXPECT_GT(utf16_units(text) + utf16_units(next), kCellLimit);
      }
    }
  }
}

// A cut name ends where a character as the reader sees it ends: a letter keeps its mark, an emoji
// its skin tone and the emoji joined to it, a flag both its letters; what would not fit whole
// gives way to "…" whole. A pattern's cell holds 32,766 units before "…"; each name runs past it
// by the characters after the filler of "a".
TEST(ShiftXlsx, ACutNeverSplitsACharacterAsRead) {
  struct Case {
    const char* what;
    std::size_t filler;     // letters "a" before `rest`
    std::string rest;       // the name after them, longer than the cell
    std::string kept;       // what of `rest` stands before "…"
  };
  const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // 8 units
  const std::string japan = "\U0001F1EF\U0001F1F5";                            // 4 units
  const std::string thumb = "\U0001F44D\U0001F3FD";                            // 4 units
  const Case kCases[] = {
      {"a combining mark", 32765, "e\u0301bbb", ""},
      {"two combining marks", 32764, "ne\u0301\u0323bbb", "n"},
      {"a joined emoji", 32762, family + "bbb", ""},
      {"a flag", 32764, japan + "bbb", ""},
      {"the second of two flags", 32760, japan + japan + "bbb", japan},
      {"a skin tone", 32764, thumb + "bbb", ""},
      {"nothing split", 32764, "e\u0301" + japan, "e\u0301"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string name = std::string(c.filler, 'a') + c.rest;
    model::PlanInput plan = month(2026, 4);
    add_staff(plan, 1, "山田");
    add_pattern(plan, 1, name, 540, 1020, 60);
    auto bytes = write_shift_xlsx(plan, {pattern_shift(1, "2026-04-01", 1)}, "");
    ASSERT_TRUE(bytes) << bytes.error();
    const std::string cell = open_workbook(*bytes).cells["B4"];
    ASSERT_TRUE(cell.starts_with(std::string(c.filler, 'a')));
    EXPECT_EQ(cell.substr(c.filler), c.kept + "…");
  }
}

}  // namespace
}  // namespace harvo::output
