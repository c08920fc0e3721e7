#pragma once

// Decimal integer texts inside stored dates ("2026-04"), read whole, with the parser's own
// wording when they do not read.

#include <charconv>
#include <string_view>
#include <system_error>

#include "error.hpp"
#include "expected.hpp"

namespace harvo::company {

// An optional leading "+", then digits (a "-" for signed types) filling the whole text.
template <class T>
Expected<T, Error> parse_decimal(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::unexpected(Error{Error::Kind::number, "cannot parse integer from empty string"});
  T value{};
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec == std::errc::result_out_of_range) {
    return std::unexpected(Error{Error::Kind::number, "number too large to fit in target type"});
  }
  if (ec != std::errc() || end != text.data() + text.size()) {
    return std::unexpected(Error{Error::Kind::number, "invalid digit found in string"});
  }
  return value;
}

}  // namespace harvo::company
