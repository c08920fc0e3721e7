#pragma once

// Company operations on duties: add or change one, remove one, lock or unlock a month of chosen
// stores, and copy the previous month's duties onto the same dates.

#include <string_view>

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kDutyLabel = "勤務を変更";
inline constexpr std::string_view kDeleteDutyLabel = "勤務を外す";
inline constexpr std::string_view kLockMonthLabel = "月の勤務の固定を変更";
inline constexpr std::string_view kCarryLabel = "前月の配置を写す";

inline constexpr std::string_view kDutyOutsideMonth = "開いている月の日付を選んでください";
inline constexpr std::string_view kDutyMissing = "その勤務が見つかりません";
inline constexpr std::string_view kDutyPlanStoreMissing = "店舗が見つかりません";
inline constexpr std::string_view kDutyPatternMissing = "勤務パターンを選び直してください";
inline constexpr std::string_view kDutyDateMissing = "日付を確認してください";
inline constexpr std::string_view kCustomDutyLabel = "個別";

Outcome<Changed> duty_op(OpContext& ctx);
Outcome<Changed> delete_duty_op(OpContext& ctx);
Outcome<Changed> lock_month_op(OpContext& ctx);
// Answers the extra key "notice" with how many copies did not fit.
Outcome<Changed> carry_op(OpContext& ctx);

}  // namespace harvo::company
