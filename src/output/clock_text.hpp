#pragma once

#include <cstdint>
#include <string>

namespace harvo::output {

// Minutes from midnight as H:MM (no leading zero on the hour); from 1440 on the next day's time
// after "翌" (1500 gives 翌1:00).
std::string format_clock_minutes(std::int64_t minutes);

}  // namespace harvo::output
