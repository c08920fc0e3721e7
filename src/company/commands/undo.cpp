/*
 * Puts a version kept in company_history in place of the live document. The row's body is read and
 * parsed under a json::Bound, and the live document is replaced only after both steps succeed.
 */
#include "company/commands/undo.hpp"

#include <algorithm>

#include "company/records.hpp"
#include "error_text.hpp"

namespace harvo::company {

Outcome<Changed> undo_operation(OpContext& ctx) {
  auto id = company_arg<std::int64_t>(ctx.payload, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto body = ctx.conn.query_optional<std::string>("SELECT body FROM company_history WHERE id=?1", *id);
  if (!body) return std::unexpected(user_error_text(body.error()));
  if (!*body) return std::unexpected(std::string(kHistoryRowMissing));
  const json::Bound bound;
  auto kept = read_company_json(**body, &bound);
  if (!kept) return std::unexpected(std::string(kHistoryRowUnusable));
  // Taking the larger counter keeps ids unique. For example, live nextId 120 and kept 95 gives
  // 120, so ids 95 to 119 handed out since are not used again.
  const std::int64_t next_id = std::max(kept->nextId, ctx.company.nextId);
  // The live revision survives the swap; only the content comes from the kept version.
  const std::int64_t revision = ctx.company.revision;
  ctx.company = std::move(*kept);
  ctx.company.nextId = next_id;
  ctx.company.revision = revision;
  return Changed{};
}

}  // namespace harvo::company
