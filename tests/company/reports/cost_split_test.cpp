/*
 * Tests split_by_minutes, which divides a total among stores in proportion to their minutes. Each
 * case gives the expected shares in store order, and the loop also checks that the shares add back
 * to the total.
 */
#include <gtest/gtest.h>

#include <limits>

#include "company/reports/cost_split.hpp"

namespace harvo::company {
namespace {

// Worked case: 1000 split 300:150 is 666.67 and 333.33. The floors 666 and 333 leave one unit,
// which goes to the larger remainder, giving 667 and 333. For 1001 split evenly, the spare unit
// goes to store 5, the lower id, listed first.
TEST(CostSplit, LargestRemainderKeepsTheSumAndFavoursTheSmallerStoreOnTies) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t total;
    std::vector<StoreMinutes> stores;
    std::vector<std::int64_t> shares;
  };
  const Case cases[] = {
      {1000, {{1, 300}, {2, 150}}, {667, 333}},
      {100, {{1, 10}, {2, 10}, {3, 10}}, {34, 33, 33}},
      {1000, {{5, 1}, {7, 2}}, {333, 667}},
      {1000, {{5, 10}, {7, 10}}, {500, 500}},
      {1001, {{5, 10}, {7, 10}}, {501, 500}},
      {999, {{4, 7}}, {999}},
      {0, {{1, 5}, {2, 9}}, {0, 0}},
      // The product of a huge total and the minutes does not overflow.
      {kMax, {{1, 1}, {2, 1}}, {kMax / 2 + 1, kMax / 2}},
      {kMax, {{1, 1000000}, {2, 3}}, {9223344366821675342, 27670033100465}},
  };
  for (const Case& c : cases) {
    const auto shares = split_by_minutes(c.total, c.stores);
    EXPECT_EQ(shares, c.shares) << c.total;
    std::int64_t sum = 0;
    for (std::int64_t s : shares) sum += s;
    EXPECT_EQ(sum, c.total);
  }
}

}  // namespace
}  // namespace harvo::company
