#include "output/shift_svg.hpp"

#include <gtest/gtest.h>

#include <regex>

#include "output/month_fixture.hpp"
#include "output/output_test_util.hpp"

namespace harvo::output {
namespace {

using namespace testing;

// The height attribute of the svg element.
std::string svg_height(const std::string& svg) {
  std::smatch m;
  std::regex_search(svg, m, std::regex("<svg [^>]*height=\"([^\"]+)\""));
  return m[1];
}

TEST(ShiftSvg, SmallMonthMatchesGoldenFile) {
  SmallMonth m = small_month();
  const auto golden = fixture_dir() / "small_month.svg";
  std::string svg = render_shift_svg(m.plan, m.rows, m.store, false);
  if (std::getenv("HARVO_UPDATE_GOLDEN")) write_file(golden, svg);
  EXPECT_EQ(svg, read_file(golden));
}

}  // namespace
}  // namespace harvo::output

namespace harvo::output {
namespace {

using namespace testing;

struct SizeCase {
  int staff;
  int patterns;
  bool picture;
  const char* height;
  const char* first_count_row_top;  // y of the "出る人数" label cell
};

// Row height and page height follow the number of staff rows and legend lines.
TEST(ShiftSvg, PageAndRowHeights) {
  const SizeCase cases[] = {
      {0, 2, false, "794", "164"},     // no staff: one empty row's space, R = 3, h = 46
      {12, 4, false, "794", "646"},    // h = 44 exactly at twelve rows
      {13, 4, false, "794", "651.86664"},  // thirteen rows shrink below 44
      {54, 4, false, "794", "712"},    // h reaches 11
      {55, 4, false, "805", "723"},    // then the page grows
      {5, 4, true, "500", "348"},      // picture mode: h = 46, no minimum height
      {5, 5, true, "522", "348"},      // a second legend line (G = 66)
      {12, 5, false, "794", "627.1428"},  // ... which shrinks the rows
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.staff) + " staff, " + std::to_string(c.patterns) + " patterns");
    model::PlanInput plan = month(2026, 4);
    for (int i = 0; i < c.staff; ++i) add_staff(plan, i + 1, "a");
    for (int i = 0; i < c.patterns; ++i) add_pattern(plan, i + 1, "p", 540, 1020, 60);
    std::string svg = render_shift_svg(plan, {}, "", c.picture);
    EXPECT_EQ(svg_height(svg), c.height);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<rect x=\"22\" y=\"([^\"]+)\"[^>]*/>\n<text[^>]*>出る人数<")));
    EXPECT_EQ(m[1], c.first_count_row_top);
  }
}

// A long name shrinks to 7 units and is then cut with "…"; an empty one is just "さん".
TEST(ShiftSvg, NameFitting) {
  struct Case {
    std::string name;
    const char* size;
    std::string shown;
  } cases[] = {
      {"あいうえおかきくけこさしすせそたちつてと", "7", "あいうえおかきくけこ…さん"},
      {"", "13", "さん"},
      {"あいうえおかき", "10.333333", "あいうえおかきさん"},  // shrinks, no cut: 93 / 9
      {"Christopher Robin", "7.8633633", "Christopher Robinさん"},  // 93 / 11.827
      {"Christopher Robinson", "7", "Christopher Robin…さん"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    model::PlanInput plan = month(2026, 4);
    add_staff(plan, 1, c.name);
    std::string svg = render_shift_svg(plan, {}, "", false);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(svg, m, std::regex("<text x=\"29\" y=\"[^\"]+\" [^>]*font-size=\"([^\"]+)\" fill='#0f172a'>([^<]*)</text>")));
    EXPECT_EQ(m[1], c.size);
    EXPECT_EQ(m[2], c.shown);
  }
}

// Characters XML cannot carry are dropped, so the chart stays one readable document.
TEST(ShiftSvg, DropsCharactersXmlCannotCarry) {
  model::PlanInput plan = month(2026, 4);
  add_staff(plan, 1, std::string("山\x01田\x1b") + "\xEF\xBF\xBE" + "\xff");
  add_pattern(plan, 1, std::string("\x02早番"), 540, 1020, 60);
  std::vector<model::Assignment> rows{pattern_shift(1, "2026-04-01", 1)};
  std::string svg = render_shift_svg(plan, rows, std::string("店\x07"), false);
  EXPECT_NE(svg.find(">山田さん</text>"), std::string::npos);
  EXPECT_NE(svg.find(">早</text>"), std::string::npos);
  EXPECT_NE(svg.find(">早番 9:00〜17:00</text>"), std::string::npos);
  EXPECT_NE(svg.find(">店</text>"), std::string::npos);
  for (char c : svg) EXPECT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\n');
}

}  // namespace
}  // namespace harvo::output
