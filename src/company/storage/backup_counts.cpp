#include "company/storage/backup_counts.hpp"

#include "company/planner/store_plans.hpp"
#include "company/storage/document_store.hpp"

namespace harvo::company {

std::optional<std::pair<std::int64_t, std::int64_t>> company_backup_counts(db::Connection& conn,
                                                                          const json::Bound& bound) {
  auto company = load_company_state(conn, &bound);
  if (!company || !*company) return std::nullopt;
  const Company& c = **company;
  // Every store copy must also build a month's plan: a fixed month stands for "usable".
  if (!build_store_plan_inputs(c, 2026, 1, &bound)) return std::nullopt;
  return std::pair{static_cast<std::int64_t>(c.people.size()), static_cast<std::int64_t>(c.duties.size())};
}

}  // namespace harvo::company
