#pragma once

// Where one character as the reader sees it begins: a letter with its combining marks, an emoji
// with its modifiers and the emoji joined to it, a flag's two letters. A text cut anywhere else
// shows a stray mark, half a family or a letter instead of a flag. The boundaries are ICU's
// (Unicode's extended grapheme clusters).

#include <cstddef>
#include <string_view>

namespace harvo::output {

// The byte at which the character the reader sees at byte `at` of `text` begins: `at` itself when
// one begins there, `text.size()` at or past its end. `text` need reach no further than the code
// point at `at`, since what ends a character never lies after it; ICU reads back from `at` only as
// far as the character needs. Bytes that are no valid UTF-8 read as U+FFFD.
std::size_t grapheme_start(std::string_view text, std::size_t at);

}  // namespace harvo::output
