#pragma once

// A member store's data travels inside the company document as plain rows of its data tables.
// These functions turn an open store database into such a copy and a copy back into a private
// in-memory store database, so that the ordinary single-store code can run on it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "company/records.hpp"
#include "db/connection.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "json/value.hpp"

namespace harvo::company {

// The data tables of a store, in the order they are copied out and loaded back (parents before
// the rows that refer to them).
inline constexpr std::array<std::string_view, 18> kSnapshotTables = {
    "store",          "role",           "staff",         "staff_role",          "shift_pattern",
    "need_default",   "need_override",  "calendar_day",  "day_wish",            "shift_assignment",
    "shift_backup",   "shift_backup_row", "coverage_group", "coverage_group_role", "coverage_need",
    "actual_work",    "legal_setting",  "scheduling_rules",
};

inline constexpr std::string_view kSnapshotTableMissing = "店舗の設定が不足しています。控えから戻してください";
inline constexpr std::string_view kSnapshotColumnsDiffer =
    "店舗のデータ形式を読み込めません。ソフトの版を確認してください";
inline constexpr std::string_view kSnapshotRowLength = "店舗のデータが欠けています";
inline constexpr std::string_view kSnapshotBadValue = "店舗のデータが不正です";
inline constexpr std::string_view kSnapshotBrokenLink = "店舗の登録内容に不足があります。控えから戻してください";

// The table's column names in declared order. `table` must be one of our own table names.
db::Result<std::vector<std::string>> table_columns(db::Connection& conn, std::string_view table);

// One column of the statement's current row as a cell; a BLOB is refused.
db::Result<json::Value> sql_value_to_json(const db::Statement& st, int col);

// Copies the data tables of an open store database (read only) into a Branch with the given id,
// named after the store row. Failures are the user's text.
Outcome<Branch> export_store_snapshot(db::Connection& conn, std::int64_t store_id);

// A fresh in-memory store database, built by our migrations, holding exactly the copy's rows.
// Nothing of it reaches disk.
Outcome<db::Connection> load_store_snapshot(const Branch& branch);

}  // namespace harvo::company
