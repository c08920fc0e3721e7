/*
 * Reads and writes single settings of the app_setting table by key.
 */
#include "db/app_settings.hpp"

namespace harvo::db {

Result<std::string> read_app_setting(Connection& conn, std::string_view key, std::string_view fallback) {
  auto v = conn.query_optional<std::string>("SELECT value FROM app_setting WHERE key = ?1", key);
  if (!v) return std::unexpected(v.error());
  if (!*v) return std::string(fallback);
  return std::move(**v);
}

std::string get_app_setting(Connection& conn, std::string_view key, std::string_view fallback) {
  // Swallows the failure of read_app_setting as well, so a failed read and a missing row both give
  // fallback.
  return read_app_setting(conn, key, fallback).value_or(std::string(fallback));
}

Result<void> set_app_setting(Connection& conn, std::string_view key, std::string_view value) {
  // excluded.value is the value this statement tried to insert.
  auto r = conn.execute(
      "INSERT INTO app_setting (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
      key, value);
  if (!r) return std::unexpected(r.error());
  return {};
}

}  // namespace harvo::db
