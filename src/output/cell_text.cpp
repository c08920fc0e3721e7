/*
 * Builds the text for one workbook cell from `before`, `text` and `after`, measured in UTF-16 code
 * units. When the text is too long, it is cut back to a grapheme boundary and "…" is added.
 */
#include "output/cell_text.hpp"

#include <cstddef>

#include "output/grapheme.hpp"
#include "text/utf8.hpp"

namespace harvo::output {

namespace {

// The most a cell holds, in UTF-16 code units.
constexpr std::size_t kCellUnits = 32767;
constexpr std::string_view kEllipsis = "…";

// A code point above U+FFFF is a surrogate pair in UTF-16, so it counts as two units.
std::size_t utf16_units(char32_t c) { return c > 0xFFFF ? 2 : 1; }

std::size_t utf16_units(std::string_view s) {
  std::size_t units = 0;
  // next_code_point moves `i` past each code point it reads, so the loop needs no step of its own.
  for (std::size_t i = 0; i < s.size();) units += utf16_units(text::next_code_point(s, i));
  return units;
}

}  // namespace

std::string cell_text(std::string_view before, std::string_view text, std::string_view after) {
  const std::size_t room = kCellUnits - utf16_units(before) - utf16_units(after);
  const std::size_t room_before_ellipsis = room - utf16_units(kEllipsis);
  std::size_t used = 0;
  std::size_t kept = 0;  // bytes of the longest start that fits with "…"
  for (std::size_t i = 0; i < text.size();) {
    used += utf16_units(text::next_code_point(text, i));
    if (used > room) {
      // grapheme_start moves `kept` back to where its cluster begins, so the cut never splits a
      // character the reader sees as one.
      const std::string_view start = text.substr(0, grapheme_start(text, kept));
      return std::string(before).append(start).append(kEllipsis).append(after);
    }
    // With room 5, the ellipsis leaves 4 units for the text. Six BMP characters keep 4, and the
    // sixth overflows, giving 4 + "…" = 5 units. Exactly five characters fit whole.
    if (used <= room_before_ellipsis) kept = i;
  }
  return std::string(before).append(text).append(after);
}

}  // namespace harvo::output
