#include <mutex>

#include "commands/command_table.hpp"

namespace harvo::commands {
namespace {

struct Answered {
  std::optional<std::string> trouble;
  bool found_at_start = true;  // the trouble is the one start-up found, not one a restore left
};

// The trouble start-up found, until a restore has put a store in place and opened it: that store
// is the one the commands work on, whatever start-up found. "readonly" once the program has been
// left on an in-memory stand-in that start-up did not report (a restore that could open no store
// file afterwards): the changes made there are lost at exit, and the page must say so as it does
// at start.
Answered answered_trouble(startup::Db& db, const startup::StartupTrouble& t) {
  bool in_memory = false;
  bool restored = false;
  {
    std::lock_guard lock(db.mutex);
    in_memory = !db.conn.filename();
    restored = db.store_restored;
  }
  if (in_memory && (restored || t.trouble != "too_new")) return {"readonly", !restored && t.trouble == "readonly"};
  if (restored) return {std::nullopt, false};
  return {t.trouble};
}

Outcome<std::optional<std::string>> startup_trouble(startup::Db& db, startup::StartupTrouble& t) {
  return answered_trouble(db, t).trouble;
}

// Why start-up's "readonly" came about ("unreachable", "disk", "rights", "full", "held",
// "not_writable", "first_start"), or none: with any other trouble, when the failure told nothing
// the user can act on, and once a restore has changed what start-up found.
Outcome<std::optional<std::string>> startup_trouble_cause(startup::Db& db, startup::StartupTrouble& t) {
  const Answered answered = answered_trouble(db, t);
  if (answered.trouble != "readonly" || !answered.found_at_start) return std::optional<std::string>();
  return t.cause;
}

// Whether the store the commands work on is shown as it lies, every change to it refused: the store
// that start-up or a switch could read but not write ("readonly"), not an empty stand-in. False once
// a restore or a store that can be written has taken its place.
Outcome<bool> store_read_only(startup::Db& db, startup::StartupTrouble& t) {
  std::lock_guard lock(db.mutex);
  return startup::store_shown_as_it_lies(db, t);
}

}  // namespace

void add_trouble_commands(std::vector<Command>& table) {
  table.push_back({"startup_trouble", commands::bind(startup_trouble, DbInput{}, TroubleInput{})});
  table.push_back({"startup_trouble_cause", commands::bind(startup_trouble_cause, DbInput{}, TroubleInput{})});
  table.push_back({"store_read_only", commands::bind(store_read_only, DbInput{}, TroubleInput{})});
}

}  // namespace harvo::commands
