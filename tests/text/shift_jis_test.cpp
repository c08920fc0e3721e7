#include "text/shift_jis.hpp"

#include <gtest/gtest.h>

#include <string>

namespace harvo::text {
namespace {

std::string hex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Where the standard's Shift_JIS and the Windows code page 932 table part ways, plus the
// ordinary codes around them.
TEST(ShiftJis, DecodesByTheStandard) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"A\\~", "A\\~"},                   // 5C and 7E stay ASCII
      {"\x80", "\u0080"},                 // a single byte of its own
      {"\xA1\xB1\xDF", "｡ｱﾟ"},           // half-width katakana
      {"\x82\xA0\x88\x9F", "あ亜"},
      {"\x81\x5C\x81\x60\x81\x61\x81\x7C", "―～∥－"},
      {"\x87\x40\x87\x54", "①Ⅰ"},       // NEC row 13
      {"\xED\x40\xEE\xEF", "纊ⅰ"},       // NEC-selected IBM extensions decode
      {"\xFA\x40\xFC\x4B", "ⅰ黑"},       // IBM extensions
      {"\xF0\x40\xF9\xFC", "\uE000\uE757"},  // user-defined area → private use
  };
  for (const auto& c : cases) {
    auto got = decode_shift_jis(c.bytes);
    ASSERT_TRUE(got.has_value()) << hex(c.bytes);
    EXPECT_EQ(*got, c.text) << hex(c.bytes);
  }
}

TEST(ShiftJis, DecodingIsStrict) {
  const std::string bad[] = {
      "\xA0", "\xFD", "\xFE", "\xFF",  // no such single byte
      "\x82",                          // lead byte at the end
      "\x82\x39",                      // trail byte out of range (an ASCII digit)
      "ok\x82\x7F",                    // 7F is never a trail byte
      "\x85\x40",                      // unassigned row
      "\xEF\x40",                      // unassigned row between the extensions
  };
  for (const auto& b : bad) {
    auto got = decode_shift_jis(b);
    ASSERT_FALSE(got.has_value()) << hex(b);
    EXPECT_EQ(got.error().kind, Error::Kind::text_decoding);
  }
}

TEST(ShiftJis, EncodesByTheStandard) {
  struct Case {
    std::string text;
    std::string bytes;
  };
  const Case cases[] = {
      {"abc\\~\u0080", "abc\\~\x80"},
      {"¥‾", "\\~"},                        // yen sign and overline take the ASCII bytes
      {"−", "\x81\x7C"},                    // minus sign becomes the full-width hyphen-minus
      {"－", "\x81\x7C"},
      {"ｱﾟ", "\xB1\xDF"},
      {"山田　花子", "\x8E\x52\x93\x63\x81\x40\x89\xD4\x8E\x71"},
      {"≒∵￢", "\x81\xE0\x81\xE6\x81\xCA"},  // JIS X 0208 code, not the NEC or IBM copies
      {"Ⅰ①", "\x87\x54\x87\x40"},           // NEC row 13 before the IBM copy
      {"ⅰ纊", "\xFA\x40\xFA\x5C"},           // IBM extension, never the NEC-selected copy
      {"9:00,18:00", "9:00,18:00"},
  };
  for (const auto& c : cases) {
    auto got = encode_shift_jis(c.text);
    ASSERT_TRUE(got.has_value()) << c.text;
    EXPECT_EQ(hex(*got), hex(c.bytes)) << c.text;
  }
}

TEST(ShiftJis, EncodingRefusesWhatHasNoCode) {
  const std::string bad[] = {
      "\uE000",    // private use: decodable from the user-defined area, but never encoded
      "〜",        // wave dash (CP932 only maps the full-width tilde)
      "‖",         // double vertical line
      "¢£¬",       // Latin-1 signs that only the full-width forms have
      "😀",
      "ok\xff",    // invalid UTF-8
  };
  for (const auto& t : bad) {
    EXPECT_FALSE(encode_shift_jis(t).has_value()) << t;
  }
}

// Every two-byte code decodes to one character, and that character encodes back to the code the
// standard chooses: the same code, except for the NEC-selected IBM rows, which go to their copy.
TEST(ShiftJis, EveryTwoByteCodeRoundTrips) {
  int decoded = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    if (lead >= 0xA0 && lead <= 0xDF) continue;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      if (trail == 0x7F) continue;
      std::string code{static_cast<char>(lead), static_cast<char>(trail)};
      auto text = decode_shift_jis(code);
      if (!text) continue;
      ++decoded;
      auto back = encode_shift_jis(*text);
      bool user_area = lead >= 0xF0 && lead <= 0xF9;
      if (user_area) {
        EXPECT_FALSE(back.has_value()) << hex(code);
        continue;
      }
      ASSERT_TRUE(back.has_value()) << hex(code);
      EXPECT_EQ(decode_shift_jis(*back).value(), *text) << hex(code);
      bool nec_ibm = lead == 0xED || lead == 0xEE;
      if (nec_ibm) {
        EXPECT_NE(*back, code) << hex(code);
      } else if (!(lead == 0x87 && trail >= 0x90) && lead < 0xFA) {
        EXPECT_EQ(*back, code) << hex(code);
      }
    }
  }
  // JIS X 0208 (6879) + NEC row 13 (83) + NEC-selected IBM (374) + IBM (388) + user area (1880).
  EXPECT_EQ(decoded, 6879 + 83 + 374 + 388 + 1880);
  EXPECT_EQ(hex(encode_shift_jis("髙").value()), "FB FC");  // only the IBM rows have it
}

}  // namespace
}  // namespace harvo::text
