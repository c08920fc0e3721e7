#include "commands/save_path.hpp"

#include <filesystem>

#include "commands/error_text.hpp"
#include "db/data_files.hpp"

namespace harvo::commands {

Outcome<void> check_save_path(const startup::Db& db, const std::string& path) {
  const std::filesystem::path target(path);
  // A relative path would land in whatever folder the program happens to run in.
  bool from_a_dialog = path.find('\0') == std::string::npos && target.is_absolute();
  if (!from_a_dialog || db::is_data_folder_file(target, db.data_dir)) return std::unexpected(std::string(kSaveThere));
  return {};
}

}  // namespace harvo::commands
