/*
 * Writes SVG page text by appending elements to a string: svg_page opens a page, svg_text and
 * svg_rect fill it, and finish_page closes it. Every drawn text passes through put_escaped. The
 * wrapping and fitting helpers measure text in code points, so callers can size rows before
 * drawing them.
 */
#include "company/reports/print_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "output/text_fit.hpp"
#include "output/xml_text.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

constexpr double kPageWidth = 1123;
constexpr double kPageHeight = 794;

void put_escaped(std::string& out, std::string_view text) {
  // Characters XML cannot carry at all would make the whole page unreadable; they go first.
  std::string clean = output::drop_non_xml_chars(text);
  for (char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out.push_back(c);
    }
  }
}

int title_size(std::string_view title) {
  double units = 0;
  for (std::size_t i = 0; i < title.size();) {
    char32_t cp = text::next_code_point(title, i);
    // A character below 128 counts as 0.6 of a wide character's width.
    units += cp < 128 ? 0.6 : 1.0;
  }
  units = std::max(units, 1.0);
  // Example: a title of 20 wide characters gives floor(1060 / 20) = 53, clamped to 24; one of 60
  // gives 17.
  return static_cast<int>(std::clamp(std::floor(1060 / units), 9.0, 24.0));
}

}  // namespace

std::string svg_number(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buf[400];
  // The 400-byte buffer is big enough for the largest double in fixed form, which needs over 300
  // digits.
  auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  return std::string(buf, res.ptr);
}

std::string svg_page(std::string_view title, std::string_view subtitle) {
  std::string page =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"1123\" height=\"794\" viewBox=\"0 0 1123 794\">"
      "<rect width=\"1123\" height=\"794\" fill=\"white\"/>"
      "<g font-family=\"Noto Sans JP\" fill=\"#202936\">";
  svg_text(page, 30, 42, title_size(title), title, true);
  svg_text(page, 30, 69, 13, subtitle, false);
  return page;
}

void svg_text(std::string& page, double x, double y, int size, std::string_view text, bool bold) {
  page += "<text x=\"";
  page += svg_number(x);
  page += "\" y=\"";
  page += svg_number(y);
  page += "\" font-size=\"";
  page += std::to_string(size);
  page += "\" font-weight=\"";
  page += bold ? "700" : "400";
  page += "\">";
  put_escaped(page, text);
  page += "</text>";
}

void svg_rect(std::string& page, double x, double y, double width, double height, std::string_view fill) {
  page += "<rect x=\"";
  page += svg_number(x);
  page += "\" y=\"";
  page += svg_number(y);
  page += "\" width=\"";
  page += svg_number(width);
  page += "\" height=\"";
  page += svg_number(height);
  page += "\" fill=\"";
  page += fill;
  page += "\" stroke=\"#a7adb5\" stroke-width=\"0.6\"/>";
}

void finish_page(std::string& page, std::uint64_t number) {
  svg_text(page, 30, 767, 11, "勤務時間は休憩を除いて集計しています。勤務先・日付・時刻を確認してください。", false);
  svg_text(page, 1030, 767, 11, std::to_string(number) + "ページ", false);
  page += "</g></svg>";
}

std::vector<std::string> wrap_text(std::string_view text, std::size_t n, std::size_t most) {
  n = std::max<std::size_t>(n, 1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  std::size_t chars = 0;
  // The loop stops once `most` lines are made, so a very long text is not read to its end.
  for (std::size_t i = 0; i < text.size() && lines.size() < most;) {
    text::next_code_point(text, i);
    // A line is closed after n code points or at the end of the text, so the last line may be
    // shorter.
    if (++chars == n || i == text.size()) {
      lines.emplace_back(text.substr(start, i - start));
      start = i;
      chars = 0;
    }
  }
  if (lines.empty() && most > 0) lines.emplace_back();
  return lines;
}

std::size_t wrapped_line_count(std::string_view text, std::size_t n) {
  n = std::max<std::size_t>(n, 1);
  // The code-point count is rounded up to whole lines, and an empty text still counts as one.
  // Example: 23 characters at n = 10 make 3 lines.
  return std::max<std::size_t>((text::code_point_count(text) + n - 1) / n, 1);
}

// Example: a pitch of 16 gives 794 / 16 = 49.6, which is cut to 49; one more line for the one at
// the top makes 50.
std::size_t lines_per_page(double pitch) { return static_cast<std::size_t>(kPageHeight / pitch) + 1; }

std::string fit_to_page(std::string_view text, double x, int size, std::string_view tail) {
  const std::string clean = output::drop_non_xml_chars(text);
  // fit_text gets the width from x to the right edge along with the tail's width, so room for the
  // tail is kept.
  const std::string kept =
      output::fit_text(clean, static_cast<float>(kPageWidth - x), static_cast<float>(size), output::text_em(tail));
  // A text that fits stays as it came; what XML cannot carry is dropped only as it is written.
  return (kept == clean ? std::string(text) : kept) + std::string(tail);
}

}  // namespace harvo::company
