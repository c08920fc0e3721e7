#pragma once

// The company document lives as one JSON text in row 1 of `company_state` of profile 1's store
// database, with a revision number; every save keeps the text it replaced in `company_history`
// (the newest 20 survive). Company mode is on exactly while that row exists.
//
// Every function takes the open connection and no lock: the caller holds the Db mutex for the
// whole load, change and save. Failures are the user's Japanese text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "company/records.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/parse.hpp"

namespace harvo::company {

inline constexpr std::string_view kCompanyUnreadable = "複数店舗のデータを読み込めません。控えから戻してください";
inline constexpr std::string_view kCompanyTooNew = "このデータは新しい版のハルボで開いてください";
inline constexpr std::string_view kCompanyInconsistent = "複数店舗のデータに不整合があります。控えから戻してください";
inline constexpr std::string_view kCompanyRevisionConflict =
    "別の操作で内容が変わりました。画面を読み直してから、もう一度操作してください";
inline constexpr std::string_view kCompanyStartLabel = "複数店舗の管理を開始";
inline constexpr std::size_t kCompanyHistoryKept = 20;

// One replaced version as the history lists it.
struct CompanyHistoryRow {
  std::int64_t id = 0;
  std::string label;
  std::string madeAt;  // local time, YYYY-MM-DD HH:MM:SS
  bool operator==(const CompanyHistoryRow&) const = default;
};

// Whether the connection's database holds the company document (company mode is on when
// profile 1's does). A failure answers the user's text.
Outcome<bool> company_mode_enabled(db::Connection& conn);

// Nothing while company mode is off; else the document read, upgraded to the current format and
// checked, carrying the stored revision. `bound`: a store whose document came from a file from
// elsewhere (json/parse.hpp).
Outcome<std::optional<Company>> load_company_state(db::Connection& conn,
                                                                 const json::Bound* bound = nullptr);

// The consistency of the document's references and values; changes nothing.
Outcome<void> validate_company(const Company& company);

// Upgrades and checks the document, then stores it when the stored revision still equals
// `expected_revision` (0: no document yet), keeping the replaced text under `label`. On success
// `company.revision` is the new revision; on failure the database is unchanged.
Outcome<void> save_company_state(db::Connection& conn, Company& company,
                                                    std::int64_t expected_revision, std::string_view label);

// The newest kept versions first.
Outcome<std::vector<CompanyHistoryRow>> list_company_history(db::Connection& conn);

}  // namespace harvo::company
