/*
 * Finds where a grapheme cluster begins by running ICU's character break iterator over `text`, cut
 * to at most four bytes past `at`. The iterator is then asked whether `at` is a boundary or which
 * boundary comes before it.
 */
#include "output/grapheme.hpp"

#include <unicode/ubrk.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cstdint>
#include <memory>

namespace harvo::output {

namespace {

struct CloseBreaks {
  void operator()(UBreakIterator* b) const { ubrk_close(b); }
};
struct CloseText {
  void operator()(UText* t) const { utext_close(t); }
};

}  // namespace

std::size_t grapheme_start(std::string_view text, std::size_t at) {
  if (at >= text.size()) return text.size();
  // ICU's offsets are 32-bit; nothing beyond `at` decides where its character begins.
  if (at > static_cast<std::size_t>(INT32_MAX) - 4) return at;
  // A UTF-8 code point is at most four bytes long, so the code point at `at` is always inside
  // `read`.
  const std::string_view read = text.substr(0, std::min<std::size_t>(text.size(), at + 4));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UText, CloseText> ut(
      utext_openUTF8(nullptr, read.data(), static_cast<std::int64_t>(read.size()), &status));
  std::unique_ptr<UBreakIterator, CloseBreaks> breaks(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
  // ICU calls made with a failed status do nothing, so this one check covers both opens.
  if (U_FAILURE(status)) return at;
  ubrk_setUText(breaks.get(), ut.get(), &status);
  if (U_FAILURE(status)) return at;
  const auto offset = static_cast<std::int32_t>(at);
  if (ubrk_isBoundary(breaks.get(), offset)) return at;
  const std::int32_t start = ubrk_preceding(breaks.get(), offset);
  // UBRK_DONE means no boundary comes before, so the cluster starts at byte 0.
  return start == UBRK_DONE ? 0 : static_cast<std::size_t>(start);
}

}  // namespace harvo::output
