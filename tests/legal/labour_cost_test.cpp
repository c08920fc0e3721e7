/*
 * Tests the wage-cost side of the legal code: the rounding and saturating helpers,
 * `compute_cost_row` for one person, and `build_cost_summary` with the rate helpers. Each case
 * builds a person with `person`, work rows with `days_of` and a rate list with `rates`, then
 * compares whole result structs. A change in the field order of `model::CostRow` or `CostTotals`
 * therefore breaks many rows of a table at once. The cases pin rounding of halves away from zero
 * and clamping at the 64-bit ends instead of wrapping. They also pin which premiums pay when a
 * rate is absent, non-finite or at most 1.
 */
#include "legal/labour_cost.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "legal/saturating.hpp"
#include "legal/work_rows.hpp"

namespace harvo::legal {
namespace {

// The ends of the 64-bit range, used both as absurd inputs and as the values that saturating sums
// and `round_money` must stop at.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Wage fields left as `{}` stay unset, so cases can model staff without an hourly or monthly wage.
model::Staff person(std::int64_t id, model::OptInt hourly, model::OptInt monthly = {}, model::OptInt commute = {},
                    model::OptInt allowance = {}) {
  model::Staff s;
  s.id = id;
  s.hourlyWage = hourly;
  s.monthlyWage = monthly;
  s.commuteFee = commute;
  s.allowance = allowance;
  return s;
}

// `days` rows of one person sharing `work` and `night` minutes out evenly (the remainder on the first).
std::vector<model::WorkDayRow> days_of(std::int64_t staff, std::int64_t days, std::int64_t work, std::int64_t night) {
  std::vector<model::WorkDayRow> rows;
  for (std::int64_t i = 0; i < days; ++i) {
    model::WorkDayRow r;
    r.staffId = staff;
    // Days 1 to 9 get a leading zero, so dates stay real April days only while `days` is at most
    // 30.
    r.date = "2025-04-" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    // For example, 121 minutes over 20 days gives 6 each plus the remainder 1 on the first day, so
    // 7. With `days` of 0 the loop never runs, so nothing divides by zero.
    r.workMin = work / days + (i == 0 ? work % days : 0);
    r.nightMin = night / days + (i == 0 ? night % days : 0);
    rows.push_back(r);
  }
  return rows;
}

// The names are the ones `ratesUnset` reports back, in this order.
std::vector<WageRate> rates(std::optional<double> ot, std::optional<double> over, std::optional<double> night,
                            std::optional<double> holiday) {
  return {{"overtime", ot}, {"overtime_over", over}, {"night", night}, {"holiday", holiday}};
}

// The worked cases show overtime and holiday paying the part of the rate above 1 (0.25, 0.5,
// 0.35), and night paying its rate as is.
const std::vector<WageRate> kDefaults = rates(1.25, 1.5, 0.25, 1.35);

TEST(RoundMoney, HalvesGoAwayFromZeroAndTheRangeHoldsTheResult) {
  struct Case {
    double in;
    std::int64_t out;
  };
  // 250.49999999999997 sits just under the half and must stay 250. NaN gives 0, and magnitudes
  // beyond the range clamp to the nearest end.
  const Case cases[] = {{250.5, 251},
                        {-250.5, -251},
                        {250.49999999999997, 250},
                        {0.5, 1},
                        {std::nan(""), 0},
                        {1e300, kMax},
                        {-1e300, kMin},
                        {INFINITY, kMax},
                        {9223372036854775807.0, kMax},  // rounds to 2^63, one past the range
                        {-9223372036854775808.0, kMin}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(round_money(c.in), c.out);
  }
  // Each call is one step past a limit. `sat_sub(0, kMin)` would be 2^63, so it clamps to kMax.
  EXPECT_EQ(sat_add(kMax, 1), kMax);
  EXPECT_EQ(sat_add(kMin, -1), kMin);
  EXPECT_EQ(sat_sub(kMin, 1), kMin);
  EXPECT_EQ(sat_sub(0, kMin), kMax);
  EXPECT_EQ(sat_mul(kMax / 2, 3), kMax);
  EXPECT_EQ(sat_mul(kMax / 2, -3), kMin);
}

// `totals` holds the overtime, over-threshold and legal-holiday minutes that the check hands the
// cost step. `expected` is the whole cost row, ending with its total.
struct CostCase {
  const char* name;
  model::Staff staff;
  std::vector<model::WorkDayRow> rows;
  std::vector<WageRate> rates;
  CostTotals totals;
  model::CostRow expected;
};

TEST(ComputeCostRow, OrderOfOperationsRoundingAndWhichPremiumsApply) {
  // Worked example: base 9000 / 60 × 1000 = 150000, night 120 / 60 × 1000 × 0.25 = 500, overtime
  // 600 / 60 × 1000 × 0.25 = 2500, commute 300 × 20 days = 6000, allowance 5000 once, total
  // 164000.
  const std::vector<CostCase> cases = {
      {"worked example: 1000 yen, 9000 minutes, 120 at night, 600 overtime, 20 days",
       person(1, 1000, std::nullopt, 300, 5000), days_of(1, 20, 9000, 120), kDefaults, {1, 600, 0, 0},
       {1, 20, 9000, 120, 600, 0, 0, 150000, 500, 2500, 0, 0, 0, 6000, 5000, 164000}},
      {"night premium of 250.5 rounds up", person(2, 1002), days_of(2, 1, 60, 60), kDefaults, {2, 0, 0, 0},
       {2, 1, 60, 60, 0, 0, 0, 1002, 251, 0, 0, 0, 0, 0, 0, 1253}},
      // (1 / 60) × 1001 × 0.25 = 4.1708…: the division by 60 comes first.
      {"one night minute", person(3, 1001), days_of(3, 1, 1, 1), kDefaults, {3, 0, 0, 0},
       {3, 1, 1, 1, 0, 0, 0, 17, 4, 0, 0, 0, 0, 0, 0, 21}},
      {"overtime beyond the threshold splits the minutes", person(4, 1200), days_of(4, 1, 480, 0), kDefaults,
       {4, 4000, 400, 0},
       // (3600 / 60) × 1200 × 0.25 = 18000; (400 / 60) × 1200 × 0.5 = 4000
       {4, 1, 480, 0, 4000, 400, 0, 9600, 0, 18000, 4000, 0, 0, 0, 0, 31600}},
      {"over-threshold minutes are held to the overtime", person(5, 600), days_of(5, 1, 60, 0), kDefaults,
       {5, 120, 500, 0}, {5, 1, 60, 0, 120, 120, 0, 600, 0, 0, 600, 0, 0, 0, 0, 1200}},
      {"negative totals are no overtime", person(6, 600), days_of(6, 1, 60, 0), kDefaults, {6, -50, -10, 0},
       {6, 1, 60, 0, 0, 0, 0, 600, 0, 0, 0, 0, 0, 0, 0, 600}},
      // 600 × 0.35 = 210 exactly for 60 minutes at 600 yen.
      {"legal-holiday minutes pay (rate - 1)", person(7, 600), days_of(7, 1, 60, 0), kDefaults, {7, 0, 0, 60},
       {7, 1, 60, 0, 0, 0, 60, 600, 0, 0, 0, 210, 0, 0, 0, 810}},
      {"rates of 1 or below and a night rate of 0 pay nothing", person(8, 1000), days_of(8, 1, 60, 60),
       rates(1.0, 0.9, 0.0, 1.0), {8, 600, 60, 60}, {8, 1, 60, 60, 600, 60, 60, 1000, 0, 0, 0, 0, 0, 0, 0, 1000}},
      {"absent and non-finite rates pay nothing", person(9, 1000), days_of(9, 1, 60, 60),
       rates(std::nullopt, INFINITY, std::nan(""), -INFINITY), {9, 600, 60, 60},
       {9, 1, 60, 60, 600, 60, 60, 1000, 0, 0, 0, 0, 0, 0, 0, 1000}},
      {"no hourly wage: no base and no premium", person(10, std::nullopt, 200000, 500), days_of(10, 2, 600, 60),
       kDefaults, {10, 600, 0, 60}, {10, 2, 600, 60, 600, 0, 60, 0, 0, 0, 0, 0, 200000, 1000, 0, 201000}},
      {"no worked day: no monthly wage, commute or allowance, but overtime from a week still pays",
       person(11, 1000, 200000, 500, 3000), {}, kDefaults, {11, 120, 0, 0},
       {11, 0, 0, 0, 120, 0, 0, 0, 0, 500, 0, 0, 0, 0, 0, 500}},
      {"rows of other people are not counted", person(12, 1000), days_of(99, 3, 600, 0), kDefaults, {12, 0, 0, 0},
       {12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"absurd wages and fees stop at the limit", person(13, kMax, kMax, kMax, kMax), days_of(13, 2, 120, 0),
       kDefaults, {13, 0, 0, 0}, {13, 2, 120, 0, 0, 0, 0, kMax, 0, 0, 0, 0, kMax, kMax, kMax, kMax}},
      {"huge negative fees stop at the lower limit", person(14, 0, kMin, kMin, 0), days_of(14, 3, 60, 0), kDefaults,
       {14, 0, 0, 0}, {14, 3, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, kMin, kMin, 0, kMin}},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(compute_cost_row(c.staff, c.rows, c.rates, c.totals), c.expected);
  }
}

TEST(BuildCostSummary, RowsPerStaffUnsetRatesAndActualDays) {
  // Both have 1000 yen an hour, but only person 2 has rows: two days of 60 minutes.
  std::vector<model::Staff> staff = {person(1, 1000), person(2, 1000)};
  auto rows = days_of(2, 2, 120, 0);
  rows[1].isActual = true;
  const std::vector<CostTotals> totals = {{2, 60, 0, 0}, {2, 999, 0, 0}};
  // A rate of 0 and an infinite rate are listed as unset along with the absent one, and pay
  // nothing.
  auto s = build_cost_summary(staff, rows, rates(1.25, std::nullopt, 0.0, INFINITY), "Actual", totals);
  EXPECT_EQ(s.basis, "Actual");
  ASSERT_EQ(s.staff.size(), 2u);
  // Person 1 worked no day, so their row totals 0.
  EXPECT_EQ(s.staff[0].total, 0);
  // The first totals of a person count: 60 overtime minutes at 0.25 = 250.
  EXPECT_EQ(s.staff[1].overtimeExtra, 250);
  // Person 2's base is 120 / 60 × 1000 = 2000, plus the 250 overtime premium.
  EXPECT_EQ(s.total, 2000 + 250);
  EXPECT_EQ(s.ratesUnset, (std::vector<std::string>{"overtime_over", "night", "holiday"}));
  // Only the row flagged `isActual` counts here.
  EXPECT_EQ(s.actualDays, 1);

  model::LegalSettings settings;
  // A NaN night rate in the settings comes out of the pairs as no rate at all.
  settings.rateNight = std::nan("");
  auto pairs = wage_rate_pairs(wage_rates_from_settings(settings));
  ASSERT_EQ(pairs.size(), 4u);
  EXPECT_EQ(pairs[0], (std::pair<std::string, std::optional<double>>{"overtime", 1.25}));
  EXPECT_EQ(pairs[1].first, "overtime_over");
  EXPECT_EQ(pairs[2], (std::pair<std::string, std::optional<double>>{"night", std::nullopt}));
  EXPECT_EQ(pairs[3].first, "holiday");
  // Minutes beyond the 3600 threshold become the over-threshold part (4000 − 3600 = 400). At or
  // below the threshold, that part is 0.
  EXPECT_EQ(cost_totals_of(3, 4000, 60, 3600), (CostTotals{3, 4000, 400, 60}));
  EXPECT_EQ(cost_totals_of(3, 100, 0, 3600), (CostTotals{3, 100, 0, 0}));
}

}  // namespace
}  // namespace harvo::legal
