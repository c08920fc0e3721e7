#pragma once

// The rules every recorded day of actual work must satisfy against its document.

#include <string>
#include <string_view>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kActualPersonDate = "実績の職員・日付を確認してください";
inline constexpr std::string_view kActualBlock = "実績の勤務先・開始終了時刻・休憩を確認してください";
inline constexpr std::string_view kActualMissing = "勤務実績のデータがありません";
inline constexpr std::string_view kActualDuplicate = "同じ職員・日付の実績が重複しています";

// The person, then the date, then each block (its store before its times).
Outcome<void> validate_actual_day(const Company& company, const ActualDay& day);

// The list is present, holds each person and date once, and every record passes.
Outcome<void> validate_actual_days(const Company& company);

}  // namespace harvo::company
