#include "output/clock_text.hpp"

#include <cstdio>

namespace harvo::output {

std::string format_clock_minutes(std::int64_t minutes) {
  std::string out;
  // Only one "翌": times of stored shifts end by 2880, and a text must stay short whatever comes.
  if (minutes >= 1440) {
    out = "翌";
    minutes -= 1440;
  }
  std::uint64_t magnitude = minutes < 0 ? 0 - static_cast<std::uint64_t>(minutes) : static_cast<std::uint64_t>(minutes);
  if (minutes < 0) out += '-';
  char buf[32];
  std::snprintf(buf, sizeof buf, "%llu:%02llu", static_cast<unsigned long long>(magnitude / 60),
                static_cast<unsigned long long>(magnitude % 60));
  out += buf;
  return out;
}

}  // namespace harvo::output
