#pragma once

#include <string>
#include <string_view>

#include "output/text_fit.hpp"

namespace harvo::output {

// A staff name as the chart's name cell shows it, before "さん" is added.
struct FittedName {
  std::string shown;  // the whole name, or its longest fitting start followed by "…"
  float font;
};

// Fits `name` and "さん" into the name cell: at `font` when it fits, else at a smaller font (not
// below 7 units), and when even that is too wide, cut with "…". `name` holds only characters XML
// can carry. Measures each character of the name once, and those of the kept start and the few
// after it once more, so a very long name costs no more than its length. `em` is the width of one
// character.
FittedName fit_staff_name(std::string_view name, float font, const EmOf& em = estimated_em);

}  // namespace harvo::output
