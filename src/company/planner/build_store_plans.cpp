#include "company/planner/store_plans.hpp"
#include "company/storage/snapshot.hpp"
#include "db/plan_input.hpp"
#include "error_text.hpp"

namespace harvo::company {
namespace {

// `keep`: where each loaded database goes afterwards; without it each store's tables live only
// while its plan input is built.
Outcome<StorePlans> plan_inputs(const Company& company, std::int32_t year, std::uint32_t month,
                                                   std::vector<db::Connection>* keep, const json::Bound* bound) {
  StorePlans out;
  for (const Branch& branch : company.stores) {
    auto conn = load_store_snapshot(branch);
    if (!conn) return std::unexpected(conn.error());
    auto plan = db::load_plan_input(*conn, year, month, bound);
    if (!plan) return std::unexpected(user_error_text(plan.error()));
    point_plan_at_people(*plan, branch.id, company);
    // A later branch with the same id replaces the earlier one.
    out[branch.id] = std::move(*plan);
    if (keep) keep->push_back(std::move(*conn));
  }
  return out;
}

}  // namespace

Outcome<StorePlans> build_store_plan_inputs(const Company& company, std::int32_t year,
                                                               std::uint32_t month, const json::Bound* bound) {
  return plan_inputs(company, year, month, nullptr, bound);
}

Outcome<StorePlans> build_store_plan_inputs(const Company& company, std::int32_t year,
                                                               std::uint32_t month,
                                                               std::vector<db::Connection>& loaded) {
  loaded.clear();
  auto plans = plan_inputs(company, year, month, &loaded, nullptr);
  if (!plans) loaded.clear();
  return plans;
}

}  // namespace harvo::company
