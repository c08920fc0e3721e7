/*
 * Finds profile 1's connection, reusing the open one when the open store is profile 1's folder and
 * otherwise opening profile 1's file into the caller's holder, and refuses work while company mode
 * is on.
 */
#include "commands/guards.hpp"

#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "error_text.hpp"

namespace harvo::commands {

Outcome<db::Connection*> profile1_connection(startup::Db& db, db::Connection& holder) {
  if (db::same_folder(startup::open_store_folder(db, db.data_dir), db.data_dir)) return &db.conn;
  auto conn = db::open_store_profile(db.data_dir, 1);
  if (!conn) return std::unexpected(user_error_text(conn.error()));
  holder = std::move(conn->conn);
  return &holder;
}

Outcome<void> company_mode_guard(db::Connection& conn) {
  auto on = company_mode_enabled(conn);
  if (!on) return std::unexpected(on.error());
  if (*on) return std::unexpected(std::string(kCompanyModeRefused));
  return {};
}

}  // namespace harvo::commands
