#pragma once

#include "company/commands/operation.hpp"

namespace harvo::company {

inline constexpr std::string_view kHistoryRowMissing = "その控えが見つかりません";

// Puts a kept version (payload id: a history row) in place of the whole document. The id counter
// keeps the larger value, so ids handed out after that version are never handed out again. The
// save keeps the replaced version too, so an undo can itself be undone.
Outcome<Changed> undo_operation(OpContext& ctx);

}  // namespace harvo::company
