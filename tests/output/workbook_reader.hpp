#pragma once

// A workbook read back as a spreadsheet program reads it, through unzip and the XML of its parts.

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "output/output_test_util.hpp"
#include "text/text_pattern.hpp"

namespace harvo::output::testing {

// What a spreadsheet program reads from the file: sheet name, cell texts and numbers by
// reference, column widths, the frozen pane.
struct Workbook {
  std::string sheet_name;
  std::map<std::string, std::string> cells;
  std::map<int, double> widths;  // by column number from 1
  std::string pane;
  std::string styles;
};

// The most a spreadsheet keeps in one cell, in UTF-16 code units (its characters).
constexpr std::size_t kCellLimit = 32767;

// The UTF-16 code units of valid UTF-8: two for a character of four bytes, else one.
inline std::size_t utf16_units(std::string_view s) {
  std::size_t n = 0;
  for (unsigned char b : s) {
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

inline std::string unescape_xml(std::string s) {
  for (auto [from, to] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&amp;", "&"}}) {
    for (std::size_t at; (at = s.find(from)) != std::string::npos;) s.replace(at, std::string(from).size(), to);
  }
  return s;
}

// The texts of the shared string table in order. Read by searching, not by a regular expression:
// the library's matcher recurses once a character and runs out of stack on a long text.
inline std::vector<std::string> shared_strings(const std::string& xml) {
  std::vector<std::string> texts;
  const std::string_view open = "<si><t";
  for (std::size_t at = 0; (at = xml.find(open, at)) != std::string::npos;) {
    const std::size_t start = xml.find('>', at + open.size()) + 1;
    const std::size_t end = xml.find("</t></si>", start);
    texts.push_back(unescape_xml(xml.substr(start, end - start)));
    at = end;
  }
  return texts;
}

inline Workbook open_workbook(const std::string& bytes) {
  TempDir dir;
  auto path = dir.path() / "book.xlsx";
  write_file(path, bytes);
  auto part = [&](const char* name) { return run("unzip -p '" + path.string() + "' " + name); };
  Workbook wb;
  using harvo::testing::Pattern;
  std::string workbook = part("xl/workbook.xml");
  if (auto m = Pattern("<sheet name=\"([^\"]*)\"").search(workbook)) wb.sheet_name = unescape_xml((*m)[1]);
  const std::vector<std::string> shared = shared_strings(part("xl/sharedStrings.xml"));
  std::string sheet = part("xl/worksheets/sheet1.xml");
  // A cell of a shared string ends its attributes with its type.
  for (const auto& c : Pattern("<c r=\"([A-Z]+[0-9]+)\"([^>]*)>(<v>([^<]*)</v>)?</c>").search_all(sheet)) {
    const std::string v = c[4];
    wb.cells[c[1]] = c[2].ends_with(" t=\"s\"") ? shared.at(std::stoul(v)) : v;
  }
  for (const auto& c : Pattern("<col min=\"([0-9]+)\" max=\"([0-9]+)\" width=\"([^\"]+)\"").search_all(sheet)) {
    for (int i = std::stoi(c[1]); i <= std::stoi(c[2]); ++i) wb.widths[i] = std::stod(c[3]);
  }
  if (auto m = Pattern("<pane [^>]*/>").search(sheet)) wb.pane = (*m)[0];
  wb.styles = part("xl/styles.xml");
  return wb;
}

}  // namespace harvo::output::testing
