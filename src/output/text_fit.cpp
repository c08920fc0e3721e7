#include "output/text_fit.hpp"

#include "text/utf8.hpp"

namespace harvo::output {

namespace {

// What "…" adds, in em.
constexpr float kEllipsisEm = 1;

}  // namespace

float estimated_em(char32_t c) {
  if (c == U' ') return 0.227f;
  return c < 0x80 ? 0.6f : 1.0f;
}

std::string fit_text(std::string_view text, float room, float font, float tail_em, const EmOf& em) {
  // A start's width only grows with its length, so the start that fits with "…" ends just before
  // the first character that no longer fits with it, and once a start no longer fits even
  // without "…", neither does the whole text. Each start's width is the same float sum, character
  // by character from the first, that the whole text's width is.
  float used = 0;
  std::size_t kept = 0;
  bool cut_found = false;
  for (std::size_t i = 0; i < text.size();) {
    used += em(text::next_code_point(text, i));
    if ((used + tail_em) * font > room) return std::string(text.substr(0, kept)) + "…";
    if (!cut_found && (used + kEllipsisEm + tail_em) * font > room) cut_found = true;
    if (!cut_found) kept = i;
  }
  return std::string(text);
}

float text_em(std::string_view text, const EmOf& em, float most) {
  float sum = 0;
  for (std::size_t i = 0; i < text.size() && sum <= most;) sum += em(text::next_code_point(text, i));
  return sum;
}

}  // namespace harvo::output
