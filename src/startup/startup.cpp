#include "startup/startup.hpp"

#include <cstdio>
#include <optional>
#include <string_view>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/private_copy.hpp"
#include "db/profiles.hpp"
#include "db/replacement_store.hpp"
#include "error_text.hpp"
#include "files/folder.hpp"

namespace harvo::startup {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kKeepAutoBackups = 10;

// The first name on the way to `folder`, itself included, that stands and is no folder (a file,
// or a link to one); nothing when there is none.
std::optional<fs::path> file_on_the_way(const fs::path& folder) {
  fs::path way;
  for (const fs::path& part : folder) {
    way /= part;
    std::error_code ec;
    const fs::file_status st = fs::status(way, ec);
    if (ec || !fs::exists(st)) return std::nullopt;
    if (!fs::is_directory(st)) return way;
  }
  return std::nullopt;
}

// The day's copy of one store folder, made once a day; a failed copy is only reported.
void daily_copy(const fs::path& folder, db::Connection& conn, const std::string& stamp, const char* what) {
  fs::path path = db::auto_backup_path(folder, db::daily_label(stamp));
  if (files::exists_at(path)) return;
  if (auto r = db::make_auto_backup_file(conn, path); !r) {
    std::fprintf(stderr, "%s backup skipped: %s\n", what, r.error().message.c_str());
  }
  db::prune_auto_backups(folder, kKeepAutoBackups, path, stamp);
}

// Copies that a kill cut short at an earlier run leave their temporary files in the backup folder
// of the store they copied, whichever store was open then (enabling company mode copies every
// store); none is being written now. The files this process has open are listed once for all of
// them: what it opens from here on it closes again before it looks at the next.
void remove_unfinished_copies_of_every_store(const fs::path& data_dir) {
  const files::OpenFiles open_here = files::OpenFiles::list();
  db::remove_unfinished_copies(data_dir, open_here);
  // A registry that cannot be read names no other store, and none of them is opened then.
  auto profiles = db::read_store_profiles(data_dir);
  if (!profiles) return;
  for (const db::StoreProfile& p : profiles->stores) {
    if (p.id != 1) db::remove_unfinished_copies(db::profile_dir(data_dir, p.id), open_here);
  }
}

bool company_mode_on(db::Connection& conn) {
  auto on = conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
  return on && *on;  // a failed question counts as off
}

}  // namespace

Expected<Started, std::string> run_startup(const fs::path& given_dir) {
  std::error_code ec;
  // SQLite reports a database's file with its full path, links resolved; the data folder is
  // compared with that folder to tell whether profile 1 is open, so it is held in the same form.
  fs::path data_dir = fs::absolute(given_dir, ec);
  if (ec) return std::unexpected(Error::from_error_code(ec).message);
  if (fs::path resolved = fs::weakly_canonical(data_dir, ec); !ec) data_dir = std::move(resolved);
  fs::create_directories(data_dir, ec);
  if (ec) {
    return std::unexpected(
        data_folder_error_text(data_dir, Error::from_error_code(ec), [&] { return file_on_the_way(data_dir); }));
  }

  // Before a store is read from a private copy: what killed starts left there would leave the
  // temporary folder too little room for it.
  db::remove_private_copies_left();
  auto opened = db::open_store_db(data_dir);
  if (!opened) return std::unexpected(opened.error());
  db::Connection profile1 = std::move(opened->conn);
  std::optional<std::string> trouble = db::trouble_text(opened->status);
  std::optional<std::string> cause;
  if (opened->cause) cause = std::string(db::cause_code(*opened->cause));
  // Looked at in every state: a restore on a fallback copies into the data folder too.
  remove_unfinished_copies_of_every_store(data_dir);
  const bool fallback = trouble.has_value();
  // A first store shown as it lies is no stand-in: the store selected is looked for as over any
  // store that opened.
  const bool profile1_shown = profile1.write_refusal().has_value();

  const std::string stamp = db::backup_stamp(profile1);
  // The fresh store that an earlier start put in place of a store that could not serve holds none
  // of the store's data until something is entered in it or a copy restored over it.
  const bool profile1_untouched = !fallback && db::is_untouched_replacement(profile1);
  // A fallback database or an untouched replacement holds none of the store's data: copying it
  // could only push real copies out of the pruning window.
  if (!fallback && !profile1_untouched) daily_copy(data_dir, profile1, stamp, "auto");

  db::Connection active;
  bool replaced = false;
  // The folder of the selected store where it is shown as it lies, which its in-memory connection
  // stands for.
  fs::path active_stand_in;
  // Whether the open store is the selected profile, whose registry name follows the shop name.
  bool open_is_selected = true;
  if (fallback && !profile1_shown) {
    // The registry may be as unusable as the store; the fallback opens as profile 1 either way.
    (void)db::select_profile(data_dir, 1);
  } else if (company_mode_on(profile1)) {
    auto selected = db::current_profile_id(data_dir);
    open_is_selected = selected && *selected == 1;
  } else {
    auto selected = db::current_profile_id(data_dir);
    std::int64_t id = selected ? *selected : 1;
    if (id >= 2) {
      if (auto next = db::open_store_profile(data_dir, id)) {
        active = std::move(next->conn);
        replaced = true;
        // What is told is the selected store's own state, not profile 1's.
        trouble = db::trouble_text(next->status);
        cause.reset();
        if (next->cause) cause = std::string(db::cause_code(*next->cause));
        if (!active.filename()) active_stand_in = db::profile_dir(data_dir, id);
      } else {
        std::fprintf(stderr, "selected store unavailable: %s\n", next.error().message.c_str());
        // A registry on a read-only disk keeps its selection; the store list marks what is open.
        if (auto r = db::select_profile(data_dir, 1); !r && !profile1_shown) {
          return std::unexpected(r.error().message);
        }
        trouble = "store_unavailable";
      }
    }
  }
  db::Connection& conn = replaced ? active : profile1;
  // An untouched replacement is told as the start that made it told it, whenever it is the store
  // to work on: the way out is still the newest copy.
  const bool untouched_replacement = profile1_untouched && !trouble && !replaced;
  if (untouched_replacement) trouble = "broken";

  fs::path folder = db::store_db_folder(conn, data_dir);
  if (!db::same_folder(folder, data_dir)) daily_copy(folder, conn, stamp, "store");

  // The registry name follows the shop name, but never the empty name of a fallback database or
  // of an untouched replacement (a name its set-up saved went to the registry with the save), nor
  // profile 1's name given to another selected profile in company mode.
  if (!fallback && !untouched_replacement && open_is_selected) {
    if (auto name = conn.query_value<std::string>("SELECT name FROM store WHERE id = 1")) {
      // Only the store list's label: it must not stop the start, and the next start writes it again.
      (void)db::rename_current_profile(data_dir, *name);
    }
  }

  Started started;
  started.db = std::make_unique<Db>();
  started.db->data_dir = data_dir;
  started.db->conn = std::move(conn);
  started.db->stand_in_folder = std::move(active_stand_in);
  started.data_dir.path = data_dir;
  started.trouble.trouble = std::move(trouble);
  // Only a store left on its stand-in ("readonly") has a cause; a selected store that could not be
  // opened is told by its own trouble, over a profile 1 that opened.
  started.trouble.cause = std::move(cause);
  return started;
}

}  // namespace harvo::startup
