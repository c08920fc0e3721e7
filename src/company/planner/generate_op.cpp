/*
 * Takes the selected store ids from the payload and builds every member store's plan input for the
 * request's month. It then fills that month's duties for those stores. The first step that fails
 * returns its error unchanged, and the later steps do not run.
 */
#include "company/planner/generate_op.hpp"

#include "company/planner/generate.hpp"
#include "company/planner/store_plans.hpp"
#include "model/calendar.hpp"

namespace harvo::company {

Outcome<Changed> generate_operation(OpContext& ctx) {
  auto ids = company_arg<std::vector<std::int64_t>>(ctx.payload, "storeIds");
  if (!ids) return std::unexpected(ids.error());
  auto plans = build_store_plan_inputs(ctx.company, ctx.year, ctx.month);
  if (!plans) return std::unexpected(plans.error());
  auto done = generate_company_duties(ctx.company, *plans, *ids, model::days_in_month(ctx.year, ctx.month));
  if (!done) return std::unexpected(done.error());
  return Changed{};
}

}  // namespace harvo::company
