#include "company/reports/cost_split.hpp"

#include <algorithm>
#include <numeric>

namespace harvo::company {

namespace {

// A person's total times a store's minutes needs more than 64 bits.
__extension__ using Wide = __int128;

}  // namespace

std::vector<std::int64_t> split_by_minutes(std::int64_t total, const std::vector<StoreMinutes>& stores) {
  std::vector<std::int64_t> shares(stores.size(), 0);
  Wide all = 0;
  for (const StoreMinutes& s : stores) all += s.minutes;
  if (all <= 0) return shares;
  std::vector<Wide> remainder(stores.size(), 0);
  Wide given = 0;
  for (std::size_t i = 0; i < stores.size(); ++i) {
    const Wide p = static_cast<Wide>(total) * stores[i].minutes;
    const Wide share = p / all;
    shares[i] = static_cast<std::int64_t>(share);
    remainder[i] = p - share * all;
    given += share;
  }
  std::vector<std::size_t> order(stores.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) {
    if (remainder[a] != remainder[b]) return remainder[a] > remainder[b];
    return stores[a].storeId < stores[b].storeId;
  });
  // Between 0 and the number of stores minus one for any total that is not negative; a negative
  // total (not produced by valid wages) is evened out the same way, one unit down each.
  Wide leftover = static_cast<Wide>(total) - given;
  const int step = leftover < 0 ? -1 : 1;
  for (std::size_t k = 0; leftover != 0 && !order.empty(); k = (k + 1) % order.size(), leftover -= step) {
    shares[order[k]] += step;
  }
  return shares;
}

}  // namespace harvo::company
