#include "db/chosen_store_file.hpp"

#include <cerrno>
#include <string>

#include "db/backups.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLogEnding = "-wal";
constexpr std::string_view kLogIndexEnding = "-shm";

Result<files::ReadFile> within_limit(Result<files::ReadFile> file) {
  if (file && file->size() > kMostStoreFileBytes) return std::unexpected(Error::from_errno(EFBIG));
  return file;
}

}  // namespace

Result<ChosenStoreFile> open_chosen_store_file(const fs::path& path) {
  auto file = within_limit(files::ReadFile::open(path));
  if (!file) return std::unexpected(file.error());
  std::optional<files::ReadFile> log;
  auto opened_log = within_limit(files::ReadFile::open(wal_path(path)));
  if (opened_log) {
    log.emplace(std::move(*opened_log));
  } else if (opened_log.error().io != Error::Io::not_found) {
    return std::unexpected(opened_log.error());
  }
  return ChosenStoreFile{std::move(*file), std::move(log)};
}

Result<void> copy_store_file(const ChosenStoreFile& chosen, files::PendingFile& into) {
  if (auto r = into.copy_from(chosen.file, kMostStoreFileBytes); !r) return r;
  if (!chosen.log || chosen.log->size() == 0) return {};
  if (auto r = into.add_companion(kLogEnding, *chosen.log, kMostStoreFileBytes); !r) return r;
  // The database engine reads a log beside a file under the file's name and an ending; it folds
  // the committed changes into the file, and leaving the log mode removes the log and its index.
  const std::string copy = into.path().string();
  Result<void> folded;
  {
    auto conn = Connection::open(copy, OpenMode::read_write);
    if (!conn) return std::unexpected(conn.error());
    auto busy = conn->query_value<std::int64_t>("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!busy) {
      folded = std::unexpected(busy.error());
    } else if (*busy != 0) {
      folded = std::unexpected(Error::database("database is locked"));
    } else {
      auto mode = conn->query_value<std::string>("PRAGMA journal_mode = DELETE");
      if (!mode) folded = std::unexpected(mode.error());
      else if (*mode != "delete") folded = std::unexpected(Error::database("database is locked"));
    }
  }
  // What the engine left of the log on a failure goes with the new file: it is the program's own.
  std::error_code ignored;
  fs::remove(copy + std::string(kLogIndexEnding), ignored);
  return folded;
}

}  // namespace harvo::db
