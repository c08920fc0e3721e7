#pragma once

// UTF-8 text as Unicode code points: the one decoder every part of the program uses for lengths,
// trimming, escaping and cutting names.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace harvo::text {

// The length of the valid UTF-8 sequence at the start of `s` and its code point; 0 when the bytes
// are no valid sequence (truncated, overlong, a surrogate, or past U+10FFFF).
std::size_t decode_utf8(std::string_view s, char32_t& cp);

// The code point at s[i], advancing i; a byte that starts no valid sequence reads as U+FFFD and
// advances by one.
char32_t next_code_point(std::string_view s, std::size_t& i);

// Each code point's bytes; an invalid byte stands alone.
std::vector<std::string_view> split_code_points(std::string_view s);

std::size_t code_point_count(std::string_view s);

// Unicode's White_Space property (the ideographic space U+3000 included).
bool is_white_space(char32_t c);

// The text with White_Space removed from both ends.
std::string trim_white_space(std::string_view s);

// The text as valid UTF-8: each byte that starts no valid sequence becomes U+FFFD.
std::string valid_utf8(std::string text);

}  // namespace harvo::text
