#include "db/profiles.hpp"

#include <sqlite3.h>

#include <cerrno>

#include "db/app_settings.hpp"
#include "db/file_fault.hpp"
#include "db/file_flush.hpp"
#include "db/migrations.hpp"
#include "db/open_store.hpp"
#include "db/own_log_files.hpp"
#include "db/store_name.hpp"
#include "db/store_swap.hpp"
#include "db/trouble_cause.hpp"
#include "error_text.hpp"
#include "files/folder.hpp"
#include "text/utf8.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxNameLength = 80;

constexpr std::string_view kRegistryTables =
    "CREATE TABLE IF NOT EXISTS profiles(id INTEGER PRIMARY KEY AUTOINCREMENT,name TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS selection(id INTEGER PRIMARY KEY CHECK(id=1),profile_id INTEGER NOT NULL);";
constexpr std::string_view kRegistrySeeds =
    "INSERT OR IGNORE INTO profiles(id,name) VALUES(1,'最初の店舗');"
    "INSERT OR IGNORE INTO selection(id,profile_id) VALUES(1,1);";

std::unexpected<Error> fail(const Error& e) { return std::unexpected(e); }
std::unexpected<Error> fail(std::string_view text) { return std::unexpected(Error::text(std::string(text))); }


// Where a new profile's store is made before it takes the profile's folder name.
fs::path working_folder(const fs::path& folder) { return fs::path(folder.string() + ".adding"); }

void reached(AddStep step) { StepHook<AddStep>::reached(step); }

// An add killed after the registry named the profile and before its folder took the name: the
// store is whole in the working folder, and only its move into place is left.
void place_added_store(const fs::path& folder) {
  const fs::path work = working_folder(folder);
  std::error_code ec;
  if (files::exists_at(folder) || !fs::is_directory(fs::symlink_status(work, ec))) return;
  fs::rename(work, folder, ec);
  // The store is in place either way; the flush only makes the move outlast a power cut.
  if (!ec) (void)flush_folder(folder.parent_path());
}

}  // namespace

void write(json::Writer& w, const StoreProfile& p) {
  w.begin_object();
  w.key("id").value(p.id);
  w.key("name").value(p.name);
  w.end_object();
}

void write(json::Writer& w, const StoreProfileList& l) {
  w.begin_object();
  w.key("activeId").value(l.active_id);
  w.key("stores").begin_array();
  for (const auto& p : l.stores) write(w, p);
  w.end_array();
  w.end_object();
}

ProfileResult<Connection> open_store_registry(const fs::path& data_dir) {
  const fs::path file = data_dir / "stores.sqlite";
  auto conn = Connection::open(file, OpenMode::read_write_create);
  if (!conn) return fail(told_why_unwritable(conn.error(), file));
  // SQLite opens a registry it may not write for reading alone, and tells a write to it only as
  // refused: a write is answered with the system's own answer, which says why.
  if (sqlite3_db_readonly(conn->handle(), "main") == 1) {
    if (const int err = write_refusal_errno(file)) {
      if (auto r = conn->refuse_writes(Error::from_errno(err)); !r) return fail(r.error());
    }
  }
  if (auto r = conn->exec(kRegistryTables); !r) return fail(r.error());
  // Seeded once, and only read after that: a registry that may be read but not written (a data
  // folder on a read-only disk, whose store is shown as it lies) still lists its stores.
  auto seeded = conn->query_value<bool>(
      "SELECT EXISTS(SELECT 1 FROM profiles WHERE id=1) AND EXISTS(SELECT 1 FROM selection WHERE id=1)");
  if (!seeded) return fail(seeded.error());
  if (!*seeded) {
    if (auto r = conn->exec(kRegistrySeeds); !r) return fail(r.error());
  }
  return std::move(*conn);
}

fs::path profile_dir(const fs::path& data_dir, std::int64_t id) {
  if (id == 1) return data_dir;
  return data_dir / "stores" / std::to_string(id);
}

ProfileResult<std::int64_t> current_profile_id(const fs::path& data_dir) {
  auto reg = open_store_registry(data_dir);
  if (!reg) return std::unexpected(reg.error());
  auto id = reg->query_value<std::int64_t>("SELECT profile_id FROM selection WHERE id=1");
  if (!id) return fail(id.error());
  return *id;
}

ProfileResult<void> select_profile(const fs::path& data_dir, std::int64_t id) {
  auto reg = open_store_registry(data_dir);
  if (!reg) return std::unexpected(reg.error());
  auto changed = reg->execute(
      "UPDATE selection SET profile_id=?1 WHERE id=1 AND EXISTS(SELECT 1 FROM profiles WHERE id=?1)", id);
  if (!changed) return fail(changed.error());
  if (*changed == 0) return fail(kProfileNotFound);
  return {};
}

ProfileResult<void> rename_current_profile(const fs::path& data_dir, std::string_view name) {
  auto reg = open_store_registry(data_dir);
  if (!reg) return std::unexpected(reg.error());
  auto r = reg->execute("UPDATE profiles SET name=?1 WHERE id=(SELECT profile_id FROM selection WHERE id=1)", name);
  if (!r) return fail(r.error());
  return {};
}

ProfileResult<StoreProfileList> read_store_profiles(const fs::path& data_dir) {
  auto reg = open_store_registry(data_dir);
  if (!reg) return std::unexpected(reg.error());
  auto stores = reg->query_list("SELECT id,name FROM profiles ORDER BY id", [](const Statement& s) {
    return StoreProfile{s.int64(0), s.text(1)};
  });
  if (!stores) return fail(stores.error());
  auto active = current_profile_id(data_dir);
  if (!active) return std::unexpected(active.error());
  return StoreProfileList{*active, std::move(*stores)};
}

ProfileResult<OpenedStore> open_store_profile(const fs::path& data_dir, std::int64_t id) {
  {
    auto reg = open_store_registry(data_dir);
    if (!reg) return std::unexpected(reg.error());
    auto known = reg->query_value<bool>("SELECT EXISTS(SELECT 1 FROM profiles WHERE id=?1)", id);
    if (!known) return fail(known.error());
    if (!*known) return fail(kProfileNotFound);
  }
  fs::path folder = profile_dir(data_dir, id);
  fs::path file = folder / "shift.db";
  // Told as its place, not as a store that cannot be read: it is whole there, and comes back with it.
  // The start looks at the first store's name the same way; every place not reached now is told in
  // the one sentence of a share whose connection dropped.
  if (look_at_store_name(file) == AtStoreName::out_of_reach) return fail(Error::from_errno(ENOTCONN));
  place_added_store(folder);
  recover_interrupted_swap(file);
  // Kept from being written through no fault of its own (`error`): shown as it lies where it can be
  // read, as the start shows the first store; else refused as `otherwise`, the open store left as
  // it is. Nothing of this process may have the file open then: such a file is never read.
  auto not_written = [&](const Error& error, const Error& otherwise) -> ProfileResult<OpenedStore> {
    auto shown = show_as_it_lies(file, cause_of(error, file));
    if (shown) return std::move(*shown);
    switch (shown.error().why) {
      case NotShown::Why::too_new: return fail(kProfileTooNew);
      case NotShown::Why::no_private_copy: return fail(shown.error().refusal);
      case NotShown::Why::unread: break;
    }
    return fail(otherwise);
  };
  const Error unreadable = Error::text(std::string(kProfileUnreadable));
  // As for profile 1's store: the log's saves are the store's, and no write may reach its other names.
  if (auto owned = own_log_files(file); !owned) return not_written(owned.error(), owned.error());
  // A missing file is never made here, nor anything opened in its stead.
  if (look_at_store_name(file) != AtStoreName::file) return fail(kProfileUnreadable);
  auto conn = open_writable(file);
  if (!conn) return file_at_fault(conn.error()) ? fail(unreadable) : not_written(conn.error(), unreadable);
  auto version = schema_version(*conn);
  if (!version) {
    *conn = Connection();  // let go of first: a file this process has open is never read as it lies
    return file_at_fault(version.error()) ? fail(unreadable) : not_written(version.error(), unreadable);
  }
  if (*version > kSchemaVersion) return fail(kProfileTooNew);
  if (*version < kSchemaVersion) backup_before_upgrade(folder, file, *version);
  conn = migrated(std::move(conn));
  if (!conn) return file_at_fault(conn.error()) ? fail(conn.error()) : not_written(conn.error(), conn.error());
  return OpenedStore{std::move(*conn), OpenStatus::ok};
}

ProfileResult<void> init_new_store_db(const fs::path& folder, std::string_view name, Connection& source) {
  auto conn = open_and_migrate(folder / "shift.db");
  if (!conn) return fail(conn.error());
  auto st = conn->prepare("SELECT name, open_weekdays, open_from, open_to, cost_locked, pin_hash IS NOT NULL, "
                          "setup_step FROM store WHERE id = 1");
  if (!st) return fail(st.error());
  auto row = st->step();
  if (!row) return fail(row.error());
  if (!*row) return fail(Error::no_rows());
  auto weekdays = st->int64(1);
  auto open_from = st->get<std::optional<std::int64_t>>(2);
  auto open_to = st->get<std::optional<std::int64_t>>(3);
  st = Statement();
  if (auto r = conn->execute("UPDATE store SET name=?1, open_weekdays=?2, open_from=?3, open_to=?4 WHERE id=1", name,
                             weekdays, open_from, open_to);
      !r) {
    return fail(r.error());
  }
  // The new store opens in the first-run setup, its name already entered.
  if (auto r = conn->execute("UPDATE store SET setup_step = ?1 WHERE id = 1", 1); !r) return fail(r.error());
  std::string update_check = get_app_setting(source, "update_check", "on");
  if (auto r = set_app_setting(*conn, "update_check", update_check); !r) return fail(r.error());
  return {};
}

ProfileResult<std::int64_t> add_store_profile(const fs::path& data_dir, std::string_view name, Connection& source) {
  std::string trimmed = text::trim_white_space(name);
  std::size_t length = text::code_point_count(trimmed);
  if (length < 1 || length > kMaxNameLength) return fail(kProfileNameLength);

  auto reg = open_store_registry(data_dir);
  if (!reg) return std::unexpected(reg.error());
  auto tx = reg->transaction();
  if (!tx) return fail(tx.error());
  if (auto r = reg->execute("INSERT INTO profiles(name) VALUES(?1)", trimmed); !r) return fail(r.error());
  std::int64_t id = reg->last_insert_rowid();

  reached(AddStep::numbered);

  fs::path folder = profile_dir(data_dir, id);
  // Whatever is there may be a store's data left behind: never touch it.
  if (files::exists_at(folder)) return fail(kProfileFolderTaken);
  // No registry row has ever named this number (ids only grow), so the working folder can only
  // hold what an add cut short by a kill made: a store that nobody could open.
  const fs::path work = working_folder(folder);
  std::error_code ec;
  fs::remove_all(work, ec);
  if (!ec) fs::create_directories(work, ec);
  if (ec) return fail(Error::from_error_code(ec));
  auto fail_and_clean = [&](const Error& error) -> ProfileResult<std::int64_t> {
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return fail(error);
  };
  reached(AddStep::folder_made);
  if (auto r = init_new_store_db(work, trimmed, source); !r) return fail_and_clean(r.error());
  reached(AddStep::store_made);
  if (auto r = tx->commit(); !r) return fail_and_clean(r.error());
  reached(AddStep::registered);
  fs::rename(work, folder, ec);
  if (ec) {
    // The registry must not name a store that has no folder: the row goes again. Should that
    // fail too, opening the profile puts the store in place.
    const Error error = Error::from_error_code(ec);
    if (reg->execute("DELETE FROM profiles WHERE id=?1", id)) return fail_and_clean(error);
    return fail(error);
  }
  reached(AddStep::placed);
  // The store is in place and registered; only its surviving a power cut depends on this flush.
  (void)flush_folder(folder.parent_path());
  return id;
}

}  // namespace harvo::db
