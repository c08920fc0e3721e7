/*
 * Checks months, a day's time ranges, a week of ranges and time needs against fixed limits,
 * answering with the Japanese message of the first fault. validate_time_needs runs
 * validate_time_ranges over all the needs' ranges before it checks any headcount or role.
 * validate_weekday_needs applies validate_time_ranges to each present day.
 */
#include "model/time_checks.hpp"

#include <algorithm>
#include <cstdint>
#include <set>
#include <string_view>

namespace harvo::model {
namespace {

constexpr std::string_view kTooManyRanges = "1日に登録できる時間帯は12個までです";
constexpr std::string_view kBadRange =
    "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください";
constexpr std::string_view kOverlap = "時間帯が重なっています";
constexpr std::string_view kSevenDays = "曜日の設定を7日分そろえてください";
constexpr std::string_view kTotalRange = "必要人数は0〜300人で入力してください";
constexpr std::string_view kRoleChoice = "役割の選択を確認してください";
constexpr std::string_view kRoleCount = "役割の人数は0〜300人で入力してください";
constexpr std::string_view kTotalBelowRoles = "合計の必要人数は、役割ごとの人数の合計以上にしてください";
constexpr std::size_t kMaxRanges = 12;

std::unexpected<std::string> refuse(std::string_view message) { return std::unexpected(std::string(message)); }

}  // namespace

Check month_guard(std::int32_t year, std::uint32_t month) {
  // Unsigned differences, so a negative year fails like a large one.
  if (static_cast<std::uint32_t>(year) - 2000u < 101u && month - 1u < 12u) return {};
  return std::unexpected(std::string(kMonthRefused));
}

Check validate_time_ranges(const std::vector<TimeRange>& ranges) {
  if (ranges.size() > kMaxRanges) return refuse(kTooManyRanges);
  // Sorting a copy by start leaves the caller's order alone and reduces the overlap test to the
  // previous range. {60,120},{0,90} sorts to {0,90},{60,120}, and 60 < 90 is refused. Ranges that
  // only touch, such as 0–60 and 60–120, pass.
  std::vector<TimeRange> sorted = ranges;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const TimeRange& a, const TimeRange& b) { return a.startMin < b.startMin; });
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const TimeRange& r = sorted[i];
    bool fine = r.startMin >= 0 && r.endMin <= 1440 && r.startMin < r.endMin && r.startMin % 15 == 0 &&
                r.endMin % 15 == 0;
    if (!fine) return refuse(kBadRange);
    if (i > 0 && r.startMin < sorted[i - 1].endMin) return refuse(kOverlap);
  }
  return {};
}

Check validate_weekday_needs(const WeekOfRanges& week) {
  // An empty week passes, and each_present skips null days.
  if (!week.empty() && week.size() != 7) return refuse(kSevenDays);
  return each_present(week, [](const std::vector<TimeRange>& day) { return validate_time_ranges(day); });
}

Check validate_time_needs(const std::vector<TimeNeed>& needs, const std::vector<Role>& roles) {
  std::vector<TimeRange> ranges;
  ranges.reserve(needs.size());
  for (const TimeNeed& n : needs) ranges.push_back({n.startMin, n.endMin});
  if (auto r = validate_time_ranges(ranges); !r) return r;
  for (const TimeNeed& n : needs) {
    if (n.total < 0 || n.total > kMaxHeadcount) return refuse(kTotalRange);
    std::set<std::int64_t> seen;
    std::int64_t sum = 0;  // each count is at most 300 by then, so the sum cannot overflow
    for (const RoleNeed& rn : n.roles) {
      bool known = std::any_of(roles.begin(), roles.end(), [&](const Role& r) { return r.id == rn.roleId; });
      // An unknown role and a role named twice get the same message.
      if (!seen.insert(rn.roleId).second || !known) return refuse(kRoleChoice);
      if (rn.count < 0 || rn.count > kMaxHeadcount) return refuse(kRoleCount);
      sum += rn.count;
    }
    // For example, a total of 3 with role counts 2 and 2 gives a sum of 4, which is refused.
    if (n.total < sum) return refuse(kTotalBelowRoles);
  }
  return {};
}

}  // namespace harvo::model
