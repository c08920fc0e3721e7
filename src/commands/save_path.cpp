#include "commands/save_path.hpp"

#include <filesystem>

#include "error_text.hpp"
#include "db/data_files.hpp"

namespace harvo::commands {
namespace fs = std::filesystem;

namespace {

// A save dialog answers with a file's name; without one the writers would make or fill a folder.
// What the name leads to, through every link, is a file or nothing yet: a folder, a FIFO, a
// device or a pipe (where /dev/stdout leads, a link to no path) is no place for a file.
bool names_a_file(const fs::path& target) {
  const fs::path name = target.filename();
  if (name.empty() || name == "." || name == "..") return false;
  std::error_code ec;
  const fs::file_status status = fs::status(target, ec);
  return !fs::exists(status) || fs::is_regular_file(status);
}

}  // namespace

Outcome<files::Target> check_save_path(const startup::Db& db, const std::string& path,
                                       std::string (*text_of)(const Error&)) {
  const fs::path chosen(path);
  const auto refused = std::unexpected(std::string(kSaveThere));
  // A relative path would land in whatever folder the program happens to run in.
  if (path.find('\0') != std::string::npos || !chosen.is_absolute() || !names_a_file(chosen)) return refused;
  // The user's own files never live in the data folder, and anything written there can stand in
  // for a store, its log or a copy that start-up relies on.
  if (db::is_spelled_in_data_folder(chosen, db.data_dir)) return refused;
  auto target = files::open_chosen_target(chosen);
  if (!target) return std::unexpected(text_of(target.error()));
  if (db::is_in_data_folder(*target, db.data_dir) || target->holds_other_than_a_file()) return refused;
  return std::move(*target);
}

}  // namespace harvo::commands
