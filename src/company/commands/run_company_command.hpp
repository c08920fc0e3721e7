#pragma once

// The one road of every company operation: the month check, the read-only answers, the revision
// rule, the operation on this call's copy of the document, one save under the operation's history
// label, and the reply built from the saved document.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::company {

inline constexpr std::string_view kCompanyModeOff = "複数店舗の管理を先に開始してください";
inline constexpr std::string_view kRevisionMissing = "画面を読み直してから操作してください";
inline constexpr std::string_view kRevisionStale = "別の操作で内容が変わりました。画面を読み直してください";
inline constexpr std::string_view kUnknownOperation = "その操作は使用できません";

// `conn` is profile 1's open store database; the caller holds the Db mutex for the whole call.
// `revision` is the document revision of the page's last reply (none before its first view).
Outcome<json::Value> run_company_command(db::Connection& conn, std::string_view op,
                                                            const json::Value& payload, std::int32_t year,
                                                            std::uint32_t month,
                                                            std::optional<std::int64_t> revision);

}  // namespace harvo::company
