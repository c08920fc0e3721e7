#pragma once

#include <optional>
#include <string>
#include <system_error>

namespace harvo {

// What went wrong, as a value. `message` is the lower layer's own text (SQLite's message, the
// system's, a reader's, or one of this program's Japanese sentences); `user_error_text` turns any
// of them into what the user reads.
struct Error {
  enum class Kind {
    database,       // SQLite's message for the failing call
    no_rows,        // a read that expects one row found none
    constraint,     // a refusal raised inside a write, carrying a Japanese sentence
    message,        // a text that a lower layer already made
    file,           // a file operation; see `io`
    csv,
    text_decoding,
    json,
    number,
    // A change refused on a store that may not be written: one shown as it lies, or one whose file
    // was replaced elsewhere while it was open. `message` is the user's sentence of why
    // (error_text.hpp: store_read_only_error, store_replaced_error).
    store_read_only,
  };
  // The sort of a file failure when the system gave no code of its own. `open_in_this_process`
  // is the program's own refusal to open a file it has open already (files/read_file.hpp),
  // `refused_target` its refusal of a place that takes no file of its (files/target.hpp), and
  // `opens_to_others` its refusal of a new file that would let others do more than the file it
  // replaces (files/pending_file.hpp).
  enum class Io {
    other,
    not_found,
    permission_denied,
    read_only,
    is_a_directory,
    storage_full,
    open_in_this_process,
    refused_target,
    opens_to_others,
  };

  Kind kind = Kind::message;
  std::string message;
  // For file failures: the system's code in the platform-neutral numbering the error texts use
  // (see platform_error_code), and the sort of failure.
  std::optional<int> os_code;
  Io io = Io::other;
  // For database failures: SQLite's primary result code, when SQLite gave one (0 otherwise).
  int db_code = 0;
  // The system's error number (errno) behind a database or file failure, 0 when none is known. A
  // failed read of a disk while a statement runs is one SQLite reports as a damaged file; the
  // number is what tells the two apart.
  int sys_errno = 0;

  static Error database(std::string m, int code = 0) {
    Error e{Kind::database, std::move(m)};
    e.db_code = code;
    return e;
  }
  static Error no_rows() { return {Kind::no_rows, "Query returned no rows"}; }
  static Error constraint(std::string m) { return {Kind::constraint, std::move(m)}; }
  static Error text(std::string m) { return {Kind::message, std::move(m)}; }
  static Error json(std::string m) { return {Kind::json, std::move(m)}; }
  // From a failed system call's errno.
  static Error from_errno(int err);
  // From a failed call of std::filesystem, whose codes are the system's.
  static Error from_error_code(const std::error_code& ec) { return from_errno(ec.value()); }
};

// Whether the system's error number says that the place of a file cannot be reached now: a network
// share whose connection dropped, whose host is gone, or that no longer knows a file it had open.
// Nothing there is lost, and nothing but connecting the place again ends it.
bool unreachable_place(int err);

}  // namespace harvo
