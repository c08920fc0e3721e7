#pragma once

// Company-wide settings: the travel times between stores with the patterns that count as early
// duties, and the planning policy of the company planner.

#include <string_view>

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kRulesLabel = "移動時間と早出の設定を変更";
inline constexpr std::string_view kPlanningPolicyLabel = "本部のシフト作成条件を変更";

inline constexpr std::string_view kTravelDefault = "移動時間は0〜180分で入力してください";
inline constexpr std::string_view kTravelPairs = "店舗間の移動時間の組み合わせを確認してください";
inline constexpr std::string_view kEarlyPatterns = "早出として数える勤務パターンを選び直してください";

// Also refreshes the early flag of the pattern duties from the first day of the request's month on.
Outcome<Changed> rules_op(OpContext& ctx);
Outcome<Changed> planning_policy_op(OpContext& ctx);

}  // namespace harvo::company
