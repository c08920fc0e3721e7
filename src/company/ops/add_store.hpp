#pragma once

// Adding a member store: a fresh store database's contents, or a copy of a member store's settings
// (roles, patterns, needs, coverage groups, labour-law settings, scheduling rules) without its
// people and its month data, appended to the document under the next store id.

#include <string_view>

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kAddStoreLabel = "店舗を追加";
inline constexpr std::string_view kStoreName = "店舗名は1〜80文字で入力してください";
inline constexpr std::string_view kStoreTemplateMissing = "コピー元の店舗が見つかりません";

Outcome<Changed> add_store_op(OpContext& ctx);

}  // namespace harvo::company
