/*
 * Maps each day of this month to last month's day with the same weekday and occurrence, then
 * copies last month's pattern rows along that mapping. Rows are matched by comparing their date
 * text with the formatted source date, so a row is carried only when its date is written in that
 * same form.
 */
#include "engine/carry_over.hpp"

#include <array>

#include "model/calendar.hpp"

namespace harvo::engine {

std::vector<std::pair<std::string, std::string>> carry_day_mapping(std::int32_t year, std::uint32_t month,
                                                                   std::int32_t prev_year, std::uint32_t prev_month) {
  // Last month's days by weekday, in date order.
  std::array<std::vector<std::uint32_t>, 7> by_weekday;
  const std::uint32_t last_len = model::days_in_month(prev_year, prev_month);
  for (std::uint32_t d = 1; d <= last_len; ++d) {
    by_weekday[model::weekday_of_date({prev_year, prev_month, d})].push_back(d);
  }
  std::vector<std::pair<std::string, std::string>> out;
  const std::uint32_t len = model::days_in_month(year, month);
  out.reserve(len);
  for (std::uint32_t r = 1; r <= len; ++r) {
    const auto& sources = by_weekday[model::weekday_of_date({year, month, r})];
    if (sources.empty()) continue;  // only when last month is not a real month
    // Occurrence index of this weekday in the month: days 1 to 7 give 0 and 8 to 14 give 1, so day
    // 15 takes last month's third such weekday.
    std::size_t k = (r - 1) / 7;
    // Day 30 gives k = 4; with four source days 4 % 4 = 0 picks the first.
    if (k >= sources.size()) k %= sources.size();
    out.emplace_back(model::format_date_text({year, month, r}),
                     model::format_date_text({prev_year, prev_month, sources[k]}));
  }
  return out;
}

std::vector<model::Assignment> carry_draft(std::int32_t year, std::uint32_t month, std::int32_t prev_year,
                                           std::uint32_t prev_month, const std::vector<model::Assignment>& last_rows) {
  std::vector<model::Assignment> out;
  for (const auto& [target, source] : carry_day_mapping(year, month, prev_year, prev_month)) {
    for (const model::Assignment& row : last_rows) {
      if (row.date != source || row.kind != "pattern") continue;
      model::Assignment copy = row;
      copy.date = target;
      out.push_back(std::move(copy));
    }
  }
  return out;
}

}  // namespace harvo::engine
