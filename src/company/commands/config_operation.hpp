#pragma once

// The company's road into one member store's own settings: the store's copy is loaded into a
// private in-memory database, one store method runs on it, and a method that writes puts the
// changed tables back into the document, which is saved once.

#include <cstdint>
#include <string>
#include <string_view>

#include "company/commands/operation.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kConfigLabel = "店舗の条件を変更";
inline constexpr std::string_view kStoreNotChosen = "店舗を選んでください";

// Payload storeId, method, args. Answers {"revision", "value"}: the method's value and the
// document's revision after the call (one higher after a saved write). `revision` is the one the
// page sent, already checked against the loaded document.
Outcome<json::Value> run_config_operation(OpContext& ctx, std::int64_t revision);

}  // namespace harvo::company
