#include "error_text.hpp"

#include <cerrno>
#include <charconv>

#include "text/utf8.hpp"

namespace harvo {
namespace {

constexpr std::string_view kNoRow = "見つかりませんでした。一覧から選び直してください。";
constexpr std::string_view kNotFound = "ファイルが見つかりませんでした。場所を確かめてください。";
constexpr std::string_view kCannotWrite = "その場所には書き込めません。別の場所を選んでください。";
constexpr std::string_view kUnusable = "その場所は、いま使えません。別の場所を選んでください。";
constexpr std::string_view kInUse =
    "そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。";
constexpr std::string_view kDiskFull =
    "パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。";
constexpr std::string_view kMissingPartner =
    "指定された相手が見つかりませんでした。画面を開き直してから、もう一度お試しください。";
constexpr std::string_view kDuplicate = "同じものがすでに登録されています。";
constexpr std::string_view kBusy = "いま別の処理をしています。少し待ってから、もう一度お試しください。";
constexpr std::string_view kForeignFile = "そのファイルは、このソフトのデータではないようです。";
// The store's own place cannot be reached now: waiting or another try mends nothing until it is
// connected again, and a file the program had open there stays cut off until it starts again.
constexpr std::string_view kStorePlaceUnreachable =
    "店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
    "その場所をつないでから、このソフトを閉じて、もう一度開いてください。";

// The store's place refused a write, by why: each with the one thing that ends it, as the start's
// screen says of a store it could read but not write.
constexpr std::string_view kStorePlaceReadOnly =
    "店のデータを置いている場所が書き込めない場所のため、書き込めませんでした。書き込めるディスクやフォルダーに"
    "してから、このソフトを閉じて、もう一度開いてください。";
constexpr std::string_view kStorePlaceDenied =
    "店のデータを置いている場所に書き込む許可がないため、書き込めませんでした。店のデータとそのフォルダーを"
    "読み書きできるようにしてから、このソフトを閉じて、もう一度開いてください。";
constexpr std::string_view kStorePlaceOpensToOthers =
    "店のデータを置いている場所では、新しく作るファイルが、いまの店のデータより多くの人に読めるファイルになって"
    "しまうため、書き込みませんでした。その場所（共有フォルダーなど）の設定で、新しいファイルをほかの人が読めない"
    "ようにしてから（わからなければ、パソコンを管理している人に頼んでください）、もう一度お試しください。";
// A place the user chose cannot be reached now: the save needs it connected, not another place.
constexpr std::string_view kChosenPlaceUnreachable =
    "選んだ場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
    "その場所をつないでから、もう一度お試しください。";

// A change to a store shown as it lies, by why it cannot be written: each with the one thing that
// ends it, as the start's screen says.
constexpr std::string_view kReadOnlyStoreRights =
    "店のデータを書きかえる許可がないため、変更は保存できません。店のデータとそのフォルダーを読み書きできるように"
    "してから、このソフトを閉じて、もう一度開いてください。";
constexpr std::string_view kReadOnlyStorePlace =
    "店のデータを置いている場所が書き込めない場所のため、変更は保存できません。書き込めるディスクやフォルダーに"
    "してから、このソフトを閉じて、もう一度開いてください。";
constexpr std::string_view kReadOnlyStoreFull =
    "店のデータを置いている場所に空きが足りないため、変更は保存できません。空きを作ってから、このソフトを閉じて、"
    "もう一度開いてください。";
constexpr std::string_view kReadOnlyStoreDisk =
    "店のデータを置いている場所に書き込めないため、変更は保存できません。パソコンを再起動してから、このソフトを"
    "もう一度開いてください。";
// The store could be read, but not copied into the temporary folder it is read from: the screen is
// empty, and nothing can be saved.
constexpr std::string_view kReadOnlyTemporaryFull =
    "パソコンの一時フォルダーに空きが足りないため、店のデータを読み込めません。変更も保存できません。いらない"
    "ファイルを消すなどして空きを作ってから、もう一度開いてください。";
// Nor where the temporary folder cannot take that copy for any other reason: not there, no folder,
// not to be written by this user, or on a disk that fails.
constexpr std::string_view kReadOnlyTemporaryUnusable =
    "パソコンの一時フォルダーを使えないため、店のデータを読み込めません。変更も保存できません。一時フォルダーが"
    "あって書き込めるようにしてから（わからないときは、パソコンの管理者にご相談ください）、このソフトを閉じて、"
    "もう一度開いてください。";
constexpr std::string_view kReadOnlyStore =
    "店のデータに書き込めないため、変更は保存できません。データの置き場を書き込めるようにしてから、このソフトを"
    "閉じて、もう一度開いてください。";

// A change to a store whose file was replaced or moved elsewhere while the program had it open.
constexpr std::string_view kStoreReplacedElsewhere =
    "店のデータのファイルが、このソフトの外で入れかえられたか移されたため、変更は保存していません。"
    "画面に出ているのは入れかわる前のデータです。このソフトを閉じて、もう一度開いてください。";

// The data folder that start-up could not make: its place is not there now (nothing may be made in
// its stead, and what lies there comes back with it), or why it cannot be made there.
constexpr std::string_view kDataFolderUnreachable =
    "データを置いているフォルダーの場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
    "その場所をつないでから、このソフトをもう一度開いてください。";
constexpr std::string_view kDataFolderUnwritable =
    "その場所には書き込めません。書き込めるようにしてから（わからないときは、パソコンの管理者にご相談ください）、"
    "このソフトをもう一度開いてください。";
constexpr std::string_view kDataFolderFull =
    "ディスクの空き容量が足りません。いらないファイルを消してから、このソフトをもう一度開いてください。";
constexpr std::string_view kDataFolderOther =
    "パソコンを再起動してから、このソフトをもう一度開いてください。直らないときは、窓口へご連絡ください。";

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Lower case for keyword matching. The keywords are ASCII, so only the mappings that can produce
// ASCII letters matter: A-Z, KELVIN SIGN and LATIN CAPITAL I WITH DOT ABOVE.
std::string to_lower(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t start = i;
    char32_t cp = text::next_code_point(s, i);
    if (cp >= 'A' && cp <= 'Z') {
      out.push_back(static_cast<char>(cp - 'A' + 'a'));
    } else if (cp == 0x212A) {
      out.push_back('k');
    } else if (cp == 0x0130) {
      out += "i\xCC\x87";
    } else {
      out.append(s.substr(start, i - start));
    }
  }
  return out;
}

bool has_kana_or_kanji(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp = text::next_code_point(s, i);
    if ((cp >= 0x3040 && cp <= 0x30FF) || (cp >= 0x4E00 && cp <= 0x9FFF)) return true;
  }
  return false;
}

std::string_view keyword_sentence(std::string_view lower) {
  if (contains(lower, "foreign key")) return kMissingPartner;
  if (contains(lower, "unique") || contains(lower, "constraint")) return kDuplicate;
  if ((contains(lower, "disk") && contains(lower, "full")) || contains(lower, "no space")) return kDiskFull;
  if (contains(lower, "permission") || contains(lower, "denied") || contains(lower, "read-only")) {
    return kCannotWrite;
  }
  if (contains(lower, "locked") || contains(lower, "busy")) return kBusy;
  if (contains(lower, "malformed") || contains(lower, "not a database") || contains(lower, "corrupt")) {
    return kForeignFile;
  }
  if (contains(lower, "no such file") || contains(lower, "not found")) return kNotFound;
  return kFallback;
}

std::optional<std::string_view> system_code_sentence(std::int32_t code) {
  switch (code) {
    case 2: case 3: return kNotFound;
    case 5: case 19: return kCannotWrite;
    case 32: case 33: return kInUse;
    case 39: case 112: return kDiskFull;
    default: return std::nullopt;
  }
}

// SQLite's primary result codes, which its interface keeps stable: a database failure that
// carries one is told by it, as the import of a chosen store tells its failures, not by the words
// of its message.
// `unwritable` is what the user reads of a place that refuses the write: the store's own, or one
// the user chose.
std::optional<std::string_view> database_code_sentence(int code, std::string_view unwritable) {
  switch (code) {
    case 5: case 6: return kBusy;           // SQLITE_BUSY, SQLITE_LOCKED
    case 3: case 8: case 14: return unwritable;  // SQLITE_PERM, SQLITE_READONLY, SQLITE_CANTOPEN
    case 11: case 26: return kForeignFile;  // SQLITE_CORRUPT, SQLITE_NOTADB
    case 13: return kDiskFull;              // SQLITE_FULL
    default: return std::nullopt;
  }
}

// SQLite reports a read that the disk failed inside a statement as a damaged file (SQLITE_CORRUPT,
// or SQLITE_NOTADB for the first page); the system's number it carries then tells the two apart.
// Such a read is one of the program's own store: the import of a chosen file tells its own.
bool store_read_failed(const Error& error) {
  return error.kind == Error::Kind::database && error.sys_errno != 0 && (error.db_code == 11 || error.db_code == 26);
}

std::optional<std::string_view> io_code_sentence(int code) {
  switch (code) {
    case 2: case 3: case 15: case 53: case 67: return kNotFound;
    case 5: case 19: case 10013: return kCannotWrite;
    case 21: return kUnusable;
    case 32: case 33: return kInUse;
    case 39: case 112: case 1295: case 10069: return kDiskFull;
    case 336: return kSaveThere;
    default: return std::nullopt;
  }
}

// A file the place would not let us write: no right, a disk that takes no writes, or a new file
// that others could read.
bool place_refused_file(const Error& error) {
  return error.kind == Error::Kind::file &&
         (error.io == Error::Io::permission_denied || error.io == Error::Io::read_only ||
          error.io == Error::Io::opens_to_others);
}

// The kind of the failure that user_error_text tells of `error`, decided from the same value: a
// store that another program holds by SQLite's code, a failing place where its sentence is chosen.
FailureKind failure_kind(const Error& error) {
  if (unreachable_place(error.sys_errno)) return FailureKind::place;
  switch (error.kind) {
    case Error::Kind::database:
      // SQLITE_BUSY, SQLITE_LOCKED, and SQLITE_PROTOCOL: the log's index kept locked by another.
      if (error.db_code == 5 || error.db_code == 6 || error.db_code == 15) return FailureKind::busy;
      // A read its disk failed; SQLITE_PERM, SQLITE_READONLY, SQLITE_FULL, SQLITE_CANTOPEN.
      if (store_read_failed(error) || error.db_code == 3 || error.db_code == 8 || error.db_code == 13 ||
          error.db_code == 14) {
        return FailureKind::place;
      }
      return FailureKind::failed;
    case Error::Kind::file: return place_refused_file(error) ? FailureKind::place : FailureKind::failed;
    case Error::Kind::store_read_only: return FailureKind::place;
    case Error::Kind::no_rows:
    case Error::Kind::constraint:
    case Error::Kind::message: return FailureKind::refused;
    case Error::Kind::csv:
    case Error::Kind::text_decoding:
    case Error::Kind::json:
    case Error::Kind::number: return FailureKind::failed;
  }
  return FailureKind::failed;
}

}  // namespace

std::string_view failure_code(FailureKind kind) {
  switch (kind) {
    case FailureKind::refused: return "refused";
    case FailureKind::busy: return "busy";
    case FailureKind::place: return "place";
    case FailureKind::failed: return "failed";
  }
  return "failed";
}

std::string leading_digits(std::string_view text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= '0' && text[n] <= '9') ++n;
  return std::string(text.substr(0, n));
}

std::optional<std::int32_t> os_error_code(std::string_view text) {
  constexpr std::string_view kMarker = "os error ";
  auto at = text.rfind(kMarker);
  if (at == std::string_view::npos) return std::nullopt;
  std::string digits = leading_digits(text.substr(at + kMarker.size()));
  if (digits.empty()) return std::nullopt;
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

std::string user_error_text(std::string_view message) {
  std::string lower = to_lower(message);
  if (contains(lower, "unable to open") || contains(lower, "is a directory") || contains(lower, "os error 21")) {
    return std::string(kSaveThere);
  }
  if (contains(lower, "query returned no rows")) return std::string(kNoRow);
  if (has_kana_or_kanji(message)) {
    if (auto code = os_error_code(message)) {
      if (auto sentence = system_code_sentence(*code)) return std::string(*sentence);
    }
    bool system_like = contains(message, "/") || contains(message, "\\") || contains(lower, "os error") ||
                       contains(lower, "error code") || contains(message, "エラー コード");
    if (!system_like) return std::string(message);
  }
  return std::string(keyword_sentence(lower));
}

namespace {

std::string_view store_place_refusal(const Error& error) {
  if (error.kind == Error::Kind::file && error.io == Error::Io::opens_to_others) return kStorePlaceOpensToOthers;
  switch (error.sys_errno) {
    case EROFS: return kStorePlaceReadOnly;
    case EACCES:
    case EPERM: return kStorePlaceDenied;
    default: return kStorePlaceUnwritable;
  }
}

std::string error_sentence(const Error& error) {
  if (error.kind == Error::Kind::store_read_only) return error.message;
  if (unreachable_place(error.sys_errno)) return std::string(kStorePlaceUnreachable);
  if (store_read_failed(error)) return std::string(kStorePlaceUnreadable);
  if (error.kind == Error::Kind::database) {
    if (auto sentence = database_code_sentence(error.db_code, store_place_refusal(error))) return std::string(*sentence);
  }
  if (place_refused_file(error)) return std::string(store_place_refusal(error));
  return user_error_text(error.message);
}

}  // namespace

UserError user_error_text(const Error& error) { return {error_sentence(error), failure_kind(error)}; }

std::string store_place_refusal_text(const Error& error) { return std::string(store_place_refusal(error)); }

Error store_read_only_error(std::string_view cause) {
  std::string_view sentence = kReadOnlyStore;
  if (cause == "rights") sentence = kReadOnlyStoreRights;
  if (cause == "not_writable") sentence = kReadOnlyStorePlace;
  if (cause == "full") sentence = kReadOnlyStoreFull;
  if (cause == "disk") sentence = kReadOnlyStoreDisk;
  if (cause == "temporary_full") sentence = kReadOnlyTemporaryFull;
  if (cause == "temporary_unusable") sentence = kReadOnlyTemporaryUnusable;
  return Error{Error::Kind::store_read_only, std::string(sentence)};
}

Error store_replaced_error() { return Error{Error::Kind::store_read_only, std::string(kStoreReplacedElsewhere)}; }

std::string data_folder_error_text(const std::filesystem::path& folder, const Error& error,
                                   const std::function<std::optional<std::filesystem::path>()>& file_on_the_way) {
  // Making a folder answers a name on its way that leads nowhere (a link to a place that is
  // missing) as a name already taken, since only a folder can be made there.
  if (error.sys_errno == EEXIST || unreachable_place(error.sys_errno)) return std::string(kDataFolderUnreachable);
  const std::string made = "データを置くフォルダー（" + text::valid_utf8(folder.string()) + "）を作れません。";
  if (error.sys_errno == ENOTDIR) {
    if (const std::optional<std::filesystem::path> file = file_on_the_way()) {
      return made + "途中の「" + text::valid_utf8(file->string()) +
             "」が、フォルダーではなくファイルです。そのファイルの名前を変えるか別の場所に移してから、"
             "このソフトをもう一度開いてください。";
    }
  }
  // The system's answer as its kind sorts it (Error::from_errno).
  switch (error.io) {
    case Error::Io::permission_denied:
    case Error::Io::read_only: return made + std::string(kDataFolderUnwritable);
    case Error::Io::storage_full: return made + std::string(kDataFolderFull);
    default: break;
  }
  return made + std::string(kDataFolderOther);
}

std::string io_error_text(const Error& error) {
  if (store_read_failed(error)) return std::string(kStorePlaceUnreadable);
  if (error.kind == Error::Kind::database) {
    // SQLite answers "unable to open" for a folder it cannot make a file in: the place refuses.
    const std::string_view unwritable = error.db_code == 14 ? kSaveThere : kCannotWrite;
    if (auto sentence = database_code_sentence(error.db_code, unwritable)) return std::string(*sentence);
  }
  if (error.os_code) {
    if (auto sentence = io_code_sentence(*error.os_code)) return std::string(*sentence);
  } else {
    switch (error.io) {
      case Error::Io::not_found: return std::string(kNotFound);
      case Error::Io::permission_denied:
      case Error::Io::read_only: return std::string(kCannotWrite);
      case Error::Io::is_a_directory:
      case Error::Io::refused_target: return std::string(kSaveThere);
      case Error::Io::opens_to_others: return std::string(kOpensToOthers);
      case Error::Io::storage_full: return std::string(kDiskFull);
      case Error::Io::open_in_this_process:
      case Error::Io::other: break;
    }
  }
  return user_error_text(error.message);
}

std::string save_error_text(const Error& error) {
  // The place is there, and takes the file once it is connected again.
  if (unreachable_place(error.sys_errno)) return std::string(kChosenPlaceUnreachable);
  std::string text = io_error_text(error);
  if (text != kFallback) return text;
  // A system call's failure, or SQLite's input/output error (SQLITE_IOERR) on the file it wrote,
  // with the system's number beside it.
  const bool the_place_answered = error.kind == Error::Kind::file ||
                                  (error.kind == Error::Kind::database && error.db_code == 10 && error.sys_errno != 0);
  return the_place_answered ? std::string(kSaveThere) : text;
}

bool asks_for_another_place(const Error& error) {
  const std::string text = io_error_text(error);
  return text == kSaveThere || text == kCannotWrite || text == kUnusable || text == kOpensToOthers;
}

}  // namespace harvo
