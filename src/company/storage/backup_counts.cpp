#include "company/storage/backup_counts.hpp"

#include "company/storage/document_store.hpp"

namespace harvo::company {

std::optional<std::pair<std::int64_t, std::int64_t>> company_backup_counts(db::Connection& conn) {
  auto company = load_company_state(conn);
  if (!company || !*company) return std::nullopt;
  const Company& c = **company;
  return std::pair{static_cast<std::int64_t>(c.people.size()), static_cast<std::int64_t>(c.duties.size())};
}

}  // namespace harvo::company
