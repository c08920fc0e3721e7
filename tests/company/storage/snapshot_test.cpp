/*
 * Tests the round trip between a store database and a Branch. export_store_snapshot copies each
 * table of kSnapshotTables as column names and JSON rows. load_store_snapshot builds a migrated
 * database from such a copy, checking tables, columns, row lengths, cell kinds and links.
 * kFullStore fills every copied table with awkward cells, so exporting the loaded database again
 * must give the same Branch.
 */
#include "company/storage/snapshot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "company/storage/company_fixture.hpp"
#include "db/store_file.hpp"

namespace harvo::company {
namespace {

// A store whose every data table holds rows, one seed role deleted, and the awkward values.
constexpr const char* kFullStore = R"sql(
UPDATE store SET name = '本店' WHERE id = 1;
DELETE FROM need_default WHERE role_id = 4;
DELETE FROM role WHERE id = 4;
INSERT INTO staff (id, name, hourly_wage, weekly_hours) VALUES (5, '佐藤 "さと" 
花子', 1.5, NULL), (6, CAST(x'ff41' AS TEXT), 9e999, '[]');
INSERT INTO staff_role VALUES (5, 3), (6, 1);
INSERT INTO need_override VALUES ('2026-04-03', 3, 1, 2);
INSERT INTO calendar_day VALUES ('2026-04-03', 'busy', '祭り');
INSERT INTO day_wish VALUES (5, '2026-04-04', 'must_rest', NULL, NULL);
INSERT INTO shift_assignment (staff_id, date, kind, pattern_id, from_min, to_min, over_must_rest, break_min)
  VALUES (5, '2026-04-01', 'pattern', 1, NULL, NULL, 0, NULL), (6, '2026-04-01', 'custom', NULL, 600, 900, 0, 30);
INSERT INTO shift_backup (id, year, month, note) VALUES (1, 2026, 3, '');
INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) VALUES (1, 99, '2026-03-01', 'pattern', 7);
INSERT INTO actual_work VALUES (5, '2026-04-01', 1, 540, 1020, 45, 'メモ');
INSERT INTO scheduling_rules VALUES (1, '{}');
)sql";

TEST(StoreSnapshot, ExportThenLoadGivesTheSameRowsInAllTables) {
  testing::StoreFile f;
  ASSERT_TRUE(f.conn.exec(kFullStore));
  // The id passed to export becomes the branch id, here 4, though the database's store row is 1.
  auto branch = export_store_snapshot(f.conn, 4);
  ASSERT_TRUE(branch) << branch.error();
  EXPECT_EQ(branch->id, 4);
  EXPECT_EQ(branch->name, "本店");
  ASSERT_EQ(branch->tables.size(), kSnapshotTables.size());
  for (std::size_t i = 0; i < kSnapshotTables.size(); ++i) {
    EXPECT_EQ(branch->tables[i].name, kSnapshotTables[i]);
    EXPECT_FALSE(branch->tables[i].rows.empty()) << kSnapshotTables[i];
  }
  // Cells: a real stays a real, an infinite one becomes null, broken UTF-8 becomes U+FFFD.
  const Table& staff = branch->tables[2];
  // Finds a column's index by name so the checks do not depend on column order.
  auto col = [&](std::string_view name) {
    return static_cast<std::size_t>(std::find(staff.columns.begin(), staff.columns.end(), name) - staff.columns.begin());
  };
  EXPECT_TRUE(staff.rows[0][col("hourly_wage")].is_real());
  EXPECT_TRUE(staff.rows[1][col("hourly_wage")].is_null());
  EXPECT_EQ(staff.rows[1][col("name")], json::Value("\xEF\xBF\xBD" "A"));

  // Loading rebuilds a database from the copy; exporting that database again must match the copy
  // exactly.
  auto loaded = load_store_snapshot(*branch);
  ASSERT_TRUE(loaded) << loaded.error();
  auto again = export_store_snapshot(*loaded, 4);
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *branch);
  // The load does not bring back seed role 4, which the copy lacks.
  EXPECT_EQ(loaded->query_value<std::int64_t>("SELECT COUNT(*) FROM role WHERE id = 4"), 0);
  EXPECT_EQ(loaded->query_value<std::string>("SELECT typeof(hourly_wage) FROM staff WHERE id = 5"), "real");
  EXPECT_EQ(loaded->query_value<std::string>("SELECT name FROM staff WHERE id = 5"), "佐藤 \"さと\" \n花子");
  // Foreign key enforcement is on in the loaded database.
  EXPECT_EQ(loaded->query_value<bool>("PRAGMA foreign_keys"), true);
  // The tables outside the copy are as the migrations made them.
  EXPECT_EQ(loaded->query_value<std::string>("SELECT value FROM app_setting WHERE key = 'update_check'"), "on");
  EXPECT_EQ(loaded->query_value<std::int64_t>("SELECT COUNT(*) FROM company_state"), 0);
}

TEST(StoreSnapshot, ExportRefusesBinaryCells) {
  auto conn = testing::seeded_store("UPDATE calendar_day SET note = x'00'; INSERT INTO calendar_day VALUES "
                                    "('2026-04-01', 'busy', x'0001');");
  // With blob values in calendar_day, the export fails rather than converting them.
  auto branch = export_store_snapshot(conn, 1);
  EXPECT_FALSE(branch);
}

TEST(StoreSnapshot, LoadRefusesCopiesThatDoNotFitTheSchema) {
  auto conn = testing::seeded_store(
      "INSERT INTO staff (id, name) VALUES (5, 'A'); INSERT INTO staff_role VALUES (5, 3);");
  // A valid copy with one extra staff row and its role link; each case alters a fresh copy of it.
  const Branch good = testing::branch_of(conn, 1);
  auto table = [](Branch& b, std::string_view name) -> Table& {
    return *std::find_if(b.tables.begin(), b.tables.end(), [&](const Table& t) { return t.name == name; });
  };
  using Change = std::function<void(Branch&)>;
  struct Case {
    const char* what;
    Change change;
    std::string want;  // empty: loads
  };
  // Table order and extra tables do not matter. A missing table, reordered or missing columns, and
  // true or array cells are refused, while 1 is accepted where true was. A staff_role row pointing
  // at staff 77 breaks a link, and a repeated role row hits a duplicate key.
  const Case cases[] = {
      {"tables reordered, one unknown added",
       [](Branch& b) {
         std::reverse(b.tables.begin(), b.tables.end());
         b.tables.push_back({"wage_rate", {"kind"}, {{json::Value(true)}}});
       },
       ""},
      {"no scheduling_rules", [](Branch& b) { b.tables.pop_back(); }, std::string(kSnapshotTableMissing)},
      {"columns reordered",
       [&](Branch& b) { std::swap(table(b, "role").columns[0], table(b, "role").columns[1]); },
       std::string(kSnapshotColumnsDiffer)},
      {"a column missing", [&](Branch& b) { table(b, "store").columns.pop_back(); }, std::string(kSnapshotColumnsDiffer)},
      {"a true cell", [&](Branch& b) { table(b, "role").rows[0].back() = json::Value(true); },
       std::string(kSnapshotBadValue)},
      {"an array cell", [&](Branch& b) { table(b, "role").rows[0].back() = json::Value(json::Array{}); },
       std::string(kSnapshotBadValue)},
      {"1 where true was", [&](Branch& b) { table(b, "role").rows[0].back() = json::Value(1); }, ""},
      // The length is checked before any value.
      {"a row one short", [&](Branch& b) {
         auto& row = table(b, "role").rows[0];
         row.pop_back();
         row[0] = json::Value(json::Object{});
       },
       std::string(kSnapshotRowLength)},
      {"a link to a missing staff row", [&](Branch& b) { table(b, "staff_role").rows[0][0] = json::Value(77); },
       std::string(kSnapshotBrokenLink)},
      {"a duplicate key", [&](Branch& b) { table(b, "role").rows.push_back(table(b, "role").rows[0]); },
       "同じものがすでに登録されています。"},
  };
  for (const Case& k : cases) {
    Branch b = good;
    k.change(b);
    auto r = load_store_snapshot(b);
    EXPECT_EQ(r ? std::string() : r.error(), k.want) << k.what;
  }
}

TEST(StoreSnapshot, CellsComeBackWithTheirOwnSqliteType) {
  auto conn = testing::seeded_store("INSERT INTO staff (id, name) VALUES (5, 'A');");
  Branch b = testing::branch_of(conn, 1);
  Table& staff = b.tables[2];
  auto col = static_cast<std::size_t>(std::find(staff.columns.begin(), staff.columns.end(), "hourly_wage") -
                                      staff.columns.begin());
  struct Case {
    json::Value cell;
    const char* type;
  };
  // An unsigned value above the int64 range is stored as a real, while the int64 maximum and -1
  // stay integers, and a null cell gives SQL null.
  const Case cases[] = {
      {json::Value(std::uint64_t{18446744073709551615u}), "real"},
      {json::Value(std::int64_t{9223372036854775807}), "integer"},
      {json::Value(-1), "integer"},
      {json::Value(1.5), "real"},
      {json::Value("900"), "integer"},  // the column's own affinity still applies
      {json::Value(), "null"},
  };
  for (const Case& k : cases) {
    // The same branch is reloaded for each cell, so each case differs only in staff row 0's
    // hourly_wage.
    staff.rows[0][col] = k.cell;
    auto loaded = load_store_snapshot(b);
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->query_value<std::string>("SELECT typeof(hourly_wage) FROM staff"), k.type) << k.type;
  }
}

}  // namespace
}  // namespace harvo::company
