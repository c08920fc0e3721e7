#pragma once

// One person's cost shared over the stores where the person worked, in proportion to the minutes,
// so that the stores' amounts add up exactly to the person's total.

#include <cstdint>
#include <vector>

namespace harvo::company {

struct StoreMinutes {
  std::int64_t storeId = 0;
  std::int64_t minutes = 0;  // above 0
};

// The truncated proportional shares first, then one unit each by largest remainder (the smaller
// store id first among equals). `stores` ascend by id; the shares follow the same order and add up
// to `total`, computed wide enough that no 64-bit total overflows.
std::vector<std::int64_t> split_by_minutes(std::int64_t total, const std::vector<StoreMinutes>& stores);

}  // namespace harvo::company
