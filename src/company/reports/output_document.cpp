/*
 * Loads the stored company document for read-only output; if no document is stored, it gives the
 * company-mode-off message instead.
 */
#include "company/reports/output_document.hpp"

#include <string_view>
#include <utility>

#include "company/storage/document_store.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kModeOff = "複数店舗の管理を開始してください";

}  // namespace

Outcome<Company> load_output_document(db::Connection& conn) {
  auto company = load_company_state(conn);
  if (!company) return std::unexpected(company.error());
  // An empty result means no company document is stored.
  if (!*company) return std::unexpected(std::string(kModeOff));
  return std::move(**company);
}

}  // namespace harvo::company
