#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "commands/read_only_refusals.hpp"
#include "error_text.hpp"

namespace harvo {
namespace {

const std::string kSaveThere = "その場所には保存できません。別の場所を選んでください。";
const std::string kNoRow = "見つかりませんでした。一覧から選び直してください。";
const std::string kNotFound = "ファイルが見つかりませんでした。場所を確かめてください。";
const std::string kCannotWrite = "その場所には書き込めません。別の場所を選んでください。";
const std::string kUnusable = "その場所は、いま使えません。別の場所を選んでください。";
const std::string kInUse = "そのファイルは、いま別のソフトで開かれています。閉じてから、もう一度お試しください。";
const std::string kDiskFull = "パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。";
const std::string kMissingPartner =
    "指定された相手が見つかりませんでした。画面を開き直してから、もう一度お試しください。";
const std::string kDuplicate = "同じものがすでに登録されています。";
const std::string kBusy = "いま別の処理をしています。少し待ってから、もう一度お試しください。";
const std::string kForeignFile = "そのファイルは、このソフトのデータではないようです。";
const std::string kFallback = "うまくいきませんでした。少し待ってから、もう一度お試しください。";

TEST(ErrorText, UserErrorTextByTheTable) {
  const std::string program = "この操作は複数店舗の管理画面から行ってください";
  const std::string system_jp = "指定されたファイルが見つかりません。";
  struct Case {
    std::string message;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"", kFallback},
      {"Query returned no rows", kNoRow},
      {"FOREIGN KEY constraint failed", kMissingPartner},
      {"UNIQUE constraint failed: roles.name", kDuplicate},
      {"database is locked", kBusy},
      {"database or disk is full", kDiskFull},
      {"file is not a database", kForeignFile},
      {"database disk image is malformed", kForeignFile},
      {"unable to open database file", kSaveThere},
      {"attempt to write a readonly database", kFallback},
      {"disk I/O error", kFallback},
      {"Read-only file system", kCannotWrite},
      {"No space left on device", kDiskFull},
      // Japanese system messages: the code decides; an unknown code goes on to the keywords.
      {system_jp + " (os error 2)", kNotFound},
      {system_jp + " (os error 1234)", kFallback},
      {"別のプロセスが使用中です。 (os error 32)", kInUse},
      {"アクセスが拒否されました。 (os error 5)", kCannotWrite},
      {"ディスクに十分な空き領域がありません。 (os error 112)", kDiskFull},
      // English system messages go straight to the keywords.
      {"No such file or directory (os error 2)", kNotFound},
      {"The system cannot find the path (os error 2)", kFallback},
      {"entity not found (os error 2)", kNotFound},
      {"Is a directory (os error 21)", kSaveThere},
      {"何か (os error 21) 起きました", kSaveThere},
      {"something os error 21", kSaveThere},
      // The program's own Japanese passes unchanged, unless it looks like a system text.
      {program, program},
      {"保存先: /tmp/x が見つかりません", kFallback},
      {"C:\\data が見つかりません", kFallback},
      {"書き込めません os error", kFallback},
      {"書き込めません Error Code 5", kFallback},
      {"書き込めません エラー コード 5", kFallback},
      {"書き込めません エラーコード 5", "書き込めません エラーコード 5"},
      {"見つかりません (permission denied)", "見つかりません (permission denied)"},
      // Punctuation and full-width forms alone are not Japanese.
      {"「」、。", kFallback},
      {"ＵＮＩＱＵＥ", kFallback},
      {"\xff\xfe locked", kBusy},
  };
  for (const Case& c : cases) EXPECT_EQ(user_error_text(c.message), c.expected) << c.message;
  // Every sentence maps to itself, so passing a user text through again changes nothing.
  for (const std::string& s : {kSaveThere, kNoRow, kNotFound, kCannotWrite, kUnusable, kInUse, kDiskFull,
                               kMissingPartner, kDuplicate, kBusy, kForeignFile, kFallback}) {
    EXPECT_EQ(user_error_text(s), s);
    EXPECT_EQ(user_error_text(user_error_text(s)), s);
  }
  EXPECT_EQ(user_error_text(Error::no_rows()), kNoRow);
  EXPECT_EQ(user_error_text(Error::constraint("最後のシフトは消せません。")), "最後のシフトは消せません。");
}

TEST(ErrorText, OsErrorCodeAndLeadingDigits) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  const Case cases[] = {
      {"a (os error 5) b (os error 32)", 32},
      {"x (os error 2)", 2},
      {"os error 12abc", 12},
      {"os error x12", std::nullopt},
      {"os error  12", std::nullopt},
      {"OS error 12", std::nullopt},
      {"os error 2147483647", 2147483647},
      {"os error 2147483648", std::nullopt},
      {"os error 99999999999999999999", std::nullopt},
      {"os error -5", std::nullopt},
      {"os error 5 then os error x", std::nullopt},
      {"os error 5 then os error", 5},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(os_error_code(c.text), c.expected) << c.text;
  EXPECT_EQ(leading_digits("0123abc"), "0123");
  EXPECT_EQ(leading_digits("a1"), "");
  EXPECT_EQ(leading_digits("١٢"), "");  // only ASCII digits
}

TEST(ErrorText, IoErrorTextByCodeThenKindThenMessage) {
  auto with_code = [](int code, std::string message = "x") {
    Error e{Error::Kind::file, std::move(message)};
    e.os_code = code;
    return e;
  };
  auto with_kind = [](Error::Io io, std::string message = "x") {
    Error e{Error::Kind::file, std::move(message)};
    e.io = io;
    return e;
  };
  struct Case {
    Error error;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {with_code(336), kSaveThere},
      {with_code(21), kUnusable},
      {with_code(1295), kDiskFull},
      {with_code(10069), kDiskFull},
      {with_code(10013), kCannotWrite},
      {with_code(67), kNotFound},
      {with_code(33), kInUse},
      // A code outside the table goes to the message, not to the kind.
      {with_code(9999, "database is locked"), kBusy},
      {with_code(9999), kFallback},
      {with_kind(Error::Io::not_found), kNotFound},
      {with_kind(Error::Io::read_only), kCannotWrite},
      {with_kind(Error::Io::permission_denied), kCannotWrite},
      {with_kind(Error::Io::is_a_directory), kSaveThere},
      {with_kind(Error::Io::refused_target), kSaveThere},
      {with_kind(Error::Io::storage_full), kDiskFull},
      {with_kind(Error::Io::other, "no such file"), kNotFound},
      {with_kind(Error::Io::other, "保存できませんでした"), "保存できませんでした"},
  };
  for (const Case& c : cases) EXPECT_EQ(io_error_text(c.error), c.expected) << c.error.message;
}

// A database failure is told by SQLite's code where it carries one, whatever its words; without a
// code, its words are read as before.
TEST(ErrorText, DatabaseFailuresByTheirCode) {
  struct Case {
    Error error;
    std::string_view expected;
  };
  const Case cases[] = {
      {Error::database("attempt to write a readonly database", 8), std::string_view(kStorePlaceUnwritable)},
      {Error::database("unable to open database file", 14), std::string_view(kStorePlaceUnwritable)},
      {Error::database("database is locked", 5), "いま別の処理をしています。少し待ってから、もう一度お試しください。"},
      {Error::database("database or disk is full", 13),
       "パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。"},
      {Error::database("file is not a database", 26), "そのファイルは、このソフトのデータではないようです。"},
      {Error::database("attempt to write a readonly database"), kFallback},
  };
  for (const Case& c : cases) EXPECT_EQ(user_error_text(c.error), c.expected) << c.error.message;
  // The same failures at a place the user chose (a copy the engine wrote there) ask for another.
  EXPECT_EQ(io_error_text(Error::database("attempt to write a readonly database", 8)), kCannotWrite);
  EXPECT_EQ(io_error_text(Error::database("unable to open database file", 14)), kSaveThere);
  EXPECT_EQ(io_error_text(Error::database("database or disk is full", 13)),
            "パソコンの空き容量が足りません。いらないファイルを消してから、もう一度お試しください。");
}

// The store's own place, which the user never chose, refuses a write for a cause the system tells:
// each is told in its own words with the one thing that ends it, never with a restart, which mends
// none of them; a restart only where no cause is known. A place the user chose that cannot be
// reached now is to be connected again, not swapped for another.
TEST(ErrorText, TheStoresPlaceRefusesInItsCausesWords) {
  const std::string read_only =
      "店のデータを置いている場所が書き込めない場所のため、書き込めませんでした。書き込めるディスクやフォルダーに"
      "してから、このソフトを閉じて、もう一度開いてください。";
  const std::string denied =
      "店のデータを置いている場所に書き込む許可がないため、書き込めませんでした。店のデータとそのフォルダーを"
      "読み書きできるようにしてから、このソフトを閉じて、もう一度開いてください。";
  const std::string opens_to_others =
      "店のデータを置いている場所では、新しく作るファイルが、いまの店のデータより多くの人に読めるファイルになって"
      "しまうため、書き込みませんでした。その場所（共有フォルダーなど）の設定で、新しいファイルをほかの人が読めない"
      "ようにしてから（わからなければ、パソコンを管理している人に頼んでください）、もう一度お試しください。";
  const std::string restart =
      "店のデータを置いている場所に書き込めません。パソコンを再起動してから、もう一度お試しください。"
      "直らないときは、窓口へご連絡ください。";
  const std::string unreachable =
      "店のデータを置いている場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
      "その場所をつないでから、このソフトを閉じて、もう一度開いてください。";
  const std::string chosen_unreachable =
      "選んだ場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
      "その場所をつないでから、もう一度お試しください。";
  auto database = [](std::string message, int code, int sys_errno) {
    Error e = Error::database(std::move(message), code);
    e.sys_errno = sys_errno;
    return e;
  };
  Error others_would_read;
  others_would_read.kind = Error::Kind::file;
  others_would_read.message = "the place would give others more rights on the new file than on the file it replaces";
  others_would_read.io = Error::Io::opens_to_others;
  struct Case {
    const char* what;
    Error error;
    std::string store_place;  // user_error_text, and what a restore says of the store's place
    std::string chosen_place;  // save_error_text
  };
  const Case cases[] = {
      {"a read-only disk", Error::from_errno(EROFS), read_only, kCannotWrite},
      {"no right", Error::from_errno(EACCES), denied, kCannotWrite},
      {"no right to change", Error::from_errno(EPERM), denied, kCannotWrite},
      {"a store list not made on a read-only disk", database("unable to open database file", 14, EROFS), read_only,
       kSaveThere},
      {"a store written on a read-only disk", database("attempt to write a readonly database", 8, EROFS), read_only,
       kCannotWrite},
      {"a store not opened for want of rights", database("unable to open database file", 14, EACCES), denied,
       kSaveThere},
      {"a new file others could read", others_would_read, opens_to_others,
       "その場所では、上書きするファイルより多くの人が読めるファイルになってしまうため、保存しませんでした。"
       "別の場所を選んでください。"},
      {"no cause told", Error::database("attempt to write a readonly database", 8), restart, kCannotWrite},
      {"a folder missing on the way", database("unable to open database file", 14, ENOENT), restart, kSaveThere},
      {"a share that dropped", Error::from_errno(ENOTCONN), unreachable, chosen_unreachable},
      {"a share that dropped while SQLite wrote", database("disk I/O error", 10, ENOTCONN), unreachable,
       chosen_unreachable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const UserError told = user_error_text(c.error);
    EXPECT_EQ(told, c.store_place);
    EXPECT_EQ(told.kind, FailureKind::place);
    if (asks_for_another_place(c.error)) {
      EXPECT_EQ(store_place_refusal_text(c.error), c.store_place);
    }
    EXPECT_EQ(save_error_text(c.error), c.chosen_place);
  }
}

// SQLite names a read of the store that its disk failed as damage; the system's number it carries
// says that the disk failed, wherever the store's failure is told. Without one, it is damage.
TEST(ErrorText, AFailedReadOfTheStoreIsToldAsItsPlace) {
  auto read_failed = [](std::string message, int code, int sys_errno) {
    Error e = Error::database(std::move(message), code);
    e.sys_errno = sys_errno;
    return e;
  };
  for (const Error& e : {read_failed("database disk image is malformed", 11, EIO),
                         read_failed("file is not a database", 26, EIO),
                         read_failed("database disk image is malformed", 11, ENXIO)}) {
    EXPECT_EQ(user_error_text(e), kStorePlaceUnreadable) << e.message;
    EXPECT_EQ(io_error_text(e), kStorePlaceUnreadable) << e.message;
  }
  const Error damaged = read_failed("database disk image is malformed", 11, 0);
  EXPECT_EQ(user_error_text(damaged), kForeignFile);
  EXPECT_EQ(io_error_text(damaged), kForeignFile);
  // Other failures keep their own sentences whatever number they carry.
  EXPECT_EQ(user_error_text(read_failed("database is locked", 5, EIO)), kBusy);
  EXPECT_EQ(user_error_text(read_failed("database or disk is full", 13, ENOSPC)), kDiskFull);
}

// The kind of a failure is decided from the same value as its sentence, never from its words: a
// store that another program holds by SQLite's code, a failing place where its sentence is chosen,
// the program's own refusals as refusals.
TEST(ErrorText, TheKindOfAFailureComesFromItsValue) {
  auto read_failed = [] {
    Error e = Error::database("database disk image is malformed", 11);
    e.sys_errno = EIO;
    return e;
  };
  struct Case {
    Error error;
    FailureKind kind;
  };
  auto share_dropped = [] {
    Error e = Error::database("disk I/O error", 10);
    e.sys_errno = ENOTCONN;
    return e;
  };
  const Case cases[] = {
      {Error::database("database is locked", 5), FailureKind::busy},
      {share_dropped(), FailureKind::place},
      {Error::database("database table is locked", 6), FailureKind::busy},
      {Error::database("locking protocol", 15), FailureKind::busy},
      {Error::database("database is locked"), FailureKind::failed},
      {read_failed(), FailureKind::place},
      {Error::database("attempt to write a readonly database", 8), FailureKind::place},
      {Error::database("unable to open database file", 14), FailureKind::place},
      {Error::database("database or disk is full", 13), FailureKind::place},
      {Error::from_errno(EACCES), FailureKind::place},
      {Error::from_errno(ENOENT), FailureKind::failed},
      {Error::database("file is not a database", 26), FailureKind::failed},
      {Error::constraint("最後のシフトは消せません。"), FailureKind::refused},
      {Error::text("いま別の処理をしています。少し待ってから、もう一度お試しください。"), FailureKind::refused},
      {Error::no_rows(), FailureKind::refused},
      {Error::json("unexpected end"), FailureKind::failed},
  };
  for (const Case& c : cases) EXPECT_EQ(user_error_text(c.error).kind, c.kind) << c.error.message;
  EXPECT_EQ(failure_code(FailureKind::busy), "busy");
  EXPECT_EQ(failure_code(FailureKind::place), "place");
  EXPECT_EQ(failure_code(FailureKind::refused), "refused");
  EXPECT_EQ(failure_code(FailureKind::failed), "failed");
}

// A save to a place the user chose says what the place answered, as io_error_text does; what
// the place answered that no sentence names asks for another place, never to wait: a path past
// the system's limit, a disk that fails, a file larger than the disk takes (from the system, or
// from SQLite writing a copy there). Other failures keep their sentences.
TEST(ErrorText, AFailedSaveAsksForAnotherPlaceWhereWaitingMendsNothing) {
  auto written = [](int code, int sys_errno) {
    Error e = Error::database("disk I/O error", code);
    e.sys_errno = sys_errno;
    return e;
  };
  struct Case {
    Error error;
    std::string expected;
  };
  const Case cases[] = {
      {Error::from_errno(ENAMETOOLONG), kSaveThere},
      {Error::from_errno(EIO), kSaveThere},
      {Error::from_errno(EFBIG), kSaveThere},
      {Error::from_errno(ELOOP), kSaveThere},
      {written(10, EIO), kSaveThere},
      {written(10, EFBIG), kSaveThere},
      // What io_error_text names keeps its name.
      {Error::from_errno(ENOENT), kNotFound},
      {Error::from_errno(EACCES), kCannotWrite},
      {Error::from_errno(ENOSPC), kDiskFull},
      {Error::from_errno(EBUSY), kInUse},
      {Error::from_errno(ENXIO), kUnusable},
      {Error::database("database or disk is full", 13), kDiskFull},
      {Error::database("database is locked", 5), kBusy},
      {written(11, EIO), std::string(kStorePlaceUnreadable)},
      // Not the place: memory, or a failure that carries no word of the system.
      {Error::database("out of memory", 7), kFallback},
      {written(10, 0), kFallback},
      {Error::text("うまく描けませんでした"), "うまく描けませんでした"},
  };
  for (const Case& c : cases) EXPECT_EQ(save_error_text(c.error), c.expected) << c.error.message;
}

// The data folder that start-up could not make is named in every sentence but one whose place is
// not there now; a file on the way is looked for only where the system said one is in the way.
TEST(ErrorText, ADataFolderNotMadeByTheSystemsAnswer) {
  const std::string not_there =
      "データを置いているフォルダーの場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
      "その場所をつないでから、このソフトをもう一度開いてください。";
  const std::string made = "データを置くフォルダー（/data/\xef\xbf\xbdハルボ）を作れません。";
  const std::string no_right =
      made + "その場所には書き込めません。書き込めるようにしてから（わからないときは、パソコンの管理者にご相談ください）、"
             "このソフトをもう一度開いてください。";
  const std::string full =
      made + "ディスクの空き容量が足りません。いらないファイルを消してから、このソフトをもう一度開いてください。";
  const std::string other =
      made + "パソコンを再起動してから、このソフトをもう一度開いてください。直らないときは、窓口へご連絡ください。";
  const std::string a_file = made + "途中の「/data/file」が、フォルダーではなくファイルです。そのファイルの名前を変えるか"
                                    "別の場所に移してから、このソフトをもう一度開いてください。";
  struct Case {
    int err;
    std::optional<std::filesystem::path> file;  // what the look for a file on the way finds
    std::string expected;
  };
  const Case cases[] = {
      {EEXIST, "/data/file", not_there}, {ENOTCONN, std::nullopt, not_there}, {ESTALE, std::nullopt, not_there},
      {EACCES, "/data/file", no_right},   {EPERM, std::nullopt, no_right},     {EROFS, std::nullopt, no_right},
      {ENOSPC, std::nullopt, full},       {EDQUOT, std::nullopt, full},        {ENOTDIR, "/data/file", a_file},
      {ENOTDIR, std::nullopt, other},     {EIO, "/data/file", other},
  };
  // A folder whose name is no valid UTF-8 is named all the same.
  const std::filesystem::path folder = "/data/\xffハルボ";
  for (const Case& c : cases) {
    int looked = 0;
    const std::string said = data_folder_error_text(folder, Error::from_errno(c.err), [&] {
      ++looked;
      return c.file;
    });
    EXPECT_EQ(said, c.expected) << c.err;
    EXPECT_EQ(looked, c.err == ENOTDIR ? 1 : 0) << c.err;
  }
}

// A change to a store shown as it lies is refused in the words of why it cannot be written, each
// with the one thing that ends it, told as the store's place: a restart only for a failing disk.
TEST(ErrorText, AStoreShownAsItLiesRefusesEachChangeInItsCausesWords) {
  for (const auto& [cause, sentence] : testing::kReadOnlyRefusals) {
    const UserError told = user_error_text(store_read_only_error(cause));
    EXPECT_EQ(told, sentence) << cause;
    EXPECT_EQ(told.kind, FailureKind::place) << cause;
  }
}

}  // namespace
}  // namespace harvo
