#pragma once

// What the user reads when something fails, shared by the store's commands and company mode: the
// one mapping from any failure to a Japanese sentence, and the result-or-sentence that carries it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "error.hpp"
#include "expected.hpp"

namespace harvo {

// What sort of failure a sentence tells. The sentence says what happened; its kind tells the page
// which advice fits beside it, so that no page has to guess from the words.
enum class FailureKind {
  refused,  // the program refused what was asked (a value it does not take, a wrong PIN)
  busy,     // another program holds the store for now: waiting helps
  place,    // the place where the store lies failed (its disk, its rights, its room)
  failed,   // nothing more is known
};

// The word the page reads beside the sentence.
std::string_view failure_code(FailureKind kind);

// A sentence for the user with the kind of failure it tells. It is the sentence itself to whoever
// takes it as a text; a text made without an error value (a body's own refusal) is a refusal.
struct UserError : std::string {
  FailureKind kind = FailureKind::refused;

  UserError() = default;
  UserError(std::string text, FailureKind told = FailureKind::refused) : std::string(std::move(text)), kind(told) {}
  UserError(const char* text) : std::string(text) {}
};

// What a command body answers: its result, or one text for the user.
template <class T>
using Outcome = Expected<T, UserError>;

// A place that cannot take the file.
inline constexpr std::string_view kSaveThere = "その場所には保存できません。別の場所を選んでください。";
// A place that would let others read the new file where the file it replaces kept them out.
inline constexpr std::string_view kOpensToOthers =
    "その場所では、上書きするファイルより多くの人が読めるファイルになってしまうため、保存しませんでした。"
    "別の場所を選んでください。";
// The store's own place, which the user never chose, cannot take what is written there, for no
// reason the system told.
inline constexpr std::string_view kStorePlaceUnwritable =
    "店のデータを置いている場所に書き込めません。パソコンを再起動してから、もう一度お試しください。"
    "直らないときは、窓口へご連絡ください。";
// The disk that holds the store's own place failed a read of it.
inline constexpr std::string_view kStorePlaceUnreadable =
    "店のデータを置いている場所から読み込めません。パソコンを再起動してから、もう一度お試しください。"
    "直らないときは、窓口へご連絡ください。";
// When nothing more precise can be said.
inline constexpr std::string_view kFallback = "うまくいきませんでした。少し待ってから、もう一度お試しください。";

// The failure of every change to a store that start-up could read but not write, and so shows as
// it lies: one sentence for each cause start-up found ("rights", "not_writable", "full", "disk";
// general words for any other, or none), saying that changes cannot be saved, why, and what ends
// it; "temporary_full" where the store could not be read for want of room in the system's
// temporary folder, "temporary_unusable" where that folder could not be used for it otherwise, and
// the store neither shown nor changed. Its kind is the store's place.
Error store_read_only_error(std::string_view cause);

// The refusal of a change to a store whose file another program put another file in place of, or
// moved away, while this one had it open (another account's restore on a shared folder, a sync
// program, a copy put back by hand): the change is not saved, the screen still shows the store as it
// was, and a new start opens what the store's name holds now. Its kind is the store's place.
Error store_replaced_error();

// The one mapping from any failure to the Japanese sentence the user sees. Never empty. A failure
// that carries SQLite's code or the system's kind is told by it; one of the program's own store
// (any database failure, a file of its folders) that the place refuses is told as the store's
// place, since the user chose none, and so is a read of it that the disk failed, and a place that
// cannot be reached now. The sentence of an error value carries its kind, decided from the same value.
std::string user_error_text(std::string_view message);
UserError user_error_text(const Error& error);

// Why start-up could not make the data folder at `folder` (`error`: the system's failure to make
// it), and what to do before opening the program again. The user never chose that place, so the
// words name it, since nothing else tells where it is: a place not there now (a disk not connected,
// a share whose connection dropped), no right to write there, a file on the way, a full disk; never
// the system's English. `file_on_the_way` answers the first name on the way, the folder itself
// included, that stands and is no folder; it is asked only where the system said one is in the way.
std::string data_folder_error_text(const std::filesystem::path& folder, const Error& error,
                                   const std::function<std::optional<std::filesystem::path>()>& file_on_the_way);

// Why the store's own place (its folder, the store list, a store's copies), which the user never
// chose, refused a write, and the one thing that ends it: a disk that takes no writes, no right to
// write there, a new file that would let others do more than the file it replaces; where the
// system told no reason, kStorePlaceUnwritable. A restart mends none of the three.
std::string store_place_refusal_text(const Error& error);

// For failures of file operations at a path the user chose: the system code first, then the kind
// of failure (SQLite's code, for a copy the database engine wrote there), then user_error_text. A
// read of the store that such a copy is made from, failed by its disk, is told as the store's
// place: the user's place is not at fault.
std::string io_error_text(const Error& error);

// For failures of a save to a place the user chose (a copy of the store, every export): the
// check of the place, the writing there and putting the file in place. As io_error_text, but what
// the place answered that no sentence names (a path past the system's limit, a disk that fails, a
// file larger than the disk takes) asks for another place, as a refused place does: waiting
// mends none of them.
std::string save_error_text(const Error& error);

// Whether io_error_text of `error` asks the user to choose another place to save in: the place,
// not what was written there, refused. Where the user chose no place, that sentence misleads.
bool asks_for_another_place(const Error& error);

// The code after the last "os error " in a text, when it is a decimal signed 32-bit number.
std::optional<std::int32_t> os_error_code(std::string_view text);

std::string leading_digits(std::string_view text);

// A lower layer's result as an outcome: a failure becomes the user's sentence.
template <class T>
Outcome<T> user_result(Expected<T, Error>&& r) {
  if (!r) return std::unexpected(user_error_text(r.error()));
  if constexpr (std::is_void_v<T>) {
    return {};
  } else {
    return std::move(*r);
  }
}

inline std::unexpected<std::string> refuse(std::string_view message) {
  return std::unexpected(std::string(message));
}

}  // namespace harvo
