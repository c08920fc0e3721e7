#include "commands/save_path.hpp"

#include <filesystem>

#include "error_text.hpp"
#include "db/data_files.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

// A save dialog answers with a file's name; without one the writers would make or fill a folder.
bool names_a_file(const fs::path& target) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  return !fs::is_directory(target, ec);
}

}  // namespace

Outcome<void> check_save_path(const startup::Db& db, const std::string& path) {
  const fs::path target(path);
  // A relative path would land in whatever folder the program happens to run in.
  bool from_a_dialog = path.find('\0') == std::string::npos && target.is_absolute() && names_a_file(target);
  // The user's own files never live in the data folder, and anything written there can stand in
  // for a store, its log or a copy that start-up relies on.
  if (!from_a_dialog || db::is_in_data_folder(target, db.data_dir)) return std::unexpected(std::string(kSaveThere));
  return {};
}

}  // namespace harvo::commands
