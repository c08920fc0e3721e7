#pragma once

// Files of one minute that would share a name (two restores, two set-aside stores) are told apart
// by a number at the end of it: the first has none, the next "-2", then "-3" and on.

#include <string>
#include <string_view>

namespace harvo::db {

// `base` for number 1, else `base` followed by "-" and the number.
std::string numbered_name(std::string_view base, int number);

struct NameNumber {
  std::string_view base;
  int number = 1;
};

// What numbered_name made `name` of. A name that does not end in "-" and decimal digits (or whose
// number is too large to be one of ours) is all base, number 1.
NameNumber name_number(std::string_view name);

}  // namespace harvo::db
