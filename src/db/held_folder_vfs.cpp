#include "db/held_folder_vfs.hpp"

#include <sqlite3.h>

#include <cstring>
#include <string_view>

namespace harvo::db {

namespace {

constexpr std::string_view kHeldFolderPrefix = "/proc/self/fd/";

sqlite3_vfs* unix_layer = nullptr;
sqlite3_vfs held_layer{};

int full_pathname(sqlite3_vfs*, const char* name, int room, char* out) {
  if (!is_held_folder_name(name)) return unix_layer->xFullPathname(unix_layer, name, room, out);
  const std::size_t length = std::strlen(name);
  if (room <= 0 || length >= static_cast<std::size_t>(room)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

}  // namespace

bool is_held_folder_name(const char* name) {
  std::string_view rest(name);
  if (!rest.starts_with(kHeldFolderPrefix)) return false;
  rest.remove_prefix(kHeldFolderPrefix.size());
  const std::size_t digits = rest.find_first_not_of("0123456789");
  // The descriptor's number, then a name inside its folder.
  return digits != 0 && digits != std::string_view::npos && rest[digits] == '/' && digits + 1 < rest.size();
}

void use_held_folder_names(sqlite3_vfs* unix) {
  unix_layer = unix;
  // The unix layer's own methods are used as they are; they keep what they need of the layer (its
  // data, its longest path) in it, so the copy carries them.
  held_layer = *unix;
  held_layer.zName = "harvo-held-folder";
  held_layer.pNext = nullptr;
  held_layer.xFullPathname = full_pathname;
  (void)sqlite3_vfs_register(&held_layer, 1);
}

}  // namespace harvo::db
