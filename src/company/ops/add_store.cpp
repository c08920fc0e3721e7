/*
 * Builds a new member store's database in memory, either from a chosen member's snapshot or from
 * an empty database with the migrations run. It then strips the database to its settings with
 * kCleanStore, empties the rules' date needs and pairs, and renames the store. Finally it exports
 * the result as a new Branch appended to the document. Every failing step returns before the
 * push_back, so a refused add leaves company.stores as it was.
 */
#include "company/ops/add_store.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "company/records.hpp"
#include "company/storage/snapshot.hpp"
#include "db/conditions.hpp"
#include "db/migrations.hpp"
#include "db/scheduling.hpp"
#include "error_text.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

// Keeps the settings; drops people, their links, wishes, month plans with their saved copies, actual
// work, calendar days and date overrides; marks the first-run setup as done.
constexpr std::string_view kCleanStore =
    "PRAGMA foreign_keys=OFF;DELETE FROM staff_role;DELETE FROM staff;DELETE FROM day_wish;"
    "DELETE FROM shift_assignment;DELETE FROM shift_backup_row;DELETE FROM shift_backup;DELETE FROM actual_work;"
    "DELETE FROM calendar_day;DELETE FROM need_override;UPDATE store SET setup_step=9;PRAGMA foreign_keys=ON;";

// Counted in code points, not bytes, so each Japanese character counts as one.
constexpr std::size_t kMaxStoreName = 80;

// Two overloads: one for a fixed message, and one for a database Error turned into user text by
// user_error_text.
std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }
std::unexpected<UserError> fail(const Error& error) { return std::unexpected(user_error_text(error)); }

}  // namespace

Outcome<Changed> add_store_op(OpContext& ctx) {
  Company& company = ctx.company;
  auto name = company_arg<std::string>(ctx.payload, "name");
  if (!name) return std::unexpected(name.error());
  const std::string trimmed = text::trim_white_space(*name);
  // Emptiness is judged on the trimmed name but the 80 limit on the name as sent, so surrounding
  // spaces count toward the limit while only the trimmed text is stored.
  if (trimmed.empty() || text::code_point_count(*name) > kMaxStoreName) return fail(kStoreName);
  auto template_id = company_arg<std::optional<std::int64_t>>(ctx.payload, "templateId");
  if (!template_id) return std::unexpected(template_id.error());

  db::Connection conn;
  // With a templateId the id must match a member store. Without one, the store starts from a
  // freshly migrated database, which then goes through the same cleaning.
  if (*template_id) {
    auto source = std::ranges::find(company.stores, **template_id, &Branch::id);
    if (source == company.stores.end()) return fail(kStoreTemplateMissing);
    auto loaded = load_store_snapshot(*source);
    if (!loaded) return std::unexpected(loaded.error());
    conn = std::move(*loaded);
  } else {
    auto fresh = db::Connection::open_memory();
    if (!fresh) return fail(fresh.error());
    if (auto migrated = db::run_migrations(*fresh); !migrated) return fail(migrated.error());
    conn = std::move(*fresh);
  }

  // foreign_keys is off during the deletes, so references between the emptied tables are not
  // enforced while they are cleared in this order.
  if (auto cleaned = conn.exec(kCleanStore); !cleaned) return fail(cleaned.error());
  auto rules = db::load_scheduling_rules(conn);
  if (!rules) return fail(rules.error());
  // Date needs and staff pairs belong to the template's own dates and people.
  rules->dateNeeds.clear();
  rules->pairs.clear();
  if (auto saved = db::save_scheduling_rules_body(conn, *rules); !saved) return std::unexpected(saved.error());
  auto store = db::read_store(conn);
  if (!store) return fail(store.error());
  store->name = trimmed;
  if (auto updated = db::update_store_row(conn, *store); !updated) return fail(updated.error());

  // One past the largest existing id, and at least 1. For example, stores 1 and 4 give 5, and an
  // empty list gives 1.
  std::int64_t new_id = 1;
  for (const Branch& b : company.stores) new_id = std::max(new_id, b.id + 1);
  auto exported = export_store_snapshot(conn, new_id);
  if (!exported) return std::unexpected(exported.error());
  company.stores.push_back(std::move(*exported));
  return Changed{};
}

}  // namespace harvo::company
