#pragma once

#include <string>
#include <string_view>

namespace harvo::output {

// A staff name as the chart's name cell shows it, before "さん" is added.
struct FittedName {
  std::string shown;  // the whole name, or its longest fitting start followed by "…"
  float font;
};

// Fits `name` and "さん" into the name cell: at `font` when it fits, else at a smaller font (not
// below 7 units), and when even that is too wide, cut with "…". `name` holds only characters XML
// can carry. Reads the name once and the kept start once more, so a very long name costs no more
// than its length.
FittedName fit_staff_name(std::string_view name, float font);

}  // namespace harvo::output
