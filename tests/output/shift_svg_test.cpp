#include "output/shift_svg.hpp"

#include <gtest/gtest.h>

#include <string_view>

#include "output/month_fixture.hpp"
#include "output/output_test_util.hpp"
#include "output/staff_name_fit.hpp"
#include "text/text_pattern.hpp"

namespace harvo::output {
namespace {

using namespace testing;

// The height attribute of the svg element.
std::string svg_height(const std::string& svg) {
  const auto m = harvo::testing::Pattern("<svg [^>]*height=\"([^\"]+)\"").search(svg);
  return m ? (*m)[1] : "";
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
    const auto m = harvo::testing::Pattern("<rect x=\"22\" y=\"([^\"]+)\"[^>]*/>\n<text[^>]*>出る人数<").search(svg);
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[1], c.first_count_row_top);
  }
}

std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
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
      {"あああああ", "13", "あああああさん"},  // 13 × 7 = 91 fits as it is
      {"ああああああ", "11.625", "ああああああさん"},
      {repeated("あ", 10), "7.75", repeated("あ", 10) + "さん"},  // 12 × 7.75 fills the 93 units exactly
      {repeated("あ", 11), "7.1538463", repeated("あ", 11) + "さん"},  // the last whole name
      {repeated("あ", 12), "7", repeated("あ", 10) + "…さん"},         // one more is cut
      {repeated("a", 18), "7.2656245", repeated("a", 18) + "さん"},
      {repeated("a", 19), "7", repeated("a", 17) + "…さん"},  // (17 × 0.6 + 3) × 7 = 92.4
      {"山田 Alexander 花子", "7.8454537", "山田 Alexander 花子さん"},
      {"ｶﾀｶﾅ ｶﾀｶﾅ ｶﾀｶﾅ ｶﾀｶﾅ", "7", "ｶﾀｶﾅ ｶﾀｶﾅ ｶ…さん"},
      {"A B C D E F G H I J K L M N O P Q R S T U V", "7", "A B C D E F G H I J K L …さん"},
      {repeated("😀", 12), "7", repeated("😀", 10) + "…さん"},
      {"Tom & Jerry <Co> 株式会社テスト", "7", "Tom &amp; Jerry &lt;Co&gt; 株…さん"},
      {repeated("あ", 200000), "7", repeated("あ", 10) + "…さん"},
      {repeated("a", 200000), "7", repeated("a", 17) + "…さん"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.substr(0, 60));
    model::PlanInput plan = month(2026, 4);
    add_staff(plan, 1, c.name);
    std::string svg = render_shift_svg(plan, {}, "", false);
    const auto m =
        harvo::testing::Pattern("<text x=\"29\" y=\"[^\"]+\" [^>]*font-size=\"([^\"]+)\" fill='#0f172a'>([^<]*)</text>")
            .search(svg);
    ASSERT_TRUE(m);
    EXPECT_EQ((*m)[1], c.size);
    EXPECT_EQ((*m)[2], c.shown);
  }
}

// Fitting measures no more of a name than the cell could show at its smallest font, twice at
// most: the count stops growing with the name, and no longer name costs more.
TEST(ShiftSvg, LongNameIsMeasuredNoFurtherThanItsRoom) {
  for (std::string_view piece : {"あ", "a"}) {
    std::size_t most = 0;
    for (std::size_t length : {20u, 2000u, 200000u}) {
      const std::string name = repeated(piece, length);
      std::size_t measured = 0;
      const FittedName counted = fit_staff_name(name, 13, [&measured](char32_t c) {
        ++measured;
        return estimated_em(c);
      });
      const FittedName plain = fit_staff_name(name, 13);
      EXPECT_EQ(counted.shown, plain.shown);
      EXPECT_EQ(counted.font, plain.font);
      EXPECT_LE(measured, 2 * std::min<std::size_t>(length, 25)) << piece << " × " << length;
      if (length > 20) most = std::max(most, measured);
    }
    EXPECT_GT(most, 0u);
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


// A store name or a pattern name that would run off the page ends with "…" at its edge, the
// pattern's times kept; a text that reaches the edge exactly is drawn whole.
TEST(ShiftSvg, TextsPastThePageEdgeAreCut) {
  struct Case {
    std::string store;
    std::string pattern;  // the first pattern's name
    std::string store_shown;
    std::string label_shown;
  } cases[] = {
      // The store name has 1123 - 22 units at 14: 78 full-width characters fill 1092 of them.
      {repeated("あ", 78), repeated("あ", 91), repeated("あ", 78), repeated("あ", 91) + " 9:00〜17:00"},
      {repeated("あ", 79), repeated("あ", 92), repeated("あ", 77) + "…", repeated("あ", 90) + "… 9:00〜17:00"},
      // The label has 1123 - 45 units at 11, of which its times take 6.627 em.
      {repeated("あ", 200000), repeated("あ", 200000), repeated("あ", 77) + "…", repeated("あ", 90) + "… 9:00〜17:00"},
      {repeated("a", 200000), repeated("a&", 100000), repeated("a", 129) + "…",
       repeated("a&amp;", 75) + "… 9:00〜17:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.store.substr(0, 3) + " × " + std::to_string(c.store.size()));
    model::PlanInput plan = month(2026, 4);
    add_staff(plan, 1, "山田");
    add_pattern(plan, 1, c.pattern, 540, 1020, 60);
    const std::string svg = render_shift_svg(plan, {pattern_shift(1, "2026-04-01", 1)}, c.store, false);
    EXPECT_NE(svg.find("font-size=\"14\" fill='#475569'>" + c.store_shown + "</text>"), std::string::npos);
    EXPECT_NE(svg.find("font-size=\"11\" fill='#475569'>" + c.label_shown + "</text>"), std::string::npos);
    EXPECT_NE(svg.find(">" + c.pattern.substr(0, c.pattern[0] == 'a' ? 1 : 3) + "</text>"), std::string::npos);
    EXPECT_LT(svg.size(), 60000u);
  }
}

}  // namespace
}  // namespace harvo::output
