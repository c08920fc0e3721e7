#include "db/memory_copy.hpp"

#include <sqlite3.h>

#include <memory>

namespace harvo::db {

namespace {

// Bytes 18 and 19 of a database file's header: the versions with which it is written and read,
// 2 for a file that keeps a write-ahead log, 1 for one that stands alone.
constexpr std::size_t kWriteVersionByte = 18;
constexpr std::size_t kReadVersionByte = 19;
constexpr char kStandAlone = 1;

}  // namespace

Result<Connection> copy_into_memory(Connection& source) {
  auto copy = Connection::open_memory();
  if (!copy) return copy;
  sqlite3_backup* backup = sqlite3_backup_init(copy->handle(), "main", source.handle(), "main");
  if (!backup) return std::unexpected(copy->last_error());
  const int rc = sqlite3_backup_step(backup, -1);
  (void)sqlite3_backup_finish(backup);  // reports no more than the step did
  if (rc != SQLITE_DONE) return std::unexpected(Error::database(sqlite3_errstr(rc)));
  return copy;
}

Result<std::string> compact_file_image(Connection& source) {
  auto copy = copy_into_memory(source);
  if (!copy) return std::unexpected(copy.error());
  // VACUUM builds its new content in a temporary database, which stays in memory too.
  if (auto r = copy->exec("PRAGMA temp_store = MEMORY; VACUUM"); !r) return std::unexpected(r.error());
  sqlite3_int64 size = 0;
  std::unique_ptr<unsigned char, decltype(&sqlite3_free)> bytes(
      sqlite3_serialize(copy->handle(), "main", &size, 0), &sqlite3_free);
  if (!bytes) return std::unexpected(Error::database("out of memory"));
  std::string image(reinterpret_cast<const char*>(bytes.get()), static_cast<std::size_t>(size));
  // A page copy keeps the header of a store that keeps a log; the copy has none.
  if (image.size() > kReadVersionByte) {
    image[kWriteVersionByte] = kStandAlone;
    image[kReadVersionByte] = kStandAlone;
  }
  return image;
}

}  // namespace harvo::db
