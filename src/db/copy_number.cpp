#include "db/copy_number.hpp"

#include <charconv>

namespace harvo::db {

std::string numbered_name(std::string_view base, int number) {
  std::string name(base);
  if (number != 1) {
    // Appended one after the other: GCC 12 warns of an overlap, wrongly, on "-" + to_string.
    name += '-';
    name += std::to_string(number);
  }
  return name;
}

NameNumber name_number(std::string_view name) {
  const std::size_t dash = name.rfind('-');
  if (dash == std::string_view::npos) return {name, 1};
  const std::string_view digits = name.substr(dash + 1);
  int number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return {name, 1};
  return {name.substr(0, dash), number};
}

}  // namespace harvo::db
