#pragma once

// Shift_JIS as browsers and the WHATWG Encoding Standard define it, strict both ways: a malformed
// byte sequence or a character without a code is an error, never replaced.

#include <cstddef>
#include <string>
#include <string_view>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::text {

// Shift_JIS bytes → UTF-8 text. The error names the byte offset of the first bad sequence.
Expected<std::string, Error> decode_shift_jis(std::string_view bytes);

// UTF-8 text → Shift_JIS bytes. Fails on invalid UTF-8 and on the first character Shift_JIS
// has no code for.
Expected<std::string, Error> encode_shift_jis(std::string_view text);

}  // namespace harvo::text
