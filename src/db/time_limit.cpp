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

int try_again_until_passed(void* deadline, int /*attempts*/) {
  if (static_cast<const Deadline*>(deadline)->passed()) return 0;
  std::this_thread::sleep_for(kBusyPause);
  return 1;
}

}  // namespace

void bound_by(Connection& conn, const Deadline& deadline) {
  // The handlers only read the deadline; SQLite's interface takes no pointer to const.
  void* context = const_cast<Deadline*>(&deadline);
  sqlite3_progress_handler(conn.handle(), kInstructionsPerLook, stop_when_passed, context);
  sqlite3_busy_handler(conn.handle(), try_again_until_passed, context);
}

void unbound(Connection& conn) {
  sqlite3_progress_handler(conn.handle(), 0, nullptr, nullptr);
  sqlite3_busy_timeout(conn.handle(), kBusyTimeoutMs);
}

}  // namespace harvo::db
