#pragma once

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kHistoryRowMissing = "その控えが見つかりません";
inline constexpr std::string_view kHistoryRowUnusable = "その控えは中身を読み込めないため、使えません";

// Puts a kept version (payload id: a history row) in place of the whole document. The id counter
// keeps the larger value, so ids handed out after that version are never handed out again. The
// save keeps the replaced version too, so an undo can itself be undone. A kept text that is no
// document, or holds more than a document of its length can (json/parse.hpp: a restored copy
// brings its history as it was written there), is told unusable, and nothing changes.
Outcome<Changed> undo_operation(OpContext& ctx);

}  // namespace harvo::company
