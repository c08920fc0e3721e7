#include "output/staff_name_fit.hpp"

#include <algorithm>

namespace harvo::output {

namespace {

// The room of the name cell for the name and its "さん", in units.
constexpr float kNameRoom = 93;
constexpr float kSmallestFont = 7;
// What "さん" adds, in em.
constexpr float kSanEm = 2;

}  // namespace

FittedName fit_staff_name(std::string_view name, float font, const EmOf& em) {
  // Past what the smallest font fits, the name is cut at that font: no more of it is measured.
  const float u = text_em(name, em, kNameRoom / kSmallestFont) + kSanEm;
  if (name.empty() || font * u <= kNameRoom) return {std::string(name), font};
  const float f = std::max(kNameRoom / u, kSmallestFont);
  if (u * f <= kNameRoom) return {std::string(name), f};
  return {fit_text(name, kNameRoom, f, kSanEm, em), f};
}

}  // namespace harvo::output
