#include <mutex>

#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "company/storage/start.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "error_text.hpp"
#include "json/write.hpp"

namespace harvo::commands {
namespace {

// Whether company mode is on. Company mode lives in profile 1's database, so with another
// profile open that file is opened just for the question and the open store stays as it is.
Outcome<json::Value> company_status(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  db::Connection opened;
  auto profile1 = profile1_connection(db, opened);
  if (!profile1) return std::unexpected(profile1.error());
  auto enabled = company_mode_enabled(**profile1);
  if (!enabled) return std::unexpected(enabled.error());
  json::Value reply = json::Object{};
  reply.set("enabled", *enabled);
  return reply;
}

// Switches company mode on from profile 1's database and leaves profile 1 selected and open. The
// start-up's in-memory stand-in is never taken for profile 1: a company document saved there
// would be gone at the next start although the command reported success.
Outcome<void> company_enable(startup::Db& db, startup::StartupTrouble& trouble) {
  std::lock_guard lock(db.mutex);
  const bool profile1_on_screen = db::same_folder(startup::open_store_folder(db, db.data_dir), db.data_dir);
  // Profile 1's store shown as it lies takes no company document, as it takes no other change.
  if (std::optional<Error> refused = db.conn.write_refusal(); refused && profile1_on_screen) {
    return std::unexpected(user_error_text(*refused));
  }
  const bool profile1_open = db.conn.filename() && profile1_on_screen;
  if (profile1_open) {
    if (auto r = company::start_company_mode(db.conn, db.data_dir); !r) return r;
    if (auto r = db::select_profile(db.data_dir, 1); !r) return std::unexpected(user_error_text(r.error()));
    return {};
  }
  auto profile1 = db::open_store_profile(db.data_dir, 1);
  if (!profile1) return std::unexpected(user_error_text(profile1.error()));
  if (auto r = company::start_company_mode(profile1->conn, db.data_dir); !r) return r;
  if (auto r = db::select_profile(db.data_dir, 1); !r) return std::unexpected(user_error_text(r.error()));
  startup::show_store(db, trouble, std::move(*profile1), db.data_dir);
  return {};
}

}  // namespace

void add_company_commands(std::vector<Command>& table) {
  table.push_back({"company_status", commands::bind(company_status, DbInput{})});
  table.push_back({"company_enable", commands::bind(company_enable, DbInput{}, TroubleInput{})});
}

}  // namespace harvo::commands
