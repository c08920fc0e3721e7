/*
 * Converts between Shift_JIS bytes and UTF-8 text using tables built once, on first use, from
 * glibc's iconv CP932 converter. Each two-byte code is handled as a pointer, a single index
 * derived from its lead and trail bytes. The decode table maps pointers to code points and the
 * encode map goes back, while single bytes, the halfwidth range and the user-defined area are
 * computed without tables. Both directions stop at the first byte or character they cannot convert
 * and report its offset.
 */
#include "text/shift_jis.hpp"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <unordered_map>

#include "text/utf8.hpp"

namespace harvo::text {
namespace {

// A two-byte code is a pointer 0..11279 into a 94-row-like table of 188 trail bytes per lead.
constexpr std::uint32_t kPointers = 60 * 188;
// Codes F040..F9FC are the user-defined area; it maps onto the private use area arithmetically.
constexpr std::uint32_t kUserFirst = 8836;
// Pointers kUserFirst..kUserLast decode to U+E000 upward in order, so the last one lands on U+E757
// (0xE000 + 1879).
constexpr std::uint32_t kUserLast = 10715;
// The NEC-selected IBM extensions (ED40..EEFC) repeat characters that have a code elsewhere;
// the encoder never picks them.
constexpr std::uint32_t kNecIbmFirst = 8272;
constexpr std::uint32_t kNecIbmLast = 8835;

// Both tables are filled only by build_tables and are only read afterwards.
struct Tables {
  std::array<char32_t, kPointers> decode{};  // 0 = no character
  std::unordered_map<char32_t, std::uint16_t> encode;
};

// Leads 0x81..0x9F cover the first 31 rows and 0xE0..0xFC the rest, skipping the single-byte
// range; pointer 1410 is row 1410 / 188 = 7, so its lead is 7 + 0x81 = 0x88.
std::uint8_t lead_of(std::uint32_t pointer) {
  std::uint32_t lead = pointer / 188;
  return static_cast<std::uint8_t>(lead + (lead < 0x1F ? 0x81 : 0xC1));
}

// Trails skip 0x7F: pointer 1410 is column 1410 % 188 = 94, and 94 + 0x41 gives 0x9F.
std::uint8_t trail_of(std::uint32_t pointer) {
  std::uint32_t trail = pointer % 188;
  return static_cast<std::uint8_t>(trail + (trail < 0x3F ? 0x40 : 0x41));
}

// glibc's CP932 table gives the characters of the two-byte codes; the byte structure, the single
// bytes, the user-defined area and the choice among duplicate codes follow the standard here.
Tables build_tables() {
  Tables t;
  iconv_t cd = iconv_open("UTF-32LE", "CP932");
  // Without the converter the decode table stays all zero and the encode map empty, so every
  // two-byte code outside the user-defined area fails as unmapped.
  if (cd == reinterpret_cast<iconv_t>(-1)) return t;
  for (std::uint32_t pointer = 0; pointer < kPointers; ++pointer) {
    if (pointer >= kUserFirst && pointer <= kUserLast) continue;
    char in[2] = {static_cast<char>(lead_of(pointer)), static_cast<char>(trail_of(pointer))};
    char32_t out[2] = {0, 0};
    char* ip = in;
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = sizeof in;
    std::size_t ol = sizeof out;
    // Resets the converter's shift state so that no earlier conversion affects this code.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // A code glibc rejects, or one whose two bytes it does not consume whole, stays unmapped.
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) continue;
    if (sizeof out - ol != sizeof(char32_t)) continue;  // only one-character codes are real
    t.decode[pointer] = out[0];
    // The NEC-selected IBM range still decodes, but gets no encode entry.
    if (pointer >= kNecIbmFirst && pointer <= kNecIbmLast) continue;
    // Pointers ascend and try_emplace keeps the first entry, so a character with several codes is
    // encoded with the lowest pointer.
    t.encode.try_emplace(out[0], static_cast<std::uint16_t>(pointer));  // the lowest code wins
  }
  iconv_close(cd);
  return t;
}

const Tables& tables() {
  // A function-local static builds the tables once, on the first call, and C++ makes that
  // initialisation thread-safe.
  static const Tables t = build_tables();
  return t;
}

Error decoding_error(std::string message) { return {Error::Kind::text_decoding, std::move(message)}; }

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by the code point's size.
void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

Expected<std::string, Error> decode_shift_jis(std::string_view bytes) {
  const Tables& t = tables();
  std::string out;
  // A rough size guess: a two-byte code usually grows to three UTF-8 bytes.
  out.reserve(bytes.size() * 3 / 2);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    auto byte = static_cast<std::uint8_t>(bytes[i]);
    // Bytes up to 0x80 pass through as the same code point.
    if (byte <= 0x80) {
      append_utf8(out, byte);
      continue;
    }
    // Single bytes 0xA1..0xDF map in order onto U+FF61..U+FF9F; for example, 0xB0 gives U+FF70.
    if (byte >= 0xA1 && byte <= 0xDF) {
      append_utf8(out, 0xFF61 + (byte - 0xA1));
      continue;
    }
    bool lead = (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
    if (!lead) return std::unexpected(decoding_error("invalid Shift_JIS byte at offset " + std::to_string(i)));
    // A lead byte that is the last byte has no trail.
    if (i + 1 == bytes.size()) {
      return std::unexpected(decoding_error("truncated Shift_JIS sequence at offset " + std::to_string(i)));
    }
    auto trail = static_cast<std::uint8_t>(bytes[i + 1]);
    bool trail_ok = (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFC);
    if (!trail_ok) return std::unexpected(decoding_error("invalid Shift_JIS sequence at offset " + std::to_string(i)));
    // The inverse of lead_of and trail_of. Bytes 0x88 0x9F give (0x88 - 0x81) * 188 + (0x9F -
    // 0x41) = 7 * 188 + 94 = 1410. The highest, 0xFC 0xFC, gives 59 * 188 + 187 = 11279, still
    // inside the table.
    std::uint32_t pointer = (byte - (byte < 0xA0 ? 0x81u : 0xC1u)) * 188 + trail - (trail < 0x7F ? 0x40u : 0x41u);
    char32_t cp = 0;
    if (pointer >= kUserFirst && pointer <= kUserLast) {
      cp = 0xE000 - kUserFirst + pointer;
    } else {
      cp = t.decode[pointer];
    }
    // Zero in the decode table means the code has no character.
    if (cp == 0) return std::unexpected(decoding_error("unmapped Shift_JIS code at offset " + std::to_string(i)));
    append_utf8(out, cp);
    // Steps over the trail byte as well.
    ++i;
  }
  return out;
}

Expected<std::string, Error> encode_shift_jis(std::string_view text) {
  const Tables& t = tables();
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    std::size_t n = decode_utf8(text.substr(i), cp);
    if (n == 0) return std::unexpected(decoding_error("invalid UTF-8 at offset " + std::to_string(i)));
    std::size_t at = i;
    i += n;
    // ASCII and U+0080 go out as the same single byte.
    if (cp <= 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    // U+00A5 and U+203E are written as the single bytes 0x5C and 0x7E, which decode back as U+005C
    // and U+007E.
    if (cp == 0xA5) {
      out.push_back('\x5C');
      continue;
    }
    if (cp == 0x203E) {
      out.push_back('\x7E');
      continue;
    }
    if (cp >= 0xFF61 && cp <= 0xFF9F) {
      out.push_back(static_cast<char>(cp - 0xFF61 + 0xA1));
      continue;
    }
    // U+2212 is written with U+FF0D's code, so it reads back as U+FF0D.
    if (cp == 0x2212) cp = 0xFF0D;
    auto found = t.encode.find(cp);
    // Any character with no entry fails at the offset of its first UTF-8 byte.
    if (found == t.encode.end()) {
      return std::unexpected(Error{Error::Kind::text_decoding,
                                   "character without a Shift_JIS code at offset " + std::to_string(at)});
    }
    out.push_back(static_cast<char>(lead_of(found->second)));
    out.push_back(static_cast<char>(trail_of(found->second)));
  }
  return out;
}

}  // namespace harvo::text
