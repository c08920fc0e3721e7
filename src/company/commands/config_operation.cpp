#include "company/commands/config_operation.hpp"

#include <algorithm>
#include <utility>

#include "company/commands/store_methods.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "company/storage/snapshot.hpp"
#include "db/conditions.hpp"

namespace harvo::company {

Outcome<json::Value> run_config_operation(OpContext& ctx, std::int64_t revision) {
  auto store_id = company_arg<std::int64_t>(ctx.payload, "storeId");
  if (!store_id) return std::unexpected(std::move(store_id.error()));
  auto method = company_arg<std::string>(ctx.payload, "method");
  if (!method) return std::unexpected(std::move(method.error()));
  auto args = company_arg<json::Value>(ctx.payload, "args");
  if (!args) return std::unexpected(std::move(args.error()));

  auto branch = std::ranges::find(ctx.company.stores, *store_id, &Branch::id);
  if (branch == ctx.company.stores.end()) return std::unexpected(std::string(kStoreNotChosen));
  auto store = load_store_snapshot(*branch);
  if (!store) return std::unexpected(std::move(store.error()));

  const bool writes = is_write_method(*method);
  auto value = run_store_method(*store, *method, *args, ctx.company, *store_id, ctx.year, ctx.month);
  if (!value) return std::unexpected(std::move(value.error()));

  if (writes) {
    // The branch keeps its place and id; its name follows the store row, so a renamed store is
    // renamed in the company too.
    auto exported = export_store_snapshot(*store, *store_id);
    if (!exported) return std::unexpected(std::move(exported.error()));
    *branch = std::move(*exported);
    if (auto saved = save_company_state(ctx.conn, ctx.company, revision, kConfigLabel); !saved)
      return std::unexpected(std::move(saved.error()));
  }
  json::Value reply = json::Object{};
  reply.set("revision", ctx.company.revision);
  reply.set("value", std::move(*value));
  // Like every reply built as a value, keys in ascending byte order at every depth.
  return json::sorted_by_key(std::move(reply));
}

}  // namespace harvo::company
