/*
 * Prices one month of work per person from wage settings and overtime totals.
 * wage_rates_from_settings builds the rates as keyed WageRate entries. cost_totals_of splits each
 * person's overtime at a threshold. compute_cost_row sums that person's day rows and adds base
 * pay, premiums and fixed amounts. build_cost_summary does this for every staff member, totals the
 * money and lists the rates that are not set.
 */
#include "legal/labour_cost.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "legal/saturating.hpp"

namespace harvo::legal {

namespace {

// A usable rate: present and finite. A stored rate that reads as infinite or undefined would turn
// every premium into nonsense, so it counts as not set.
std::optional<double> usable_rate(const std::vector<WageRate>& rates, std::string_view key) {
  // The first entry with the key decides. A missing or non-finite rate there gives nothing, even
  // if a later entry has the same key.
  for (const WageRate& r : rates) {
    if (r.key != key) continue;
    if (r.rate && std::isfinite(*r.rate)) return r.rate;
    return std::nullopt;
  }
  return std::nullopt;
}

// The premium for `minutes` at `factor` times the wage: minutes to hours first, then the wage, then
// the factor, so the float result is the same wherever it is computed.
std::int64_t premium(double factor, std::int64_t minutes, double wage) {
  // For example, factor 0.25, 90 minutes and wage 1000: 1.5 hours times 1000 is 1500, and times
  // 0.25 is 375 before round_money.
  return round_money(factor * ((static_cast<double>(minutes) / 60.0) * wage));
}

}  // namespace

std::vector<WageRate> wage_rates_from_settings(const model::LegalSettings& settings) {
  return {{"overtime", settings.rateOvertime},
          {"overtime_over", settings.rateOvertimeOver},
          {"night", settings.rateNight},
          {"holiday", settings.rateHoliday}};
}

std::vector<std::pair<std::string, std::optional<double>>> wage_rate_pairs(const std::vector<WageRate>& rates) {
  std::vector<std::pair<std::string, std::optional<double>>> out;
  for (const WageRate& r : rates) {
    out.emplace_back(r.key, r.rate && std::isfinite(*r.rate) ? r.rate : std::nullopt);
  }
  return out;
}

CostTotals cost_totals_of(std::int64_t staff_id, std::int64_t overtime_min, std::int64_t holiday_min,
                          std::int64_t over_threshold_min) {
  // The part beyond the threshold never goes below zero. With threshold 3600, 4000 overtime
  // minutes give 400 and 3000 give 0.
  return {staff_id, overtime_min, std::max<std::int64_t>(sat_sub(overtime_min, over_threshold_min), 0), holiday_min};
}

model::CostRow compute_cost_row(const model::Staff& staff, const std::vector<model::WorkDayRow>& rows,
                                const std::vector<WageRate>& rates, const CostTotals& totals) {
  const auto night = usable_rate(rates, "night");
  const auto overtime = usable_rate(rates, "overtime");
  const auto overtime_over = usable_rate(rates, "overtime_over");
  const auto holiday = usable_rate(rates, "holiday");
  const double wage = staff.hourlyWage ? static_cast<double>(*staff.hourlyWage) : 0.0;

  model::CostRow c;
  c.staffId = staff.id;
  for (const model::WorkDayRow& r : rows) {
    if (r.staffId != staff.id) continue;
    // Each row of this person counts as one day.
    ++c.days;
    c.workMin = sat_add(c.workMin, r.workMin);
    c.nightMin = sat_add(c.nightMin, r.nightMin);
  }
  c.overtimeMin = std::max<std::int64_t>(totals.overtimeMin, 0);
  // Negative overtime becomes zero and the over part is clamped into 0..overtime, so the normal
  // part priced below is never negative.
  c.overtimeOverMin = std::clamp<std::int64_t>(totals.overtimeOverMin, 0, c.overtimeMin);
  c.holidayMin = totals.holidayMin;

  c.base = round_money((static_cast<double>(c.workMin) / 60.0) * wage);
  if (night && *night > 0) c.nightExtra = premium(*night, c.nightMin, wage);
  // Overtime and holiday rates are multipliers of the wage, so only the part above 1 is extra;
  // 1.25 adds 0.25 times the wage. The night rate is itself the extra factor. The normal overtime
  // premium leaves out the over part, which is priced at its own rate.
  if (overtime && *overtime > 1) c.overtimeExtra = premium(*overtime - 1, c.overtimeMin - c.overtimeOverMin, wage);
  if (overtime_over && *overtime_over > 1) c.overtimeOverExtra = premium(*overtime_over - 1, c.overtimeOverMin, wage);
  if (holiday && *holiday > 1) c.holidayExtra = premium(*holiday - 1, c.holidayMin, wage);
  // Monthly wage, commute and allowance are added only when the person has at least one row, and
  // commute is paid per day.
  if (c.days > 0) {
    c.monthly = staff.monthlyWage.value_or(0);
    c.commute = staff.commuteFee ? sat_mul(*staff.commuteFee, c.days) : 0;
    c.allowance = staff.allowance.value_or(0);
  }
  for (std::int64_t part : {c.base, c.nightExtra, c.overtimeExtra, c.overtimeOverExtra, c.holidayExtra, c.monthly,
                            c.commute, c.allowance}) {
    c.total = sat_add(c.total, part);
  }
  return c;
}

model::CostSummary build_cost_summary(const std::vector<model::Staff>& staff, const std::vector<model::WorkDayRow>& rows,
                                      const std::vector<WageRate>& rates, const std::string& basis,
                                      const std::vector<CostTotals>& totals) {
  model::CostSummary s;
  s.basis = basis;
  for (const model::Staff& person : staff) {
    CostTotals t{person.id, 0, 0, 0};
    for (const CostTotals& candidate : totals) {
      if (candidate.staffId == person.id) {
        t = candidate;
        break;
      }
    }
    s.staff.push_back(compute_cost_row(person, rows, rates, t));
    s.total = sat_add(s.total, s.staff.back().total);
  }
  for (const WageRate& r : rates) {
    // A rate of zero or below counts as unset, but an overtime or holiday rate of exactly 1 does
    // not, even though it adds no premium.
    if (!r.rate || !std::isfinite(*r.rate) || *r.rate <= 0) s.ratesUnset.push_back(r.key);
  }
  for (const model::WorkDayRow& r : rows) {
    // Counts actual rows of every person in rows, whether or not they appear in staff.
    if (r.isActual) ++s.actualDays;
  }
  return s;
}

}  // namespace harvo::legal
