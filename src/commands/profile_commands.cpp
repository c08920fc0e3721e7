#include <filesystem>
#include <mutex>

#include "commands/command_table.hpp"
#include "error_text.hpp"
#include "commands/guards.hpp"
#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/profiles.hpp"
#include "files/folder.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;
constexpr std::string_view kAddInCompanyMode = "店舗の追加は複数店舗の管理画面から行ってください";

// The list marks as open the store on screen, which is not the one the registry names selected where
// the selection could not be written (a data folder on a read-only disk).
Outcome<db::StoreProfileList> list_store_profiles(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  auto list = db::read_store_profiles(db.data_dir);
  if (!list) return std::unexpected(user_error_text(list.error()));
  const fs::path open = startup::open_store_folder(db, db.data_dir);
  for (const db::StoreProfile& p : list->stores) {
    if (db::same_folder(db::profile_dir(db.data_dir, p.id), open)) list->active_id = p.id;
  }
  return std::move(*list);
}

Outcome<std::int64_t> create_store_profile(startup::Db& db, const std::string& name) {
  std::lock_guard lock(db.mutex);
  // Company mode and the inherited settings are those of profile 1, whichever store is open.
  db::Connection opened;
  auto profile1_or = profile1_connection(db, opened);
  if (!profile1_or) return std::unexpected(profile1_or.error());
  db::Connection* profile1 = *profile1_or;
  auto company = company_mode_enabled(*profile1);
  if (!company) return std::unexpected(company.error());
  if (*company) return std::unexpected(std::string(kAddInCompanyMode));
  auto id = db::add_store_profile(db.data_dir, name, *profile1);
  if (!id) return std::unexpected(user_error_text(id.error()));
  return *id;
}

Outcome<void> switch_store_profile(startup::Db& db, startup::StartupTrouble& trouble, std::int64_t id) {
  std::lock_guard lock(db.mutex);
  if (auto guard = company_mode_guard(db.conn); !guard) return guard;
  auto next = db::open_store_profile(db.data_dir, id);
  if (!next) return std::unexpected(user_error_text(next.error()));

  fs::path folder = db::profile_dir(db.data_dir, id);
  // A store shown as it lies takes no daily copy, as at a start: nothing may be made in its folder.
  const bool shown_as_it_lies = next->status != db::OpenStatus::ok;
  const std::string stamp = db::backup_stamp(next->conn);
  fs::path daily = db::auto_backup_path(folder, db::daily_label(stamp));
  if (!shown_as_it_lies && !files::exists_at(daily)) {
    if (auto r = db::make_auto_backup_file(next->conn, daily); !r) return std::unexpected(user_error_text(r.error()));
    db::prune_auto_backups(folder, kKeepAutoBackups, daily, stamp);
  }
  // The selection only names the store the next start opens: one that cannot be written (a data
  // folder on a read-only disk) keeps no store shown as it lies from the screen.
  if (auto r = db::select_profile(db.data_dir, id); !r && !shown_as_it_lies) {
    return std::unexpected(user_error_text(r.error()));
  }
  startup::show_store(db, trouble, std::move(*next), folder);
  return {};
}

}  // namespace

void add_profile_commands(std::vector<Command>& table) {
  table.push_back({"list_store_profiles", commands::bind(list_store_profiles, DbInput{})});
  table.push_back({"create_store_profile", commands::bind(create_store_profile, DbInput{}, Arg<std::string>{"name"})});
  table.push_back({"switch_store_profile", commands::bind(switch_store_profile, DbInput{}, TroubleInput{}, Arg<std::int64_t>{"id"})});
}

}  // namespace harvo::commands
