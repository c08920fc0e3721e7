#pragma once

#include <cstdint>

namespace harvo::output {

// The one-letter weekday of the printed sheets, Sunday = 0; empty for a number that is no weekday.
inline const char* weekday_letter(std::uint32_t weekday) {
  constexpr const char* kLetters[] = {"日", "月", "火", "水", "木", "金", "土"};
  return weekday < 7 ? kLetters[weekday] : "";
}

}  // namespace harvo::output
