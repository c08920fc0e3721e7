#include "db/backups.hpp"

#include <algorithm>

#include "db/file_flush.hpp"
#include "db/migrations.hpp"
#include "db/store_fitness.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "auto-";
constexpr std::string_view kSuffix = "hrvbk";
constexpr std::size_t kKeepBeforeRestore = 5;
constexpr std::size_t kKeepBeforeUpdate = 3;
// Years of a shop's shifts, company document and its history included, are tens of megabytes. A
// file far larger is no copy of ours, and looking into it could hold the program for long.
constexpr std::uintmax_t kMaxBackupBytes = std::uintmax_t{256} << 20;

bool valid_utf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    auto b = static_cast<unsigned char>(s[i]);
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

bool is_auto_backup_name(std::string_view name) {
  return name.size() >= 5 && valid_utf8(name) && name.starts_with(kPrefix) && name.ends_with(kSuffix);
}

bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

Error file_error(const std::error_code& ec) { return Error::from_errno(ec.value()); }

// A copy is written under the target's name with this extension, and SQLite keeps its journal
// beside it, under its name and this ending, while it writes.
constexpr std::string_view kTempExtension = "hrvbk.tmp";
constexpr std::string_view kJournalEnding = "-journal";

// Writes `target` whole or not at all: `fill` writes a temporary file beside it, which is flushed
// to the disk before it is renamed over the target, so that after a power cut the name never
// holds a copy cut short. On failure the target is untouched and the temporary file removed.
Result<void> write_through_temporary(const fs::path& target,
                                     const std::function<Result<void>(const fs::path&)>& fill) {
  fs::path tmp = target;
  tmp.replace_extension(kTempExtension);
  std::error_code ec;
  fs::remove(tmp, ec);
  auto fail = [&](Error e) -> Result<void> {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return std::unexpected(std::move(e));
  };
  if (auto r = fill(tmp); !r) return fail(r.error());
  if (auto r = flush_file(tmp); !r) return fail(r.error());
  fs::rename(tmp, target, ec);
  if (ec) return fail(file_error(ec));
  // The copy is in place; only the rename's outlasting a power cut depends on this flush, so its
  // failure does not undo a good copy.
  (void)flush_folder(folder_of(target));
  return {};
}

// The "backup" folder that holds an automatic copy is the program's own, made when it is missing;
// the store folder above it always exists and is never made here.
Result<void> make_backup_folder(const fs::path& auto_path) {
  std::error_code ec;
  fs::create_directory(folder_of(auto_path), ec);
  if (ec) return std::unexpected(file_error(ec));
  return {};
}

std::string query_stamp(Connection& conn) {
  auto v = conn.query_value<std::string>("SELECT strftime('%Y-%m-%d_%H%M', 'now', 'localtime')");
  return v ? *v : "unknown";
}

}  // namespace

void write(json::Writer& w, const BackupEntry& e) {
  w.begin_object();
  w.key("path").value(e.path);
  w.key("madeAt").value(e.made_at);
  w.key("bytes").value(e.bytes);
  w.key("auto").value(e.is_auto);
  w.end_object();
}

void write(json::Writer& w, const BackupCheck& c) {
  auto opt = [&](const std::optional<std::int64_t>& v) {
    if (v) {
      w.value(*v);
    } else {
      w.null();
    }
  };
  w.begin_object();
  w.key("kind").value(c.kind);
  w.key("version");
  opt(c.version);
  w.key("staff");
  opt(c.staff);
  w.key("shifts");
  opt(c.shifts);
  w.end_object();
}

std::string backup_stamp_now() {
  auto conn = Connection::open_memory();
  if (!conn) return "unknown";
  return query_stamp(*conn);
}

std::string backup_stamp(Connection& conn) { return query_stamp(conn); }

std::string daily_label(const std::string& stamp) { return stamp.substr(0, stamp.find('_')) + "_0000"; }

fs::path auto_backup_path(const fs::path& store_folder, const std::string& label) {
  return store_folder / "backup" / (std::string(kPrefix) + label + "." + std::string(kSuffix));
}

fs::path wal_path(const fs::path& db_file) { return fs::path(db_file.string() + "-wal"); }
fs::path shm_path(const fs::path& db_file) { return fs::path(db_file.string() + "-shm"); }

Result<void> make_backup_file(Connection& conn, const fs::path& target) {
  // The system would read such a name only up to the NUL, and the copy would delete and replace
  // whatever file that shorter name points at.
  if (target.native().find('\0') != fs::path::string_type::npos) {
    return std::unexpected(Error::database("unable to open database file"));
  }
  return write_through_temporary(target, [&](const fs::path& tmp) -> Result<void> {
    // The path is bound, so no character in it can change the statement; the connection was not
    // opened for URIs, so it is never read as one either.
    if (auto r = conn.execute("VACUUM INTO ?1", tmp.string()); !r) return std::unexpected(r.error());
    return {};
  });
}

Result<void> make_auto_backup_file(Connection& conn, const fs::path& path) {
  if (auto r = make_backup_folder(path); !r) return r;
  return make_backup_file(conn, path);
}

Result<void> copy_auto_backup_file(const fs::path& source, const fs::path& path) {
  if (auto r = make_backup_folder(path); !r) return r;
  return write_through_temporary(path, [&](const fs::path& tmp) -> Result<void> {
    std::error_code ec;
    fs::copy_file(source, tmp, ec);
    if (ec) return std::unexpected(file_error(ec));
    return {};
  });
}

void remove_unfinished_copies(const fs::path& store_folder) {
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  if (ec) return;
  std::vector<fs::path> unfinished;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    std::string_view copy = name;
    if (copy.ends_with(kJournalEnding)) copy.remove_suffix(kJournalEnding.size());
    if (copy.starts_with(kPrefix) && copy.ends_with(kTempExtension)) unfinished.push_back(it->path());
  }
  for (const fs::path& p : unfinished) {
    std::error_code ignored;
    fs::remove(p, ignored);
  }
}

void prune_auto_backups(const fs::path& store_folder, std::size_t keep) {
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  if (ec) return;
  std::vector<fs::path> before_restore, before_update, plain;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!is_auto_backup_name(name)) continue;
    bool restore = contains(name, "-before-restore");
    bool update = contains(name, "-before-update");
    if (restore) before_restore.push_back(it->path());
    if (update) before_update.push_back(it->path());
    if (!restore && !update) plain.push_back(it->path());
  }
  auto trim = [](std::vector<fs::path>& group, std::size_t limit) {
    // Labels start with their stamp, so ascending paths are oldest first.
    std::sort(group.begin(), group.end());
    for (std::size_t i = 0; i + limit < group.size(); ++i) {
      std::error_code ignored;
      fs::remove(group[i], ignored);
    }
  };
  trim(plain, keep);
  trim(before_restore, kKeepBeforeRestore);
  trim(before_update, kKeepBeforeUpdate);
}

std::optional<BackupEntry> parse_auto_backup_entry(const fs::directory_entry& entry) {
  std::string name = entry.path().filename().string();
  if (name.empty() || !is_auto_backup_name(name)) return std::nullopt;
  std::string_view made = name;
  while (made.starts_with(kPrefix)) made.remove_prefix(kPrefix.size());
  while (made.ends_with(kSuffix)) made.remove_suffix(kSuffix.size());
  while (made.ends_with('.')) made.remove_suffix(1);
  std::error_code ec;
  std::uintmax_t size = entry.file_size(ec);
  BackupEntry e;
  e.path = entry.path().string();
  e.made_at = std::string(made);
  e.bytes = ec ? 0 : static_cast<std::uint64_t>(size);
  e.is_auto = true;
  return e;
}

std::vector<BackupEntry> list_auto_backups(const fs::path& store_folder) {
  std::vector<BackupEntry> out;
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  if (ec) return out;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    if (auto e = parse_auto_backup_entry(*it)) out.push_back(std::move(*e));
  }
  // Byte order of UTF-8, greatest first; equal labels keep the listing's order.
  std::stable_sort(out.begin(), out.end(),
                   [](const BackupEntry& a, const BackupEntry& b) { return a.made_at > b.made_at; });
  return out;
}

BackupCheck check_backup(const fs::path& path, const CompanyBackupCounts& company) {
  const BackupCheck not_ours{"not_ours", std::nullopt, std::nullopt, std::nullopt};
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return not_ours;
  if (std::uintmax_t size = fs::file_size(path, ec); ec || size > kMaxBackupBytes) return not_ours;
  auto conn = Connection::open(path, OpenMode::read_only);
  if (!conn) return not_ours;
  auto version = conn->query_value<std::optional<std::int64_t>>("SELECT MAX(version) FROM schema_version");
  if (!version || !*version) return not_ours;
  if (!conn->query_value<std::int64_t>("SELECT COUNT(*) FROM store")) return not_ours;
  std::int64_t v = **version;
  if (v > kSchemaVersion) return {"too_new", v, std::nullopt, std::nullopt};
  if (!serves_as_store(*conn)) return not_ours;
  if (v == kSchemaVersion && company) {
    auto has_company = conn->query_value<std::int64_t>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
    if (has_company && *has_company) {
      auto counts = company(*conn);
      if (!counts) return not_ours;
      return {"ok", v, counts->first, counts->second};
    }
  }
  auto count = [&](const char* sql) -> std::optional<std::int64_t> {
    auto n = conn->query_value<std::int64_t>(sql);
    return n ? std::optional(*n) : std::nullopt;
  };
  return {"ok", v, count("SELECT COUNT(*) FROM staff"), count("SELECT COUNT(*) FROM shift_assignment")};
}

}  // namespace harvo::db
