/*
 * Decodes UTF-8 strictly in one place, decode_utf8, and builds every other helper on
 * next_code_point, which turns each undecodable byte into U+FFFD with a one-byte step, so every
 * loop here advances and ends.
 */
#include "text/utf8.hpp"

#include <utility>

namespace harvo::text {

std::size_t decode_utf8(std::string_view s, char32_t& cp) {
  if (s.empty()) return 0;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(0);
  std::size_t len = 0;
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  // Lead bytes C0 and C1 can only start overlong two-byte forms, and F5 to FF only values past
  // U+10FFFF, so they fall to the rejecting branch.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (std::size_t i = 1; i < len; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (byte(i) & 0x3F);
  }
  // Longer forms are checked once assembled: E0 80 80 yields 0, below 0x800, and F4 90 80 80
  // yields 0x110000, so both are rejected.
  if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
  if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
  return len;
}

char32_t next_code_point(std::string_view s, std::size_t& i) {
  char32_t cp = 0;
  std::size_t len = decode_utf8(s.substr(i), cp);
  if (len == 0) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

std::vector<std::string_view> split_code_points(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    next_code_point(s, i);
    out.push_back(s.substr(at, i - at));
  }
  return out;
}

std::size_t code_point_count(std::string_view s) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++n) next_code_point(s, i);
  return n;
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string trim_white_space(std::string_view s) {
  // begin equal to s.size() means no non-space code point has been seen yet; end is one past the
  // last one seen.
  std::size_t begin = s.size(), end = 0;
  for (std::size_t i = 0; i < s.size();) {
    std::size_t at = i;
    if (!is_white_space(next_code_point(s, i))) {
      if (begin == s.size()) begin = at;
      end = i;
    }
  }
  if (begin == s.size()) return {};
  return std::string(s.substr(begin, end - begin));
}

std::string valid_utf8(std::string text) {
  std::string out;
  std::size_t i = 0;
  bool changed = false;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t n = decode_utf8(std::string_view(text).substr(i), cp);
    if (n == 0) {
      // The output is built only once the first bad byte appears; text that is already valid is
      // returned as it was moved in.
      if (!changed) {
        out.assign(text, 0, i);
        changed = true;
      }
      out += "\xEF\xBF\xBD";
      i += 1;
    } else {
      if (changed) out.append(text, i, n);
      i += n;
    }
  }
  return changed ? out : std::move(text);
}

}  // namespace harvo::text
