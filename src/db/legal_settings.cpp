/*
 * Loads the legal settings from the key/value rows of legal_setting and writes given pairs back as
 * inserts or updates.
 */
#include "db/legal_settings.hpp"

namespace harvo::db {

Result<model::LegalSettings> load_legal_settings(Connection& conn) {
  auto rows = conn.query_list("SELECT key, value FROM legal_setting", [](const Statement& st) {
    return SettingPair(st.get<std::string>(0), st.get<std::optional<std::string>>(1));
  });
  if (!rows) return std::unexpected(rows.error());
  model::SettingMap map;
  // Should a key repeat, its last value is the one kept.
  for (auto& [key, value] : *rows) map.insert_or_assign(std::move(key), std::move(value));
  return model::legal_settings_from_map(map);
}

Result<void> store_legal_settings(Connection& conn, const std::vector<SettingPair>& pairs) {
  // Every pair goes in one transaction, committed only once each write succeeded.
  auto tx = conn.transaction();
  if (!tx) return std::unexpected(tx.error());
  for (const auto& [key, value] : pairs) {
    auto r = conn.execute(
        "INSERT INTO legal_setting (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2", key,
        value);
    if (!r) return std::unexpected(r.error());
  }
  return tx->commit();
}

}  // namespace harvo::db
