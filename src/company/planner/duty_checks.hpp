#pragma once

// Whether a duty may stand: alone against its store's month (times, an open day, a member who is
// available), then against every other duty of the company (overlaps, rest after a duty, travel
// between stores, people kept apart, monthly totals over all stores, runs of working days, rest
// days per block, late tasks). The answer is nothing, or the first refusal as the user's text.
//
// The generator asks these questions for every candidate again and again, so `DutyChecker`
// indexes people, plans and duties once; the free functions build one for a single question.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "company/planner/duty_time.hpp"
#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "engine/conflicts.hpp"
#include "model/id_index.hpp"

namespace harvo::company {

inline constexpr std::string_view kDutyTimesWrong = "勤務と休憩の時刻を確認してください";
inline constexpr std::string_view kDutyStoreMissing = "勤務先を選んでください";
inline constexpr std::string_view kDutyDateOutside = "開いている月の日付を選んでください";
inline constexpr std::string_view kDutyStoreClosed = "この店舗は休業日です";
inline constexpr std::string_view kDutyPersonMissing = "職員を選んでください";
inline constexpr std::string_view kDutyConditionsUnconfirmed = "職員の勤務できる曜日・時間を確認して保存してください";
inline constexpr std::string_view kDutyNotMember = "この職員は、この店舗への勤務を許可されていません";
inline constexpr std::string_view kDutyNotActive = "在籍中の職員だけを配置できます";
inline constexpr std::string_view kDutyUnavailable = "勤務できる曜日・時間、希望休の条件に合いません";
inline constexpr std::string_view kDutyPairApart = "同時勤務を避ける職員の組み合わせです";
inline constexpr std::string_view kDutyOverlap = "同じ職員の勤務時間が重なっています";
inline constexpr std::string_view kDutyRestAfter = "勤務後に休む期間と重なっています";
inline constexpr std::string_view kDutyTravel = "店舗間の移動時間が足りません";
inline constexpr std::string_view kDutyMonthMinutes = "全店舗を合計した月間勤務時間の上限を超えます";
inline constexpr std::string_view kDutyMonthEarly = "全店舗を合計した月間早出回数の上限を超えます";
inline constexpr std::string_view kDutyConsecutive = "全店舗を合計した連続勤務日数の上限を超えます";
inline constexpr std::string_view kDutyBlockRest = "1月1日起点の7日間に必要な休日が足りません";
inline constexpr std::string_view kDutyLateTask = "遅番の担当資格と勤務パターンを確認してください";

// The duty alone against its store's plan input. Reads only.
std::optional<std::string> check_duty_placement(const std::vector<Person>& people, const StorePlans& plans,
                                                const Duty& duty);

// The placement, then the duty against the company's other duties (leaving out the saved duty
// with `excluded` as its id). Reads only.
std::optional<std::string> check_company_duties(const Company& company, const StorePlans& plans, const Duty& duty,
                                                std::optional<std::int64_t> excluded);

// Where a duty's person and store stand in the plans; filled by a passed placement check.
struct PlacedDuty {
  std::size_t person = 0;     // position in the people list
  std::size_t store = 0;      // position among the indexed stores
  std::size_t staff = 0;      // position in the store plan's staff
  std::size_t day = 0;        // position in the store plan's days
};

// The people and plans indexed for placement checks. Both must outlive it unchanged.
class PlacementIndex {
 public:
  PlacementIndex(const std::vector<Person>& people, const StorePlans& plans);

  // Nothing when the duty may be placed (and `where`, when given, says where it lands).
  std::optional<std::string_view> check(const Duty& duty, PlacedDuty* where = nullptr) const;

  struct Store {
    std::int64_t id = 0;
    const model::PlanInput* plan = nullptr;
    engine::ConflictChecker checker;
    // Per person id: the people this person is kept apart from in this store.
    struct Partner {
      std::int64_t personId = 0;
      bool sameDay = false;  // some pair of the two asks for different dates
    };
    std::unordered_map<std::int64_t, std::vector<Partner>> partners;
  };

  const std::vector<Person>& people() const { return *people_; }
  std::optional<std::size_t> person_position(std::int64_t person_id) const;
  std::optional<std::size_t> store_position(std::int64_t store_id) const;
  const Store& store(std::size_t pos) const { return stores_[pos]; }

 private:
  const std::vector<Person>* people_;
  model::IdIndex<std::uint32_t> personById_;
  model::IdIndex<std::uint32_t> storeById_;
  std::vector<Store> stores_;
};

// The company indexed for the full check. The company and the plans must outlive it; after the
// company's duties change, tell it (`duty_appended`, `last_duty_removed`, or `reindex`).
class DutyChecker {
 public:
  DutyChecker(const Company& company, const StorePlans& plans);

  std::optional<std::string_view> check(const Duty& duty, std::optional<std::int64_t> excluded) const;
  // The rules after the placement, for a duty whose placement check passed with `where`.
  std::optional<std::string_view> check_placed(const Duty& duty, const PlacedDuty& where,
                                               std::optional<std::int64_t> excluded) const;

  const PlacementIndex& placement() const { return placement_; }

  void duty_appended();
  void last_duty_removed();
  void reindex();

  // Positions in the company's duties of the person's duties, ascending.
  const std::vector<std::uint32_t>& duties_of(std::int64_t person_id) const;
  const DutySpan& span(std::size_t duty_pos) const { return spans_[duty_pos]; }

 private:
  void index(std::uint32_t pos);

  const Company* company_;
  PlacementIndex placement_;
  std::vector<DutySpan> spans_;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> byPerson_;
  std::vector<std::uint32_t> none_;
  // Scratch space of one check.
  mutable std::vector<std::uint32_t> others_;
  mutable std::vector<std::int64_t> days_;
};

}  // namespace harvo::company
