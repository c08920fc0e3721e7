#include "db/import_failure.hpp"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace harvo::db {

namespace {

// The system's number of the last call on the file that `schema` names on the connection, or its
// log, that failed; 0 when none has (or there is no such file). SQLite tells a read that the disk
// failed as a damaged page, or, in its quick check, in words of damage, or not at all should the
// read answer when tried again; the file remembers the disk's answer.
int last_errno_of(Connection& conn, const char* schema) {
  for (const int pointer : {SQLITE_FCNTL_FILE_POINTER, SQLITE_FCNTL_JOURNAL_POINTER}) {
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(conn.handle(), schema, pointer, &file) != SQLITE_OK || !file || !file->pMethods) continue;
    int err = 0;
    if (file->pMethods->xFileControl(file, SQLITE_FCNTL_LAST_ERRNO, &err) == SQLITE_OK && err != 0) return err;
  }
  return 0;
}

// Whether SQLite's words tell a read that the disk failed, where the file is gone before it can be
// asked (a read of its schema while it is attached, which then detaches it): SQLite gives such a
// read the code of damage but keeps the words of a failed read.
bool told_as_failed_read(const Error& error) { return error.message.find("disk I/O error") != std::string::npos; }

}  // namespace

Error read_error(int err) {
  Error e = Error::database(std::strerror(err), SQLITE_CORRUPT);
  e.sys_errno = err;
  return e;
}

Unimported unread_source(int err) {
  return because(unreachable_place(err) ? Unimported::Why::unreachable : Unimported::Why::unreadable);
}

Unimported unread(const Error& error, const Reading& reading) {
  return reading.private_copy ? ours_failed(error) : unread_source(error.sys_errno);
}

Unimported refused_opening(int err, const Reading& reading) {
  // A share whose connection dropped: the file may well be a copy of ours, there when it is back.
  if (unreachable_place(err)) return unread(Error::from_errno(err), reading);
  switch (err) {
    case EACCES:
    case EPERM: return because(Unimported::Why::denied);
    // Nothing read tells what it is: a copy that a sync program replaces just then is one of ours.
    case ENOENT:
    case ENOTDIR: return because(Unimported::Why::missing);
    case EIO: return unread(read_error(err), reading);
    default: return not_ours();
  }
}

std::optional<Unimported> failed_read(Connection& file, const Reading& reading) {
  if (const int err = last_errno_of(file, "src")) return unread(read_error(err), reading);
  if (const int err = last_errno_of(file, "dest")) return ours_failed(read_error(err));
  return std::nullopt;
}

// SQLite tells a page that it could not read from the disk as a damaged page: its codes do, and so
// do the words of its quick check. So the file and its log are read here, from start to end, within
// the time limit: only a file that reads whole is damaged, and one that does not lies on a disk
// that fails.
Unimported damaged_or_unread(const Reading& reading) {
  if (!reading.files) return not_ours();
  const SourceFiles& files = *reading.files;
  // A log that was not there is no fault of a disk; one that could not be opened is.
  if (!files.log && files.log.error().io != Error::Io::not_found) return unread(files.log.error(), reading);
  for (const files::ReadFile* file : {&files.file, files.log ? &*files.log : nullptr}) {
    if (!file) continue;
    auto read = file->read_chunks(std::numeric_limits<std::uint64_t>::max(),
                                  [&](std::string_view) -> Expected<void, Error> {
                                    if (reading.deadline().passed()) return std::unexpected(Error::from_errno(ETIMEDOUT));
                                    return {};
                                  });
    if (reading.deadline().passed()) return because(Unimported::Why::busy);
    if (!read) return unread(read.error(), reading);
  }
  return not_ours();
}

Unimported damaged_or_unread(const Reading& reading, Connection& file) {
  if (auto failed = failed_read(file, reading)) return *failed;
  return damaged_or_unread(reading);
}

Unimported refused_by_file(const Error& error, const Reading& reading) {
  switch (error.db_code) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return because(Unimported::Why::held);
    case SQLITE_INTERRUPT: return reading.deadline().passed() ? because(Unimported::Why::busy) : not_ours();
    case SQLITE_IOERR: return unread(error, reading);
    case SQLITE_CANTOPEN: return refused_opening(error.sys_errno, reading);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return told_as_failed_read(error) ? unread(read_error(EIO), reading) : damaged_or_unread(reading);
    default: return not_ours();
  }
}

Unimported refused_by_file(const Error& error, const Reading& reading, Connection& file) {
  if (auto failed = failed_read(file, reading)) return *failed;
  return refused_by_file(error, reading);
}

Unimported refused_by_fill(const Error& error, const Deadline& deadline) {
  switch (error.db_code) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_NOMEM:
    case SQLITE_PERM: return ours_failed(error);
    case SQLITE_INTERRUPT: return deadline.passed() ? because(Unimported::Why::busy) : not_ours();
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return because(Unimported::Why::held);
    // A read of it that its disk failed, which SQLite words as damage with the system's number.
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return error.sys_errno != 0 ? ours_failed(error) : not_ours();
    default: return not_ours();
  }
}

std::optional<Unimported> failed_read_of_store(const Connection& store) {
  if (const int err = store.last_file_errno()) return ours_failed(read_error(err));
  return std::nullopt;
}

}  // namespace harvo::db
