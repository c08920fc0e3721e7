/*
 * Flushes a folder's entries by opening it as a files::Folder, and names the folder holding a
 * file.
 */
#include "db/file_flush.hpp"

#include "files/folder.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

Result<void> flush_folder(const fs::path& folder) {
  auto opened = files::Folder::open(folder);
  if (!opened) return std::unexpected(opened.error());
  return opened->flush();
}

fs::path folder_of(const fs::path& file) {
  // A bare name like "store.db" has an empty parent.
  fs::path folder = file.parent_path();
  return folder.empty() ? fs::path(".") : folder;
}

}  // namespace harvo::db
