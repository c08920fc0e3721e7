#pragma once

// Company operations on one person's day: a wish (a day off, or the hours the person can work),
// the record of what the person actually worked, and going back from that record to the plan.

#include <string_view>

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kWishLabel = "希望休・時間の希望を変更";
inline constexpr std::string_view kActualLabel = "勤務実績を変更";
inline constexpr std::string_view kClearActualLabel = "実績を予定どおりに戻す";

inline constexpr std::string_view kWishPersonMissing = "職員を選んでください";
inline constexpr std::string_view kWishTimes = "勤務できる時間を入力してください";
inline constexpr std::string_view kWishDate = "日付を確認してください";
inline constexpr std::string_view kWishKind = "希望の種類を選んでください";

// The kind "clear" only removes the person's wishes of that date.
Outcome<Changed> wish_op(OpContext& ctx);
Outcome<Changed> actual_op(OpContext& ctx);
Outcome<Changed> clear_actual_op(OpContext& ctx);

}  // namespace harvo::company
