#pragma once

// Who worked when, across every store of the company: per person and date the blocks of work
// (planned duties, or on the actual basis the recorded actual day in their place), and from them
// one worked-day row per person and date, the form the labour-law check and the cost take.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "company/records.hpp"
#include "company/reports/member_settings.hpp"
#include "model/replies.hpp"

namespace harvo::company {

// (person id, date text), ordered by person, then by the date text byte by byte.
using WorkKey = std::pair<std::int64_t, std::string>;
using WorkEntryMap = std::map<WorkKey, std::vector<WorkBlock>>;

WorkBlock work_block_of(const Duty& duty);

// Every duty as a block, each list in the document's duty order.
WorkEntryMap planned_work_entries(const std::vector<Duty>& duties);

// The planned blocks, on the actual basis replaced whole per person and date by the recorded
// day; every list ordered by start, then store (stable).
WorkEntryMap company_work_entries(const Company& company, bool actual);

// The minutes of the block inside the night windows of the day before, the day and the day after,
// less the break's minutes inside them, kept between 0 and the block's worked minutes.
std::int64_t block_night_minutes(const WorkBlock& block, std::int64_t night_from, std::int64_t night_to);

// One row per person and date with worked time, in key order. The night window is always the
// person's home store's. Keys of unknown persons, and persons whose home store has no settings,
// give no row (the reports refuse such documents before they get here).
std::vector<model::WorkDayRow> company_work_days(const Company& company, const WorkEntryMap& entries,
                                                 const MemberSettingsMap& settings, bool actual);

// The first person with this id, or null.
const Person* find_person(const Company& company, std::int64_t person_id);

}  // namespace harvo::company
