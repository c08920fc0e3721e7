#pragma once

// The labour-law settings and premium rates of every member store. Each store keeps its own inside
// its table copy; a person is always judged and paid by the settings of the home store.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"
#include "legal/labour_cost.hpp"
#include "model/legal_settings.hpp"

namespace harvo::company {

struct MemberSettings {
  model::LegalSettings legal;
  std::vector<legal::WageRate> rates;  // overtime, overtime_over, night, holiday
};

using MemberSettingsMap = std::map<std::int64_t, MemberSettings>;

// Each store's copy is loaded into memory one after the other and dropped before the next. The
// first failure is the user's text; nothing read before it is returned.
Outcome<MemberSettingsMap> load_member_legal_settings(const std::vector<Branch>& stores);

// A person whose home store has no settings would be judged by no rules at all; a document that
// passed its checks never has one, so this is a refusal of a broken document, not a user mistake.
std::optional<std::string> check_home_stores(const Company& company, const MemberSettingsMap& settings);

}  // namespace harvo::company
