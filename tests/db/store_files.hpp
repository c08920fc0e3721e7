#pragma once

// Store database files as older (or newer) releases left them.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "db/connection.hpp"
#include "db/migrations.hpp"
#include "db/temp_folder.hpp"
#include "text/text_pattern.hpp"

namespace harvo::testing {

// A file that ran the first `version` migrations; above the current version, extra numbers are
// recorded as a newer release would. `sql` runs afterwards (test data).
inline void make_store_file(const std::filesystem::path& file, int version, const std::string& sql = "") {
  std::filesystem::create_directories(file.parent_path());
  auto c = db::Connection::open(file);
  ASSERT_TRUE(c) << c.error().message;
  ASSERT_TRUE(c->exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);"));
  for (int v = 1; v <= std::min(version, db::kSchemaVersion); ++v) {
    ASSERT_TRUE(db::apply_migration(*c, v, db::migration_scripts()[static_cast<std::size_t>(v - 1)]));
  }
  for (int v = db::kSchemaVersion + 1; v <= version; ++v) {
    ASSERT_TRUE(c->execute("INSERT INTO schema_version VALUES (?1)", v));
  }
  if (!sql.empty()) {
    ASSERT_TRUE(c->exec(sql)) << sql;
  }
}

inline std::int64_t query_int(const std::filesystem::path& file, const std::string& sql) {
  auto c = db::Connection::open(file, db::OpenMode::read_only);
  if (!c) return -1;
  auto v = c->query_value<std::int64_t>(sql);
  return v ? *v : -1;
}

inline std::string query_text(const std::filesystem::path& file, const std::string& sql) {
  auto c = db::Connection::open(file, db::OpenMode::read_only);
  if (!c) return "<no file>";
  auto v = c->query_value<std::string>(sql);
  return v ? *v : "<" + v.error().message + ">";
}

// A store file whose first bytes a failing disk overwrote: no database any more. Its connections
// must be closed.
inline void damage(const std::filesystem::path& file) {
  std::string bytes = read_file(file);
  ASSERT_GT(bytes.size(), 100u);
  bytes.replace(0, 100, std::string(100, '\xff'));
  write_file(file, bytes);
}

// File names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(dir, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec)) {
    out.push_back(it->path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Every name in a store's folder with the bytes of its files, a folder's as "(folder)": what a
// store shown as it lies must keep. The copies' folder, the other stores and the registry aside.
inline std::map<std::string, std::string> folder_bytes(const std::filesystem::path& folder) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (name == "backup" || name == "stores" || name.starts_with("stores.sqlite")) continue;
    out[name] = e.is_regular_file() ? read_file(e.path()) : std::string("(folder)");
  }
  return out;
}

// The name of the file that opening set aside as "shift-<why>-<stamp>.db" in a folder; empty when
// there is none.
inline std::string set_aside_name(const std::filesystem::path& dir, const std::string& why) {
  const Pattern pattern("shift-" + literal_pattern(why) + "-" + kStampPattern + R"((-[0-9]+)?\.db)");
  for (const auto& name : names_in(dir)) {
    if (pattern.matches_whole(name)) return name;
  }
  return "";
}

// The names that opening gives what stood at `log` (a store's log or its index, by its file name)
// when it sets it aside alone: "<log>-よけたもの-<stamp>", numbered within the minute.
inline std::string log_aside_pattern(const std::string& log) {
  return literal_pattern(log) + "-よけたもの-" + kStampPattern + "(-[0-9]+)?";
}

// The name log_aside_pattern finds in `dir`; empty when there is none.
inline std::string log_aside_name(const std::filesystem::path& dir, const std::string& log) {
  const Pattern pattern(log_aside_pattern(log));
  for (const auto& name : names_in(dir)) {
    if (pattern.matches_whole(name)) return name;
  }
  return "";
}

}  // namespace harvo::testing
