/*
 * Tests the SVG helpers for printed pages. svg_page opens the document, draws the white background
 * and title, and leaves a group open. svg_text and svg_rect append elements to a string.
 * finish_page adds the footer and page number and closes the group and the document, so it must
 * come last. svg_number formats coordinates, and wrap_text splits text by character count.
 */
#include "company/reports/print_page.hpp"

#include <gtest/gtest.h>

namespace harvo::company {
namespace {

// Returns the first text element, which is the title. 7 is the length of "</text>".
std::string title_element(const std::string& page) {
  auto start = page.find("<text");
  return page.substr(start, page.find("</text>", start) + 7 - start);
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(PrintPage, FrameTitleAndSubtitle) {
  std::string page = svg_page("店舗A", "副題");
  EXPECT_EQ(page,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\" viewBox=\"0 0 1123 794\">"
            "<rect width=\"1123\" height=\"794\" fill=\"white\"/>"
            "<g font-family=\"Noto Sans JP\" fill=\"#202936\">"
            "<text x=\"30\" y=\"42\" font-size=\"24\" font-weight=\"700\">店舗A</text>"
            "<text x=\"30\" y=\"69\" font-size=\"13\" font-weight=\"400\">副題</text>");
}

TEST(PrintPage, TitleSizeFollowsItsWidth) {
  struct Case {
    std::string title;
    const char* size;
  };
  const Case cases[] = {
      {repeat("a", 50), "24"},    // 30 units → 35, limited to 24
      {repeat("あ", 120), "9"},   // 8, raised to 9
      {repeat("あ", 50), "21"},
      {repeat("あ", 44), "24"},
      {repeat("あ", 45), "23"},
      {"", "24"},                 // counts as one unit
  };
  for (const auto& c : cases) {
    EXPECT_NE(title_element(svg_page(c.title, "")).find(std::string("font-size=\"") + c.size + "\""),
              std::string::npos)
        << c.title.size();
  }
}

TEST(PrintPage, TextAndRectElements) {
  std::string page;
  // All five XML specials are escaped, an existing &amp; is escaped again, and the newline is
  // kept. Passing true gives weight 700.
  svg_text(page, 38, 145, 13, "A&B<C> \"q\" 'a' &amp;\n", true);
  svg_text(page, 60.86666666666667, 0.5, 11, "", false);
  // 913 / 14 is printed with full precision, and every rect gets the same fixed stroke.
  svg_rect(page, 180, 90, 913.0 / 14, 28, "#f3f5f7");
  EXPECT_EQ(page,
            "<text x=\"38\" y=\"145\" font-size=\"13\" font-weight=\"700\">"
            "A&amp;B&lt;C&gt; &quot;q&quot; &apos;a&apos; &amp;amp;\n</text>"
            "<text x=\"60.86666666666667\" y=\"0.5\" font-size=\"11\" font-weight=\"400\"></text>"
            "<rect x=\"180\" y=\"90\" width=\"65.21428571428571\" height=\"28\" fill=\"#f3f5f7\" "
            "stroke=\"#a7adb5\" stroke-width=\"0.6\"/>");
}

TEST(PrintPage, CharactersXmlCannotCarryAreDropped) {
  std::string page;
  // The control byte 0x01 and the invalid UTF-8 byte 0xFF are both removed, leaving abc.
  svg_text(page, 0, 0, 12, "a\x01" "b\xff" "c", false);
  EXPECT_NE(page.find(">abc</text>"), std::string::npos);
}

TEST(PrintPage, NumbersAreShortestWithoutExponent) {
  // Large and tiny values are written out in full, negative zero prints as 0, and the shortest
  // round-trip digits are kept.
  EXPECT_EQ(svg_number(1e21), "1000000000000000000000");
  EXPECT_EQ(svg_number(1e-7), "0.0000001");
  EXPECT_EQ(svg_number(-0.0), "0");
  EXPECT_EQ(svg_number(0.1 + 0.2), "0.30000000000000004");
}

TEST(PrintPage, FooterWithPageNumber) {
  std::string page = svg_page("t", "s");
  // The page number 12 is written as 12ページ after the fixed footer note.
  finish_page(page, 12);
  const std::string tail =
      "<text x=\"30\" y=\"767\" font-size=\"11\" font-weight=\"400\">"
      "勤務時間は休憩を除いて集計しています。勤務先・日付・時刻を確認してください。</text>"
      "<text x=\"1030\" y=\"767\" font-size=\"11\" font-weight=\"400\">12ページ</text></g></svg>";
  ASSERT_GE(page.size(), tail.size());
  EXPECT_EQ(page.substr(page.size() - tail.size()), tail);
}

TEST(PrintPage, WrapTextCountsCharacters) {
  using Lines = std::vector<std::string>;
  // Each kana is three UTF-8 bytes but counts as one character, so lines break every 10
  // characters. The empty string still gives one empty line, and a four-byte emoji counts as one.
  EXPECT_EQ(wrap_text("あいうえおかきくけこさしすせそたちつてとなにぬねの", 10),
            (Lines{"あいうえおかきくけこ", "さしすせそたちつてと", "なにぬねの"}));
  EXPECT_EQ(wrap_text("", 10), (Lines{""}));
  EXPECT_EQ(wrap_text("abcdefghij", 10), (Lines{"abcdefghij"}));
  EXPECT_EQ(wrap_text("😀😀😀", 2), (Lines{"😀😀", "😀"}));
}

}  // namespace
}  // namespace harvo::company
