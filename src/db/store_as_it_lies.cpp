#include "db/store_as_it_lies.hpp"

#include <cerrno>
#include <optional>

#include "db/copy_pages.hpp"
#include "db/migrations.hpp"
#include "db/private_copy.hpp"
#include "db/store_import.hpp"
#include "db/time_limit.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

Imported<Connection> read_store_as_it_lies(const fs::path& file, Error refusal) {
  // Never in the store's own folder: nothing may appear there while it is read this way.
  const std::optional<fs::path> temporary = temporary_folder();
  if (!temporary) return std::unexpected(ours_failed(Error::text("no temporary folder")));
  LockWaits waits;
  auto store = OutsideStore::open(file, *temporary, waits);
  if (!store) return std::unexpected(store.error());
  auto shown = Connection::open_memory();
  if (!shown) return std::unexpected(ours_failed(shown.error()));
  if (auto copied = copy_pages(store->connection(), "src", *shown); !copied) {
    if (std::optional<Unimported> unread = store->failed_read()) return std::unexpected(*unread);
    return std::unexpected(ours_failed(copied.error()));
  }
  // The rules of every store, and an older one brought up to date as a start would, in memory only.
  if (auto r = shown->exec("PRAGMA foreign_keys = ON"); !r) return std::unexpected(ours_failed(r.error()));
  if (auto r = run_migrations(*shown); !r) return std::unexpected(ours_failed(r.error()));
  if (auto r = shown->refuse_writes(std::move(refusal)); !r) return std::unexpected(ours_failed(r.error()));
  return std::move(*shown);
}

std::optional<TroubleCause> private_copy_trouble(const Unimported& failure) {
  if (failure.why != Unimported::Why::disk) return std::nullopt;
  const Error& e = failure.error;
  const bool no_room = e.io == Error::Io::storage_full || e.sys_errno == ENOSPC || e.sys_errno == EDQUOT;
  return no_room ? TroubleCause::temporary_full : TroubleCause::temporary_unusable;
}

}  // namespace harvo::db
