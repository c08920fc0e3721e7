#include <mutex>

#include "commands/command_table.hpp"
#include "company/commands/run_company_command.hpp"
#include "db/open_store.hpp"

namespace harvo::commands {
namespace {

// The company document lives in profile 1's database; with another store open (the document was
// started elsewhere, or the registry was changed behind our back) nothing is touched.
Outcome<json::Value> company_command(startup::Db& db, const std::string& op, const json::Value& payload,
                                     std::int32_t year, std::uint32_t month, std::optional<std::int64_t> revision) {
  std::lock_guard lock(db.mutex);
  if (!db::same_folder(startup::open_store_folder(db, db.data_dir), db.data_dir))
    return std::unexpected(std::string("複数店舗の管理画面を開き直してください"));
  return company::run_company_command(db.conn, op, payload, year, month, revision);
}

}  // namespace

void add_company_dispatch_commands(std::vector<Command>& table) {
  table.push_back({"company_command",
                   commands::bind(company_command, DbInput{}, Arg<std::string>{"op"}, Arg<json::Value>{"payload"},
                                  Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"},
                                  OptArg<std::int64_t>{"revision"})});
}

}  // namespace harvo::commands
