#include "db/migrated_memory.hpp"

#include <sqlite3.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "db/migrations.hpp"

namespace harvo::db {
namespace {

std::mutex image_mutex;
std::optional<std::vector<unsigned char>> image;  // guarded by image_mutex; set once, never changed

// The file image of a migrated empty database, made on first use. A failure is not remembered:
// the caller falls back to migrating its own database, which reports the error itself.
const std::vector<unsigned char>* migrated_image() {
  std::lock_guard lock(image_mutex);
  if (image) return &*image;
  auto conn = Connection::open_memory();
  if (!conn || !run_migrations(*conn)) return nullptr;
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(conn->handle(), "main", &size, 0);
  if (!bytes) return nullptr;
  image.emplace(bytes, bytes + size);
  sqlite3_free(bytes);
  return &*image;
}

Result<Connection> migrated_the_long_way() {
  auto conn = Connection::open_memory();
  if (!conn) return conn;
  if (auto r = run_migrations(*conn); !r) return std::unexpected(r.error());
  return conn;
}

}  // namespace

Result<Connection> open_migrated_memory() {
  const std::vector<unsigned char>* bytes = migrated_image();
  if (!bytes) return migrated_the_long_way();
  auto conn = Connection::open_memory();
  if (!conn) return conn;
  const auto size = static_cast<sqlite3_int64>(bytes->size());
  // SQLite owns the copy from here on (freed on close, or at once if the call fails), and may
  // grow it as rows are added.
  auto* copy = static_cast<unsigned char*>(sqlite3_malloc64(static_cast<sqlite3_uint64>(size)));
  if (!copy) return std::unexpected(Error::database(sqlite3_errstr(SQLITE_NOMEM)));
  std::memcpy(copy, bytes->data(), bytes->size());
  const int rc = sqlite3_deserialize(conn->handle(), "main", copy, size, size,
                                     SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE);
  if (rc != SQLITE_OK) return std::unexpected(conn->last_error());
  return conn;
}

}  // namespace harvo::db
