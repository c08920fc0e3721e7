#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

#include "db/connection.hpp"
#include "db/open_store.hpp"

namespace harvo::startup {

// The open store database of the running program. Commands lock `mutex` for all their database
// work; switching the store profile, enabling company mode and restoring a backup replace `conn`
// while holding it.
struct Db {
  std::filesystem::path data_dir;
  std::mutex mutex;
  db::Connection conn;
  // The folder of the store that an in-memory `conn` stands in for: set by a restore that could
  // open no store file again, which may be another profile's than the data folder's. Empty: the
  // data folder, whose store start-up's fallback stands in for.
  std::filesystem::path stand_in_folder;
  // A restore has put a store in place and opened it: whatever start-up found is over.
  bool store_restored = false;
};

// The folder of the open store: its file's, or the one of the store an in-memory stand-in stands
// in for (`data_dir` when none was named), so that its copies are listed there and a restore
// replaces that store and no other profile's. Callers hold `mutex`.
inline std::filesystem::path open_store_folder(const Db& db, const std::filesystem::path& data_dir) {
  return db::store_db_folder(db.conn, db.stand_in_folder.empty() ? data_dir : db.stand_in_folder);
}

// The data folder, for backup listing and restore.
struct DataDir {
  std::filesystem::path path;
};

// What start-up found of the store on screen, told anew when a switch puts another store there
// (show_store): "broken", "readonly", "too_new", "store_unavailable", or none. The command
// `startup_trouble` answers none once a restore has put a store in place, and "readonly" while a
// failed restore has left the program on its in-memory stand-in.
struct StartupTrouble {
  std::optional<std::string> trouble;
  // With "readonly": why the store could not be opened or made (db::cause_code), when the failure
  // told; `startup_trouble_cause` answers it while start-up's own trouble is the one answered.
  std::optional<std::string> cause;
};

// Whether the store on screen is the store itself, read as it lies with every change refused: not an
// empty stand-in, not even one that refuses every change because the temporary folder could not
// take the copy the store is read from ("temporary_full", "temporary_unusable").
inline bool store_shown_as_it_lies(const Db& db, const StartupTrouble& trouble) {
  return db.conn.write_refusal().has_value() && trouble.cause != db::cause_code(db::TroubleCause::temporary_full) &&
         trouble.cause != db::cause_code(db::TroubleCause::temporary_unusable);
}

// Puts `opened`, the store of `folder` that a switch opened, on screen in place of the open one, and
// what is told of the store on screen follows it: a store shown as it lies is told as start-up tells
// one ("readonly" with its cause, its folder the one it stands in for), and a store opened for
// writing has no trouble. Callers hold `db.mutex`.
inline void show_store(Db& db, StartupTrouble& trouble, db::OpenedStore opened, const std::filesystem::path& folder) {
  db.conn = std::move(opened.conn);
  db.stand_in_folder = db.conn.filename() ? std::filesystem::path() : folder;
  db.store_restored = false;
  trouble.trouble = db::trouble_text(opened.status);
  trouble.cause.reset();
  if (opened.cause) trouble.cause = std::string(db::cause_code(*opened.cause));
}

}  // namespace harvo::startup
