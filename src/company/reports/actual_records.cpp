/*
 * Changes a company's recorded actual work. set_company_actual runs its checks in order: the
 * document's rules, the size limits, then overlap with the person's other recorded days. Only
 * after all of them pass does it replace the record of that person and date. merge_actual_days
 * rebuilds, date by date, the records of two merged persons under the kept id.
 */
#include "company/reports/actual_records.hpp"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "company/reports/overlaps.hpp"
#include "company/reports/work_entries.hpp"
#include "company/storage/actual_days_check.hpp"
#include "text/utf8.hpp"

namespace harvo::company {

namespace {

// Lengths are counted in code points, not bytes. A 2000-character Japanese note takes about 6000
// bytes and still passes, while 2001 characters fail. A day may have 100 blocks, each label at
// most 80 code points.
bool within_limits(const ActualDay& day) {
  if (day.blocks.size() > kMaxActualBlocks) return false;
  if (text::code_point_count(day.note) > kMaxActualNote) return false;
  return std::ranges::none_of(day.blocks,
                              [](const WorkBlock& b) { return text::code_point_count(b.label) > kMaxActualLabel; });
}

}  // namespace

Outcome<void> set_company_actual(Company& company, ActualDay day) {
  // Validation runs before the limits, so a record that breaks both reports the validation error.
  if (auto valid = validate_actual_day(company, day); !valid) return valid;
  if (!within_limits(day)) return std::unexpected(std::string(kActualLimits));

  // Only the person's own recorded days take part: the new record replaces the plan of its date.
  WorkEntryMap own;
  if (company.actualDays) {
    for (const ActualDay& d : *company.actualDays) {
      // The person's existing record of the same date is left out, so it cannot clash with its own
      // replacement.
      if (d.personId == day.personId && d.date != day.date) own[{d.personId, d.date}] = d.blocks;
    }
  }
  own[{day.personId, day.date}] = day.blocks;
  // Overlaps among the other dates alone do not refuse the call; only a warning that names the new
  // date does.
  for (const OverlapWarning& w : overlap_warnings(company.people, own)) {
    if (std::ranges::find(w.dates, day.date) != w.dates.end()) return std::unexpected(w.message);
  }

  // This check comes after the overlap test, so a document with no actual-days list gets the
  // reload message only when the record would otherwise be accepted.
  if (!company.actualDays) return std::unexpected(std::string(kActualReload));
  // At most one record per person and date remains; the new one goes to the end of the list.
  std::erase_if(*company.actualDays,
                [&](const ActualDay& d) { return d.personId == day.personId && d.date == day.date; });
  company.actualDays->push_back(std::move(day));
  return {};
}

void merge_actual_days(Company& company, std::int64_t keep_id, std::int64_t remove_id) {
  // `entries` holds each person-and-date block list as company_work_entries builds it from the
  // whole document.
  const WorkEntryMap entries = company_work_entries(company, true);
  auto ours = [&](const ActualDay& d) { return d.personId == keep_id || d.personId == remove_id; };

  // The set removes duplicate dates and orders them ascending, so the merge makes one record per
  // date, in date order.
  std::set<std::string> dates;
  if (company.actualDays) {
    for (const ActualDay& d : *company.actualDays) {
      if (ours(d)) dates.insert(d.date);
    }
  }
  std::vector<ActualDay> merged;
  for (const std::string& date : dates) {
    // The kept person's blocks come first, then the removed person's; a date with no entry for
    // either person gets an empty block list.
    ActualDay day{keep_id, date, {}, {}};
    for (std::int64_t id : {keep_id, remove_id}) {
      if (auto it = entries.find({id, date}); it != entries.end()) {
        day.blocks.insert(day.blocks.end(), it->second.begin(), it->second.end());
      }
    }
    // This runs only when `dates` is not empty, which needs an actual-days list.
    for (const ActualDay& d : *company.actualDays) {
      if (!ours(d) || d.date != date || d.note.empty()) continue;
      // Non-empty notes of both persons are joined in list order with a newline; notes "a" and "b"
      // give "a\nb".
      if (!day.note.empty()) day.note += '\n';
      day.note += d.note;
    }
    merged.push_back(std::move(day));
  }
  if (!company.actualDays) return;
  // Both persons' old records are removed before the merged ones are appended at the end, so no
  // date is left twice.
  std::erase_if(*company.actualDays, ours);
  std::ranges::move(merged, std::back_inserter(*company.actualDays));
}

}  // namespace harvo::company
