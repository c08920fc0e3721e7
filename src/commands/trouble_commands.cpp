#include <mutex>

#include "commands/command_table.hpp"

namespace harvo::commands {
namespace {

// The trouble start-up found, until a restore has put a store in place and opened it: that store
// is the one the commands work on, whatever start-up found. "readonly" once the program has been
// left on an in-memory stand-in that start-up did not report (a restore that could open no store
// file afterwards): the changes made there are lost at exit, and the page must say so as it does
// at start.
Outcome<std::optional<std::string>> startup_trouble(startup::Db& db, startup::StartupTrouble& t) {
  bool in_memory = false;
  bool restored = false;
  {
    std::lock_guard lock(db.mutex);
    in_memory = !db.conn.filename();
    restored = db.store_restored;
  }
  if (in_memory && (restored || t.trouble != "too_new")) return std::optional<std::string>("readonly");
  if (restored) return std::optional<std::string>();
  return t.trouble;
}

}  // namespace

void add_trouble_commands(std::vector<Command>& table) {
  table.push_back({"startup_trouble", commands::bind(startup_trouble, DbInput{}, TroubleInput{})});
}

}  // namespace harvo::commands
