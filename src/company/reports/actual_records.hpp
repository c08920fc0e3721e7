#pragma once

// Recording what a person really worked on one date, and folding two persons' recorded days into
// one when the persons are merged.

#include <cstdint>
#include <string>
#include <string_view>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kActualLimits = "１日の実績は100勤務まで、メモは2000文字以内で入力してください";
inline constexpr std::string_view kActualReload = "勤務実績を読み直してください";
inline constexpr std::size_t kMaxActualBlocks = 100;
inline constexpr std::size_t kMaxActualNote = 2000;
inline constexpr std::size_t kMaxActualLabel = 80;

// Replaces the person's record of that date with `day`, moved to the end of the list. Refused, with
// the document untouched, when the record breaks the document's rules or the limits, or when its
// blocks overlap one another or the person's recorded days of other dates.
Outcome<void> set_company_actual(Company& company, ActualDay day);

// The recorded days of both persons become the kept person's, date by date: on a date where either
// has a record, the kept person's counting blocks, then the removed person's, and their notes.
// Dates where neither has a record are left to the planned duties.
void merge_actual_days(Company& company, std::int64_t keep_id, std::int64_t remove_id);

}  // namespace harvo::company
