#include <mutex>

#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "json/write.hpp"

namespace harvo::commands {
namespace {

// Whether company mode is on. Company mode lives in profile 1's database, so with another
// profile open that file is opened just for the question and the open store stays as it is.
Outcome<json::Value> company_status(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  db::Connection opened;
  auto profile1 = profile1_connection(db, opened);
  if (!profile1) return std::unexpected(profile1.error());
  auto enabled = company_mode_enabled(**profile1);
  if (!enabled) return std::unexpected(enabled.error());
  json::Value reply = json::Object{};
  reply.set("enabled", *enabled);
  return reply;
}

}  // namespace

void add_company_commands(std::vector<Command>& table) {
  table.push_back({"company_status", commands::bind(company_status, DbInput{})});
}

}  // namespace harvo::commands
