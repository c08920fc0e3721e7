/*
 * Decodes UTF-8 one sequence at a time, to count code points and to trim Unicode white space from
 * both ends. A byte that cannot start or finish a sequence counts as one code point.
 */
#include "model/text.hpp"

namespace harvo::model {
namespace {

// One UTF-8 sequence at s[i]; advances i. A byte that starts no valid sequence counts alone.
char32_t next_code_point(std::string_view s, std::size_t& i) {
  auto b0 = static_cast<unsigned char>(s[i]);
  // The lead byte gives the length. For example, 0xC3 starts with bits 110, so the sequence is 2
  // bytes; with 0xA9 after it, cp becomes (0x03 << 6) | 0x29 = 0xE9.
  int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
  for (int k = 1; k < len; ++k) {
    auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  i += len;
  return cp;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trim_white_space(std::string_view text) {
  // begin stays at text.size() until a non-white code point appears, so empty or all-white text
  // gives an empty result. For "  ab ", begin is 2 and end is 4, giving "ab".
  std::size_t begin = text.size();
  std::size_t end = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t at = i;
    if (!is_white_space(next_code_point(text, i))) {
      if (begin == text.size()) begin = at;
      end = i;
    }
  }
  if (begin == text.size()) return {};
  return std::string(text.substr(begin, end - begin));
}

std::size_t code_point_count(std::string_view text) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < text.size(); ++n) next_code_point(text, i);
  return n;
}

}  // namespace harvo::model
