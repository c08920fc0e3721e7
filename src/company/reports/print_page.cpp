#include "company/reports/print_page.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "output/xml_text.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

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
    units += cp < 128 ? 0.6 : 1.0;
  }
  units = std::max(units, 1.0);
  return static_cast<int>(std::clamp(std::floor(1060 / units), 9.0, 24.0));
}

}  // namespace

std::string svg_number(double value) {
  if (value == 0) value = 0;  // no "-0"
  char buf[400];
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

std::vector<std::string> wrap_text(std::string_view text, std::size_t n) {
  n = std::max<std::size_t>(n, 1);
  std::vector<std::string> lines;
  std::vector<std::string_view> chars = text::split_code_points(text);
  for (std::size_t i = 0; i < chars.size(); i += n) {
    std::string line;
    for (std::size_t k = i; k < std::min(i + n, chars.size()); ++k) line += chars[k];
    lines.push_back(std::move(line));
  }
  if (lines.empty()) lines.emplace_back();
  return lines;
}

}  // namespace harvo::company
