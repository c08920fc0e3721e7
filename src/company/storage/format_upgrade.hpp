#pragma once

// Documents of the first format kept actual work only in each member store's own table copy; the
// current format keeps it in the document as one record per person and date. Every document is
// brought to the current format after loading and before saving.

#include <string>
#include <string_view>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kUpgradeTooNew = "このデータは新しい版で開いてください";
inline constexpr std::string_view kUpgradeNoActuals = "勤務実績のデータを読み込めません。控えから戻してください";
inline constexpr std::string_view kUpgradeBadMonth = "以前の実績の日付を確認してください";
inline constexpr std::string_view kUpgradeNoPerson = "以前の実績に対応する職員が見つかりません";
inline constexpr std::string_view kUpgradeNoStart = "以前の実績に開始時刻がありません";
inline constexpr std::string_view kUpgradeNoEnd = "以前の実績に終了時刻がありません";

// A current-format document is left as it is; a first-format one gets its actual days built from
// the stores' actual-work rows. After a failure the document must not be used.
Outcome<void> upgrade_company_actuals(Company& company);

}  // namespace harvo::company
