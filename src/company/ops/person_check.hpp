#pragma once

// The checks a person must pass before the company keeps it: name, status words, weekday sets,
// dates, working window and hours, limits, and memberships of real stores with real roles.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "company/records.hpp"
#include "error_text.hpp"
#include "expected.hpp"

namespace harvo::company {

inline constexpr std::string_view kPersonName = "職員名は1〜80文字で入力してください";
inline constexpr std::string_view kPersonStatus = "在籍状態・雇用区分を確認してください";
inline constexpr std::string_view kPersonWeekdays = "曜日を確認してください";
inline constexpr std::string_view kPersonDates = "職員の日付を確認してください";
inline constexpr std::string_view kPersonWindow = "勤務可能な時間を確認してください";
inline constexpr std::string_view kPersonNegative = "回数・時間・金額には0以上を入力してください";
inline constexpr std::string_view kPersonLimits = "月間の上限値を確認してください";
inline constexpr std::string_view kPersonStoreTwice = "勤務先が重複しています";
inline constexpr std::string_view kPersonStoreMissing = "勤務先を選んでください";
inline constexpr std::string_view kPersonRoles = "勤務先で担当できる役割を選び直してください";
inline constexpr std::string_view kPersonHome = "所属店舗を勤務可能な店舗に含めてください";

// The role ids of member stores, read from their tables once and reused for many people.
class StoreRoles {
 public:
  explicit StoreRoles(const std::vector<Branch>& stores) : stores_(stores) {}
  // Whether the document has the store.
  bool has_store(std::int64_t store_id) const;
  // The ids of all the store's roles, active or not; the failure's text.
  Outcome<const std::vector<std::int64_t>*> role_ids(std::int64_t store_id);

 private:
  const std::vector<Branch>& stores_;
  std::map<std::int64_t, std::vector<std::int64_t>> known_;
};

// The first fault's text; changes nothing.
Outcome<void> validate_person(const Person& person, StoreRoles& roles);
Outcome<void> validate_person(const Person& person, const std::vector<Branch>& stores);

}  // namespace harvo::company
