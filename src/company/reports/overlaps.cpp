/*
 * Finds pairs of one person's work blocks that run at the same time by placing every block on one
 * minute line counted from the epoch day of its date. Blocks are grouped per person, sorted, then
 * swept so each block is compared only with blocks that start before it ends.
 */
#include "company/reports/overlaps.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include "legal/saturating.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

namespace {

struct Interval {
  const std::string* date;
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::int64_t storeId = 0;
};

std::int64_t epoch_day_of(const std::string& date) {
  auto d = model::parse_date_text(date);
  return d ? model::epoch_day(*d) : 0;
}

std::string name_of(const std::vector<Person>& people, std::int64_t person_id) {
  for (const Person& p : people) {
    if (p.staff.id == person_id) return p.staff.name;
  }
  return "職員";
}

}  // namespace

std::vector<OverlapWarning> overlap_warnings(const std::vector<Person>& people, const WorkEntryMap& entries) {
  // The map is ordered by person, so each person's blocks arrive together.
  std::map<std::int64_t, std::vector<Interval>> by_person;
  for (const auto& [key, blocks] : entries) {
    // Example: a block from 1320 to 1800 ends at base plus 1800, later than a next-date block at
    // 300, which starts at base plus 1740, so the two are paired.
    const std::int64_t base = legal::sat_mul(epoch_day_of(key.second), 1440);
    auto& list = by_person[key.first];
    for (const WorkBlock& b : blocks) {
      list.push_back({&key.second, legal::sat_add(base, b.fromMin), legal::sat_add(base, b.toMin), b.storeId});
    }
  }

  std::vector<OverlapWarning> out;
  for (auto& [person_id, list] : by_person) {
    std::ranges::stable_sort(list, [](const Interval& a, const Interval& b) {
      return std::tie(a.start, a.end, *a.date, a.storeId) < std::tie(b.start, b.end, *b.date, b.storeId);
    });
    std::string name;
    for (std::size_t i = 0; i < list.size(); ++i) {
      // Because of the sort by start, the scan can stop at the first block starting at or after
      // block i's end.
      for (std::size_t j = i + 1; j < list.size() && list[j].start < list[i].end; ++j) {
        // The name is looked up once per person, and only when that person has a warning.
        if (name.empty()) name = name_of(people, person_id);
        const std::string& a = *list[i].date;
        const std::string& b = *list[j].date;
        out.push_back({{a, b},
                       person_id,
                       name + "さんの" + a + "と" + b + "の勤務時刻が重なっています。勤務の記録を確認してください。"});
      }
    }
  }
  return out;
}

}  // namespace harvo::company
