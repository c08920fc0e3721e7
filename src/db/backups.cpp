#include "db/backups.hpp"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

#include "db/copy_number.hpp"
#include "db/copy_pages.hpp"
#include "db/file_flush.hpp"
#include "db/migrations.hpp"
#include "db/replacement_store.hpp"
#include "db/step_hook.hpp"
#include "db/store_shape.hpp"
#include "files/pending_file.hpp"
#include "files/scratch_folder.hpp"
#include "files/target.hpp"
#include "json/parse.hpp"

namespace harvo::db {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kPrefix = "auto-";
constexpr std::string_view kSuffix = "hrvbk";
constexpr std::size_t kKeepBeforeRestore = 5;
constexpr std::size_t kKeepBeforeUpdate = 3;
const BackupCheck kNotOurs{"not_ours", std::nullopt, std::nullopt, std::nullopt};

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

// The label of an automatic copy's file name: without every leading "auto-", every trailing
// "hrvbk" and then every trailing point.
std::string_view label_of(std::string_view name) {
  while (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  while (name.ends_with(kSuffix)) name.remove_suffix(kSuffix.size());
  while (name.ends_with('.')) name.remove_suffix(1);
  return name;
}

// The stamp ("YYYY-MM-DD_HHMM") a label or a stamp begins with, or nothing when it begins otherwise
// ("unknown", a label of another shape). Stamps of this one shape order as text as they do in time.
std::optional<std::string_view> stamp_of(std::string_view label) {
  constexpr std::string_view kShape = "0000-00-00_0000";
  if (label.size() < kShape.size()) return std::nullopt;
  for (std::size_t i = 0; i < kShape.size(); ++i) {
    const bool fits = kShape[i] == '0' ? label[i] >= '0' && label[i] <= '9' : label[i] == kShape[i];
    if (!fits) return std::nullopt;
  }
  return label.substr(0, kShape.size());
}

// Whether a copy's label carries a stamp later than `now`; a stamp that cannot be read, on either
// side, is never later.
bool stamped_after(std::string_view label, std::string_view now) {
  const auto stamp = stamp_of(label);
  const auto current = stamp_of(now);
  return stamp && current && *stamp > *current;
}

// Where an automatic copy stands among the others, oldest first: labels start with their stamp,
// and copies of one minute that share a label are told apart by their number (copy_number.hpp),
// read as a number ("-10" after "-9"); the label itself then decides between spellings of one
// number.
std::tuple<std::string_view, int, std::string_view> copy_order(std::string_view label) {
  const NameNumber n = name_number(label);
  return {n.base, n.number, label};
}

// Earlier releases wrote an automatic copy under its own name with this extension.
constexpr std::string_view kEarlierTempExtension = "hrvbk.tmp";
// The mode SQLite gives a database file it makes.
constexpr mode_t kCopyMode = 0644;

// What a kill during a copy leaves in a folder of the program's: the copy's new file and the
// files SQLite keeps beside it, and, in a "backup" folder, an earlier release's temporary copy;
// answered as the name of the file they belong with. SQLite names its files after the database
// alone and never opens one of them as a database, so a name takes at most one ending; one with
// two was made by someone else and stays.
std::optional<std::string> unfinished_copy(std::string_view name, bool backup_folder) {
  for (std::string_view ending : kEngineEndings) {
    if (name.ends_with(ending)) {
      name.remove_suffix(ending.size());
      break;
    }
  }
  const bool earlier_copy = backup_folder && name.starts_with(kPrefix) && name.ends_with(kEarlierTempExtension);
  if (files::is_pending_file_name(name) || earlier_copy) return std::string(name);
  return std::nullopt;
}

// The "backup" folder that holds an automatic copy is the program's own, made when it is missing;
// the store folder above it always exists and is never made here. Its entry there is flushed
// before a copy goes in, so that a power cut cannot take a folder with a flushed copy in it.
Result<void> make_backup_folder(const fs::path& auto_path) {
  const fs::path folder = folder_of(auto_path);
  std::error_code ec;
  fs::create_directory(folder, ec);
  // Something that is no folder holds its name: a place that takes no copy, not a wait that mends.
  if (ec == std::errc::file_exists) return std::unexpected(files::refused_target());
  if (ec) return std::unexpected(Error::from_error_code(ec));
  return flush_folder(folder_of(folder));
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


namespace {

// The open database's pages into `file`, which its writer flushes whole before it takes its name
// and removes should anything fail: the copy needs neither a journal nor a flush of its own on the
// way.
Result<void> copy_pages_into(Connection& conn, const files::PendingFile& file) {
  auto copy = Connection::open(file.path(), OpenMode::read_write);
  if (!copy) return std::unexpected(copy.error());
  if (auto r = copy->exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF"); !r) return r;
  if (auto r = copy_pages(conn, "main", *copy); !r) return r;
  return copy->exec("PRAGMA journal_mode = DELETE");
}

Result<files::PendingFile> prepare_copy(Connection& conn, const files::Target& target, CopyForm form) {
  return files::prepare_chosen_file(target, kCopyMode, [&](files::PendingFile& file) -> Result<void> {
    auto copied = form == CopyForm::compact ? conn.vacuum_into(file.path().string()) : copy_pages_into(conn, file);
    if (!copied) return std::unexpected(copied.error());
    // The engine opens the new file anew, through the scratch folder as it was opened; an empty one
    // would mean that it wrote another file, which must never be taken for the copy.
    auto written = file.size();
    if (!written) return std::unexpected(written.error());
    if (*written == 0) return std::unexpected(files::refused_target());
    return {};
  });
}

// The target of an automatic copy, in the "backup" folder, made first when it is missing.
Result<std::unique_ptr<files::Target>> auto_backup_target(const fs::path& path) {
  if (auto r = make_backup_folder(path); !r) return std::unexpected(r.error());
  auto target = files::open_target(path);
  if (!target) return std::unexpected(target.error());
  return std::make_unique<files::Target>(std::move(*target));
}

}  // namespace

Result<void> make_backup_file(Connection& conn, const files::Target& target) {
  auto file = prepare_copy(conn, target, CopyForm::compact);
  if (!file) return std::unexpected(file.error());
  return file->put_in_place();
}

Result<void> make_auto_backup_file(Connection& conn, const fs::path& path) {
  auto copy = prepare_auto_backup_file(conn, path, CopyForm::compact);
  if (!copy) return std::unexpected(copy.error());
  return copy->put_in_place();
}

Result<PendingCopy> prepare_auto_backup_file(Connection& conn, const fs::path& path, CopyForm form) {
  // Holding nothing of the shop's, its copy would only push the shop's own copies out of their keep.
  if (is_untouched_replacement(conn)) return PendingCopy();
  auto target = auto_backup_target(path);
  if (!target) return std::unexpected(target.error());
  auto file = prepare_copy(conn, **target, form);
  if (!file) return std::unexpected(file.error());
  return PendingCopy(std::move(*target), std::move(*file));
}

Result<void> copy_auto_backup_file(const fs::path& source, const fs::path& path) {
  auto copy = prepare_auto_backup_bytes(source, path);
  if (!copy) return std::unexpected(copy.error());
  return copy->put_in_place();
}

Result<PendingCopy> prepare_auto_backup_bytes(const fs::path& source, const fs::path& path) {
  auto target = auto_backup_target(path);
  if (!target) return std::unexpected(target.error());
  auto bytes = files::ReadFile::open(source);
  if (!bytes) return std::unexpected(bytes.error());
  auto file = files::PendingFile::create(**target, kCopyMode);
  if (!file) return std::unexpected(file.error());
  if (auto r = file->copy_from(*bytes, std::numeric_limits<std::uint64_t>::max()); !r) {
    return std::unexpected(r.error());
  }
  if (auto r = file->flush(); !r) return std::unexpected(r.error());
  return PendingCopy(std::move(*target), std::move(*file));
}

void remove_unfinished_copies(const fs::path& store_folder, const files::OpenFiles& open_here) {
  for (const bool backup_folder : {true, false}) {
    const fs::path folder = backup_folder ? store_folder / "backup" : store_folder;
    auto opened = files::Folder::open(folder);
    if (!opened) continue;
    std::map<std::string, std::vector<std::string>> unfinished;
    std::error_code ec;
    for (fs::directory_iterator it(opened->path(), ec), end; !ec && it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (auto of = unfinished_copy(name, backup_folder)) unfinished[*of].push_back(std::move(name));
    }
    for (const auto& [of, names] : unfinished) files::remove_left_behind(*opened, of, names, open_here);
    files::ScratchFolder::remove_left_in(folder);
  }
}

void prune_auto_backups(const fs::path& store_folder, std::size_t keep, const fs::path& just_made,
                        std::string_view now) {
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  if (ec) return;
  std::vector<fs::path> before_restore, before_update, plain;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    std::string name = it->path().filename().string();
    if (!is_auto_backup_name(name)) continue;
    // A copy from the clock's future would stand as the newest of its group until the clock
    // passes it, pushing out, one prune after another, every copy made now.
    if (stamped_after(label_of(name), now)) continue;
    bool restore = contains(name, "-before-restore");
    bool update = contains(name, "-before-update");
    if (restore) before_restore.push_back(it->path());
    if (update) before_update.push_back(it->path());
    if (!restore && !update) plain.push_back(it->path());
  }
  auto trim = [&](std::vector<fs::path>& group, std::size_t limit) {
    std::sort(group.begin(), group.end(), [](const fs::path& a, const fs::path& b) {
      return copy_order(label_of(a.filename().string())) < copy_order(label_of(b.filename().string()));
    });
    std::size_t excess = group.size() > limit ? group.size() - limit : 0;
    for (const fs::path& copy : group) {
      if (excess == 0) break;
      if (copy.filename() == just_made.filename()) continue;
      std::error_code ignored;
      fs::remove(copy, ignored);
      --excess;
    }
  };
  trim(plain, keep);
  trim(before_restore, kKeepBeforeRestore);
  trim(before_update, kKeepBeforeUpdate);
}

std::optional<BackupEntry> parse_auto_backup_entry(const fs::directory_entry& entry) {
  std::string name = entry.path().filename().string();
  if (name.empty() || !is_auto_backup_name(name)) return std::nullopt;
  const std::string_view made = label_of(name);
  std::error_code ec;
  std::uintmax_t size = entry.file_size(ec);
  BackupEntry e;
  e.path = entry.path().string();
  e.made_at = std::string(made);
  e.bytes = ec ? 0 : static_cast<std::uint64_t>(size);
  e.is_auto = true;
  return e;
}

Result<std::vector<BackupEntry>> list_auto_backups(const fs::path& store_folder) {
  std::vector<BackupEntry> out;
  std::error_code ec;
  fs::directory_iterator it(store_folder / "backup", ec);
  // Only the first automatic copy makes the folder.
  if (ec == std::errc::no_such_file_or_directory) return out;
  if (ec) return std::unexpected(Error::from_error_code(ec));
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return std::unexpected(Error::from_error_code(ec));
    if (auto e = parse_auto_backup_entry(*it)) out.push_back(std::move(*e));
  }
  if (ec) return std::unexpected(Error::from_error_code(ec));
  // Newest first (copy_order: by label, and a minute's numbered copies by their number); equal
  // labels keep the listing's order.
  std::stable_sort(out.begin(), out.end(), [](const BackupEntry& a, const BackupEntry& b) {
    return copy_order(a.made_at) > copy_order(b.made_at);
  });
  return out;
}

namespace {

// The counts of a store of `version`: of a company document's people and duties when it holds one.
// A read that its disk failed on the way is told as that disk, never as a document that cannot be
// used nor as a count that is not known.
Imported<BackupCheck> counted(Connection& store, std::int64_t version, const CompanyBackupCounts& company,
                              const json::Bound& bound, const FailedRead& failed_read) {
  if (version == kSchemaVersion && company) {
    auto has_company = store.query_value<std::int64_t>("SELECT EXISTS(SELECT 1 FROM company_state WHERE id=1)");
    if (!has_company) {
      if (auto failed = failed_read()) return std::unexpected(*failed);
    }
    if (has_company && *has_company) {
      StepHook<JudgeStep>::reached(JudgeStep::company_document);
      auto counts = company(store, bound);
      if (!counts) {
        if (auto failed = failed_read()) return std::unexpected(*failed);
        return kNotOurs;
      }
      return BackupCheck{"ok", version, counts->first, counts->second};
    }
  }
  // Counted as the file holds them: a table its version did not have yet counts as nothing.
  const StoreShape* shape = store_shape(version);
  bool failed = false;
  auto count = [&](const std::string& table) -> std::optional<std::int64_t> {
    if (!shape || !shape->tables.contains(table)) return std::nullopt;
    auto n = store.query_value<std::int64_t>("SELECT COUNT(*) FROM " + table);
    failed = failed || !n;
    return n ? std::optional(*n) : std::nullopt;
  };
  BackupCheck check{"ok", version, count("staff"), count("shift_assignment")};
  if (failed) {
    if (auto unread = failed_read()) return std::unexpected(*unread);
  }
  return check;
}

}  // namespace

Imported<BackupCheck> judge_store(Connection& store, std::int64_t version, const CompanyBackupCounts& company,
                                  const Deadline& deadline, const FailedRead& failed_read) {
  StepHook<JudgeStep>::reached(JudgeStep::counted);
  // The company document is read whole, as every company command reads it, and so is each store
  // in it: each text is held to what a document of its length can need and stops at the limit. A
  // text that holds more is no document of ours; an answer found only past the limit is no answer.
  const json::Bound bound{[&deadline] { return deadline.passed(); }};
  Imported<BackupCheck> check = counted(store, version, company, bound, failed_read);
  if (deadline.passed()) return std::unexpected(Unimported{Unimported::Why::busy, 0, {}});
  return check;
}

BackupCheck refusal_of(const Unimported& why) {
  if (why.why == Unimported::Why::too_new) return {"too_new", why.version, std::nullopt, std::nullopt};
  return kNotOurs;
}

Imported<BackupCheck> check_backup(const fs::path& path, const fs::path& scratch_parent,
                                   const CompanyBackupCounts& company) {
  LockWaits waits;
  auto file = OutsideStore::open(path, scratch_parent, waits);
  if (!file) {
    // Only the file itself makes an answer: one that cannot be read now (held, slow, on a failing
    // disk, or not the user's to read) is refused as the restore refuses it.
    const Unimported::Why why = file.error().why;
    if (why == Unimported::Why::not_ours || why == Unimported::Why::too_new) return refusal_of(file.error());
    return std::unexpected(file.error());
  }
  // Judged in the file itself by its shape, SQLite's quick check and counts: the check writes
  // nothing but a private copy of a file with its log. The restore alone takes the rows, and its
  // rules may still refuse a file built to pass here.
  return judge_store(file->connection(), file->version(), company, file->deadline(),
                     [&] { return file->failed_read(); });
}

}  // namespace harvo::db
