/*
 * Carries out one company call. It checks the month and answers "snapshot" straight from a view
 * built from the database. Otherwise it loads the document into a local copy and runs a report
 * without any revision. A change or the config operation runs only when the page's revision
 * matches the loaded one. A change is saved once under its row's label, and the reply is rebuilt
 * from the database with the operation's extra members merged in.
 */
#include "company/commands/run_company_command.hpp"

#include <utility>

#include "company/commands/config_operation.hpp"
#include "company/commands/operation.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "company/view/company_view.hpp"
#include "model/time_checks.hpp"

namespace harvo::company {

namespace {

Outcome<json::Value> view_reply(db::Connection& conn, std::int32_t year, std::uint32_t month,
                                                   std::vector<json::Member> extra = {}) {
  auto view = build_company_view(conn, year, month);
  if (!view) return std::unexpected(std::move(view.error()));
  json::Value reply = company_view_to_value(*view);
  // Without extras the view goes out as built. With extras the members are added and the whole
  // reply is sorted again, so its keys stay in byte order.
  if (extra.empty()) return reply;
  for (auto& [key, value] : extra) reply.set(std::move(key), std::move(value));
  return json::sorted_by_key(std::move(reply));
}

}  // namespace

Outcome<json::Value> run_company_command(db::Connection& conn, std::string_view op,
                                                            const json::Value& payload, std::int32_t year,
                                                            std::uint32_t month,
                                                            std::optional<std::int64_t> revision) {
  if (auto g = model::month_guard(year, month); !g) return std::unexpected(g.error());
  if (op == "snapshot") return view_reply(conn, year, month);

  auto loaded = load_company_state(conn);
  if (!loaded) return std::unexpected(std::move(loaded.error()));
  if (!*loaded) return std::unexpected(std::string(kCompanyModeOff));
  Company company = std::move(**loaded);
  OpContext ctx{conn, company, year, month, payload};

  const Operation* row = find_operation(op);
  // Reports run before the revision check, so they work without a revision and never save.
  if (row && row->report) return row->report(ctx);

  if (!revision) return std::unexpected(std::string(kRevisionMissing));
  if (*revision != company.revision) return std::unexpected(std::string(kRevisionStale));

  // "config" has no row in the table, so it is tested before the unknown-operation refusal. It
  // saves the document itself.
  if (op == "config") return run_config_operation(ctx, *revision);
  if (!row || !row->change) return std::unexpected(std::string(kUnknownOperation));

  // A failing operation leaves its half-changed copy behind; nothing of it is stored.
  auto changed = row->change(ctx);
  if (!changed) return std::unexpected(std::move(changed.error()));
  if (auto saved = save_company_state(conn, company, *revision, row->label); !saved)
    return std::unexpected(std::move(saved.error()));
  return view_reply(conn, year, month, std::move(changed->extra));
}

}  // namespace harvo::company
