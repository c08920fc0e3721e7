#include "commands/guards.hpp"

#include "commands/error_text.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"

namespace harvo::commands {

Outcome<bool> company_mode_enabled(db::Connection& conn) {
  auto on = conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
  if (!on) return std::unexpected(user_error_text(on.error()));
  return *on;
}

Outcome<db::Connection*> profile1_connection(startup::Db& db, db::Connection& holder) {
  if (db::same_folder(db::store_db_folder(db.conn, db.data_dir), db.data_dir)) return &db.conn;
  auto conn = db::open_store_profile(db.data_dir, 1);
  if (!conn) return std::unexpected(user_error_text(conn.error()));
  holder = std::move(*conn);
  return &holder;
}

Outcome<void> month_guard(std::int32_t year, std::uint32_t month) {
  // Unsigned differences, so a negative year fails like a large one.
  if (static_cast<std::uint32_t>(year) - 2000u < 101u && month - 1u < 12u) return {};
  return std::unexpected(std::string(kMonthRefused));
}

Outcome<void> company_mode_guard(db::Connection& conn) {
  auto on = company_mode_enabled(conn);
  if (!on) return std::unexpected(on.error());
  if (*on) return std::unexpected(std::string(kCompanyModeRefused));
  return {};
}

}  // namespace harvo::commands
