/*
 * Prepares user text for XML: invalid UTF-8 bytes and code points outside XML 1.0's allowed range
 * are dropped, then escaping replaces three markup characters.
 */
#include "output/xml_text.hpp"

#include <cstdint>

#include "text/utf8.hpp"

namespace harvo::output {

namespace {

bool allowed_in_xml(char32_t cp) {
  return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
         (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

}  // namespace

std::string drop_non_xml_chars(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    char32_t cp = 0;
    std::size_t len = text::decode_utf8(text.substr(i), cp);
    // Zero means no valid sequence starts here; skipping one byte lets decoding resume at the next
    // byte.
    if (len == 0) {
      ++i;
      continue;
    }
    if (allowed_in_xml(cp)) out.append(text.substr(i, len));
    i += len;
  }
  return out;
}

std::string escape_xml_text(std::string_view text) {
  std::string clean = drop_non_xml_chars(text);
  std::string out;
  out.reserve(clean.size() + 16);
  // Escaping byte by byte works because these ASCII bytes never occur inside a multi-byte UTF-8
  // sequence.
  for (char c : clean) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace harvo::output
