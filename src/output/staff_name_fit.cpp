#include "output/staff_name_fit.hpp"

#include <algorithm>

#include "text/utf8.hpp"

namespace harvo::output {

namespace {

// The room of the name cell for the name and its "さん", in units.
constexpr float kNameRoom = 93;
constexpr float kSmallestFont = 7;
// What "さん" and "…" add, in em.
constexpr float kSanEm = 2;
constexpr float kEllipsisEm = 1;

}  // namespace

float estimated_em(char32_t c) {
  if (c == U' ') return 0.227f;
  return c < 0x80 ? 0.6f : 1.0f;
}

FittedName fit_staff_name(std::string_view name, float font, const std::function<float(char32_t)>& em) {
  float name_em = 0;
  for (std::size_t i = 0; i < name.size();) name_em += em(text::next_code_point(name, i));
  const float u = name_em + kSanEm;
  if (name.empty() || font * u <= kNameRoom) return {std::string(name), font};
  const float f = std::max(kNameRoom / u, kSmallestFont);
  if (u * f <= kNameRoom) return {std::string(name), f};

  // The width of a start only grows with its length, so the longest start that fits with "…" ends
  // just before the first character that no longer fits. Walking forward reads only that start,
  // and each start's width is the same float sum, character by character from the first, that the
  // whole name's width is.
  float kept_em = 0;
  std::size_t kept_bytes = 0;
  for (std::size_t i = 0; i < name.size();) {
    const float next_em = kept_em + em(text::next_code_point(name, i));
    if ((next_em + kEllipsisEm + kSanEm) * f > kNameRoom) break;
    kept_em = next_em;
    kept_bytes = i;
  }
  return {std::string(name.substr(0, kept_bytes)) + "…", f};
}

}  // namespace harvo::output
