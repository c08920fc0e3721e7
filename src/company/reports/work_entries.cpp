/*
 * Turns duties and recorded actual days into lists of work blocks per person and date, then sums
 * those lists into work-day rows. company_work_entries builds the map from planned duties and,
 * when asked, lets recorded days replace them. company_work_days then reads each day's blocks
 * using the night window of the person's home store. Minute sums use saturating helpers, so
 * extreme values stop at their limits instead of wrapping.
 */
#include "company/reports/work_entries.hpp"

#include <algorithm>
#include <set>
#include <string_view>

#include "company/storage/decimal.hpp"
#include "legal/saturating.hpp"

namespace harvo::company {

using legal::sat_add;
using legal::sat_sub;

namespace {

std::int64_t overlap(std::int64_t a_from, std::int64_t a_to, std::int64_t b_from, std::int64_t b_to) {
  // Gives the length of the intersection of two half-open intervals, or 0 when they do not meet.
  // Example: [60, 180) and [120, 300) share 60.
  return std::max<std::int64_t>(0, sat_sub(std::min(a_to, b_to), std::max(a_from, b_from)));
}

// Minutes of [from, to) inside the night windows of the day before, the day and the day after.
std::int64_t night_overlap(std::int64_t from, std::int64_t to, std::int64_t night_from, std::int64_t night_to) {
  std::int64_t sum = 0;
  // The shifted windows catch time in the window of the day before or the day after. Example: with
  // a window of 1320 to 1740, a block from 0 to 120 meets the window shifted by -1440, which runs
  // from -120 to 300, for 120 minutes.
  for (std::int64_t shift : {-1440, 0, 1440}) {
    sum = sat_add(sum, overlap(from, to, sat_add(night_from, shift), sat_add(night_to, shift)));
  }
  return sum;
}

std::int64_t worked_minutes(const WorkBlock& b) { return sat_sub(sat_sub(b.toMin, b.fromMin), b.breakMin); }

// The day of the month from the date text's day part ("+" allowed), minus one; 0 when unreadable.
std::uint64_t day_index(std::string_view date) {
  if (date.size() <= 8) return 0;
  auto n = parse_decimal<std::uint64_t>(date.substr(8));
  // Day 0 also gives index 0, the same as day 1.
  if (!n || *n == 0) return 0;
  return *n - 1;
}

// The keys with a recorded day, looked up once per worked day: a year of a whole company's
// recorded days would make a search per row slow.
std::set<WorkKey> recorded_keys(const Company& company) {
  std::set<WorkKey> out;
  if (company.actualDays) {
    for (const ActualDay& d : *company.actualDays) out.insert({d.personId, d.date});
  }
  return out;
}

}  // namespace

WorkBlock work_block_of(const Duty& d) {
  return {d.storeId, d.label, d.fromMin, d.toMin, d.breakMin, d.breakStartMin};
}

WorkEntryMap planned_work_entries(const std::vector<Duty>& duties) {
  WorkEntryMap out;
  for (const Duty& d : duties) out[{d.personId, d.date}].push_back(work_block_of(d));
  return out;
}

WorkEntryMap company_work_entries(const Company& company, bool actual) {
  WorkEntryMap out = planned_work_entries(company.duties);
  if (actual && company.actualDays) {
    // A recorded day replaces all planned blocks of that person and date, even when its list is
    // empty.
    for (const ActualDay& day : *company.actualDays) out[{day.personId, day.date}] = day.blocks;
  }
  for (auto& [key, blocks] : out) {
    std::ranges::stable_sort(blocks, [](const WorkBlock& a, const WorkBlock& b) {
      if (a.fromMin != b.fromMin) return a.fromMin < b.fromMin;
      return a.storeId < b.storeId;
    });
  }
  return out;
}

std::int64_t block_night_minutes(const WorkBlock& b, std::int64_t night_from, std::int64_t night_to) {
  const std::int64_t work_night = night_overlap(b.fromMin, b.toMin, night_from, night_to);
  const std::int64_t break_night = night_overlap(b.breakStartMin, sat_add(b.breakStartMin, b.breakMin), night_from, night_to);
  // Night minutes of the break are taken away, and the result is capped at the block's worked
  // minutes. Example: a block from 1320 to 1800 with window 1320 to 1740 and a 60-minute break
  // from 1500 gives 420 − 60 = 360, below the 420 worked.
  const std::int64_t night = std::max<std::int64_t>(0, sat_sub(work_night, break_night));
  return std::min(night, worked_minutes(b));
}

const Person* find_person(const Company& company, std::int64_t person_id) {
  auto it = std::ranges::find_if(company.people, [&](const Person& p) { return p.staff.id == person_id; });
  return it == company.people.end() ? nullptr : &*it;
}

std::vector<model::WorkDayRow> company_work_days(const Company& company, const WorkEntryMap& entries,
                                                 const MemberSettingsMap& settings, bool actual) {
  std::vector<model::WorkDayRow> out;
  const std::set<WorkKey> recorded = actual ? recorded_keys(company) : std::set<WorkKey>{};
  for (const auto& [key, blocks] : entries) {
    const auto& [person_id, date] = key;
    // A day whose blocks all work zero minutes gives no row.
    if (std::ranges::none_of(blocks, [](const WorkBlock& b) { return worked_minutes(b) != 0; })) continue;
    const Person* person = find_person(company, person_id);
    if (!person) continue;
    auto home = settings.find(person->homeStoreId);
    // Entries of unknown people, or of people whose home store has no settings, are left out.
    if (home == settings.end()) continue;
    const model::LegalSettings& legal = home->second.legal;

    model::WorkDayRow row;
    row.staffId = person_id;
    row.date = date;
    row.day = day_index(date);
    row.worked = true;
    for (const WorkBlock& b : blocks) {
      // The row spans from the earliest start to the latest end of the day's blocks.
      row.startMin = row.startMin ? std::min(*row.startMin, b.fromMin) : b.fromMin;
      row.endMin = row.endMin ? std::max(*row.endMin, b.toMin) : b.toMin;
      row.breakMin = sat_add(row.breakMin, b.breakMin);
      row.workMin = sat_add(row.workMin, worked_minutes(b));
      row.nightMin = sat_add(row.nightMin, block_night_minutes(b, legal.nightFromMin, legal.nightToMin));
    }
    // isActual can be true only in actual mode, for a day that was recorded.
    row.isActual = recorded.contains(key);
    out.push_back(std::move(row));
  }
  return out;
}

}  // namespace harvo::company
