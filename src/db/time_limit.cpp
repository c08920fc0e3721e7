#include "db/time_limit.hpp"

#include <sqlite3.h>

#include <thread>

namespace harvo::db {
namespace {

// SQLite's virtual machine instructions between two looks at the clock: a fraction of a
// millisecond of work.
constexpr int kInstructionsPerLook = 1000;
constexpr std::chrono::milliseconds kBusyPause{10};

int stop_when_passed(void* deadline) { return static_cast<const Deadline*>(deadline)->passed() ? 1 : 0; }

int try_again_until_passed(void* context, int /*attempts*/) {
  const auto* bounds = static_cast<const WorkBounds*>(context);
  if (bounds->deadline.passed()) return 0;
  return bounds->waits.pause() ? 1 : 0;
}

int try_again_within(void* waits, int /*attempts*/) { return static_cast<LockWaits*>(waits)->pause() ? 1 : 0; }

}  // namespace

bool LockWaits::pause() {
  if (std::chrono::steady_clock::duration(waited_.load()) >= kLockWaitInAll) return false;
  // The time slept, not the pauses counted: a loaded machine sleeps longer than asked.
  const auto started = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(kBusyPause);
  waited_ += (std::chrono::steady_clock::now() - started).count();
  return true;
}

void bound_by(Connection& conn, const WorkBounds& bounds) {
  // The handlers only read the deadline and the pair; SQLite's interface takes no pointer to const.
  sqlite3_progress_handler(conn.handle(), kInstructionsPerLook, stop_when_passed,
                           const_cast<Deadline*>(&bounds.deadline));
  sqlite3_busy_handler(conn.handle(), try_again_until_passed, const_cast<WorkBounds*>(&bounds));
}

void waits_within(Connection& conn, LockWaits& waits) {
  sqlite3_busy_handler(conn.handle(), try_again_within, &waits);
}

bool held_elsewhere(const Error& error) {
  return error.kind == Error::Kind::database && (error.db_code == SQLITE_BUSY || error.db_code == SQLITE_LOCKED);
}

void unbound(Connection& conn) {
  sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
  sqlite3_busy_timeout(conn.handle(), kBusyTimeoutMs);
}

}  // namespace harvo::db
