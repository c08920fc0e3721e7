/*
 * Builds a map from store id to that store's labour-law settings and wage rates by reading each
 * store's snapshot in turn, and checks each person's home store against such a map.
 */
#include "company/reports/member_settings.hpp"

#include <utility>

#include "company/storage/snapshot.hpp"
#include "db/legal_settings.hpp"
#include "error_text.hpp"
#include "legal/labour_cost.hpp"

namespace harvo::company {

Outcome<MemberSettingsMap> load_member_legal_settings(const std::vector<Branch>& stores) {
  MemberSettingsMap out;
  for (const Branch& branch : stores) {
    auto conn = load_store_snapshot(branch);
    // A snapshot failure is passed on as it came; a settings failure goes through user_error_text
    // first.
    if (!conn) return std::unexpected(conn.error());
    auto settings = db::load_legal_settings(*conn);
    if (!settings) return std::unexpected(user_error_text(settings.error()));
    // The rates are part of the settings just read; reading the table a second time would add nothing.
    auto rates = legal::wage_rates_from_settings(*settings);
    // A store id listed twice keeps the settings read last.
    out.insert_or_assign(branch.id, MemberSettings{std::move(*settings), std::move(rates)});
  }
  return out;
}

std::optional<std::string> check_home_stores(const Company& company, const MemberSettingsMap& settings) {
  for (const Person& p : company.people) {
    // An empty people list, or one whose home stores all have entries, gives nullopt.
    if (!settings.contains(p.homeStoreId)) return std::string("職員の所属店舗が見つかりません。控えから戻してください");
  }
  return std::nullopt;
}

}  // namespace harvo::company
