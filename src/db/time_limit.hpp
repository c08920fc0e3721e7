#pragma once

// A limit on the time that work on a file from elsewhere may take. Such a file can be built to
// keep SQLite busy without end (a view that recurses for ever, say), or be held by another
// program that writes it; commands run one at a time, so waiting on it would hold every command
// behind it.
//
// Two things are bounded apart. The work itself may take as long as what is read needs, which is
// known only once the file is open: the limit starts small and grows as that becomes known. A lock
// that another program holds may be held for as long as that program likes, whatever the file's
// size: the waits for one end after a few seconds in all, and the command says that another
// program holds the file.

#include <atomic>
#include <chrono>

#include "db/connection.hpp"

namespace harvo::db {

// How long one command waits, in all, for locks that another program holds.
inline constexpr std::chrono::milliseconds kLockWaitInAll{3000};

// The waits of one command for locks that other programs hold: the command makes one and hands it
// to every step that may wait (on the chosen file, on the store's copy, on the fold of the store's
// log), so that the few seconds are its own in all, however many files it reads, and however many
// of its steps wait at once on threads of their own.
class LockWaits {
 public:
  // Pauses a moment and answers true while the waits so far leave room for it; false, at once,
  // once they have used up kLockWaitInAll.
  bool pause();

 private:
  std::atomic<std::chrono::steady_clock::rep> waited_{0};
};

class Deadline {
 public:
  static Deadline after(std::chrono::milliseconds span) { return Deadline(std::chrono::steady_clock::now(), span); }
  bool passed() const { return std::chrono::steady_clock::now() >= started_ + span_; }
  // Moves the limit `more` later, as more of what is to be read becomes known.
  void extend_by(std::chrono::milliseconds more) { span_ += more; }
  // The time from the start to the limit.
  std::chrono::milliseconds span() const { return span_; }

 private:
  Deadline(std::chrono::steady_clock::time_point started, std::chrono::milliseconds span)
      : started_(started), span_(span) {}
  std::chrono::steady_clock::time_point started_;
  std::chrono::milliseconds span_;
};

// What bounds a connection's work on a file from elsewhere: the time limit of that work, which the
// connection's handlers only read, and the command's waits for other programs' locks, which they
// count. Both belong to the caller, and so does this pair, which the handlers find where it lies.
struct WorkBounds {
  const Deadline& deadline;
  LockWaits& waits;
};

// From now on every statement of `conn` stops with SQLITE_INTERRUPT once the deadline has passed,
// and a file that another connection holds is tried again until then, while the waits leave room
// (SQLITE_BUSY after that). `bounds`, and what it refers to, must outlive the connection's use.
void bound_by(Connection& conn, const WorkBounds& bounds);

// From now on a lock that another connection holds on `conn`'s files is waited for only while
// `waits` leave room (SQLITE_BUSY after that). `waits` must outlive the connection's use, or be
// taken off with unbound.
void waits_within(Connection& conn, LockWaits& waits);

// Whether a failure is SQLite's answer that another connection holds the file (SQLITE_BUSY or
// SQLITE_LOCKED).
bool held_elsewhere(const Error& error);

// Takes the limit off again: SQLite's own busy timeout of the connection is back, and nothing of
// it refers to the deadline or the waits any more.
void unbound(Connection& conn);

}  // namespace harvo::db
