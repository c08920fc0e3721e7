#include "db/scheduling.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "db/staff.hpp"
#include "db/conditions.hpp"
#include "model/calendar.hpp"
#include "db/profiles.hpp"
#include "text/utf8.hpp"

namespace harvo::db {
namespace {

using model::TimeNeed;
using model::TimeRange;

constexpr std::string_view kTooManyRanges = "1日に登録できる時間帯は12個までです";
constexpr std::string_view kBadRange =
    "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください";
constexpr std::string_view kOverlap = "時間帯が重なっています";
constexpr std::string_view kSevenDays = "曜日の設定を7日分そろえてください";
constexpr std::string_view kSevenNeedDays = "人数の設定を7曜日分そろえてください";
constexpr std::string_view kTotalRange = "必要人数は0〜300人で入力してください";
constexpr std::string_view kRoleChoice = "役割の選択を確認してください";
constexpr std::string_view kRoleCount = "役割の人数は0〜300人で入力してください";
constexpr std::string_view kTotalBelowRoles = "合計の必要人数は、役割ごとの人数の合計以上にしてください";
constexpr std::string_view kTooMany = "登録できる条件の数を超えています";
constexpr std::string_view kProfile = "人数パターンの名前・番号を確認してください";
constexpr std::string_view kDate = "日付の設定を確認してください";
constexpr std::string_view kPair = "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています";
constexpr std::string_view kPatternChoice = "勤務パターンを選び直してください";
constexpr std::string_view kRestAfter = "勤務後の休みの選択を確認してください";
constexpr std::string_view kBreakInside = "休憩が勤務時間の中に収まるようにしてください";
constexpr std::string_view kBreakNoLongerFits =
    "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、自動設定へ戻してから保存してください";
constexpr std::string_view kRuleBeforeDelete =
    "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください";

constexpr std::size_t kMaxRanges = 12;
constexpr std::size_t kMaxProfiles = 100;
constexpr std::size_t kMaxDates = 10000;
constexpr std::size_t kMaxPairs = 500;
constexpr std::int64_t kMaxHeadcount = 300;

// start + length <= end, without overflow.
bool ends_by(std::int64_t start, std::int64_t length, std::int64_t end) {
  std::int64_t finish = 0;
  return !__builtin_add_overflow(start, length, &finish) && finish <= end;
}

std::unexpected<std::string> refuse(std::string_view message) { return std::unexpected(std::string(message)); }

// Checks a whole weekday list of present-or-null entries with `each`.
template <class Entry, class Each>
Check each_present(const std::vector<std::optional<Entry>>& week, Each each) {
  for (const auto& day : week) {
    if (!day) continue;
    if (auto r = each(*day); !r) return r;
  }
  return {};
}

}  // namespace

Result<model::SchedulingRules> load_scheduling_rules(Connection& conn) {
  auto body = conn.query_optional<std::optional<std::string>>("SELECT body FROM scheduling_rules WHERE id=1");
  if (!body) return std::unexpected(body.error());
  if (!*body || !**body) return model::SchedulingRules{};
  auto rules = model::scheduling_rules_from_text(***body);
  if (!rules) {
    return std::unexpected(Error::database("Conversion error from type Text at index: 0, " + rules.error()));
  }
  return std::move(*rules);
}

Result<std::int64_t> update_scheduling_rules_body(Connection& conn, std::string_view body) {
  return conn.execute("UPDATE scheduling_rules SET body=?1 WHERE id=1", body);
}

bool is_valid_date_text(std::string_view text) {
  // Only the written form "YYYY-MM-DD" counts, so the shape is checked digit by digit instead of
  // reading the date and writing it back (this runs for every duty of a company on each load).
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  auto number = [&](std::size_t from, std::size_t count) -> std::int32_t {
    std::int32_t n = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      n = n * 10 + (text[i] - '0');
    }
    return n;
  };
  const std::int32_t year = number(0, 4), month = number(5, 2), day = number(8, 2);
  if (year < 1900 || year > 2200 || month < 1 || month > 12) return false;
  return day >= 1 && static_cast<std::uint32_t>(day) <= model::days_in_month(year, static_cast<std::uint32_t>(month));
}

Check validate_time_ranges(const std::vector<TimeRange>& ranges) {
  if (ranges.size() > kMaxRanges) return refuse(kTooManyRanges);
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

Check validate_weekday_needs(const model::WeekOfRanges& week) {
  if (!week.empty() && week.size() != 7) return refuse(kSevenDays);
  return each_present(week, [](const std::vector<TimeRange>& day) { return validate_time_ranges(day); });
}

Check validate_time_needs(const std::vector<TimeNeed>& needs, const std::vector<model::Role>& roles) {
  std::vector<TimeRange> ranges;
  ranges.reserve(needs.size());
  for (const TimeNeed& n : needs) ranges.push_back({n.startMin, n.endMin});
  if (auto r = validate_time_ranges(ranges); !r) return r;
  for (const TimeNeed& n : needs) {
    if (n.total < 0 || n.total > kMaxHeadcount) return refuse(kTotalRange);
    std::set<std::int64_t> seen;
    std::int64_t sum = 0;  // each count is at most 300 by then, so the sum cannot overflow
    for (const model::RoleNeed& rn : n.roles) {
      bool known = std::any_of(roles.begin(), roles.end(), [&](const model::Role& r) { return r.id == rn.roleId; });
      if (!seen.insert(rn.roleId).second || !known) return refuse(kRoleChoice);
      if (rn.count < 0 || rn.count > kMaxHeadcount) return refuse(kRoleCount);
      sum += rn.count;
    }
    if (n.total < sum) return refuse(kTotalBelowRoles);
  }
  return {};
}

Check save_scheduling_rules_body(Connection& conn, const model::SchedulingRules& rules) {
  if (!rules.openingHours.empty() && rules.openingHours.size() != 7) return refuse(kSevenDays);
  if (auto r = each_present(rules.openingHours, [](const auto& day) { return validate_time_ranges(day); }); !r) {
    return r;
  }
  if (!rules.weekdayNeeds.empty() && rules.weekdayNeeds.size() != 7) return refuse(kSevenNeedDays);

  auto roles = read_roles(conn);
  if (!roles) return std::unexpected(roles.error().message);
  auto staff = read_staff(conn, true);
  if (!staff) return std::unexpected(staff.error().message);
  auto patterns = list_shift_patterns(conn);
  if (!patterns) return std::unexpected(patterns.error().message);

  if (rules.profiles.size() > kMaxProfiles || rules.dateNeeds.size() > kMaxDates || rules.pairs.size() > kMaxPairs) {
    return refuse(kTooMany);
  }
  auto needs_check = [&](const std::vector<TimeNeed>& needs) { return validate_time_needs(needs, *roles); };
  if (auto r = each_present(rules.weekdayNeeds, needs_check); !r) return r;

  std::set<std::string> profile_ids;
  for (const model::NeedProfile& p : rules.profiles) {
    bool id_fine = !p.id.empty() && p.id.size() <= 80 && profile_ids.insert(p.id).second;
    bool name_fine = !text::trim_white_space(p.name).empty() && text::code_point_count(p.name) <= 60;
    if (!id_fine || !name_fine) return refuse(kProfile);
    if (auto r = needs_check(p.needs); !r) return r;
  }

  std::set<std::string> dates;
  for (const model::DateNeeds& d : rules.dateNeeds) {
    if (!is_valid_date_text(d.date) || !dates.insert(d.date).second) return refuse(kDate);
    if (auto r = needs_check(d.needs); !r) return r;
  }

  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  auto staff_exists = [&](std::int64_t id) {
    return std::any_of(staff->begin(), staff->end(), [&](const model::Staff& s) { return s.id == id; });
  };
  for (const model::StaffPair& p : rules.pairs) {
    auto key = std::minmax(p.staffA, p.staffB);
    if (p.staffA == p.staffB || !staff_exists(p.staffA) || !staff_exists(p.staffB) || !pairs.insert(key).second) {
      return refuse(kPair);
    }
  }

  std::set<std::int64_t> ruled;
  for (const model::PatternRule& rule : rules.patternRules) {
    auto pattern = std::find_if(patterns->begin(), patterns->end(),
                                [&](const model::ShiftPattern& p) { return p.id == rule.patternId; });
    if (pattern == patterns->end()) return refuse(kPatternChoice);
    if (!ruled.insert(rule.patternId).second) return refuse(kRestAfter);
    if (rule.restAfter != "none" && rule.restAfter != "next_day" && rule.restAfter != "after_end") {
      return refuse(kRestAfter);
    }
    if (rule.breakStartMin) {
      std::int64_t start = *rule.breakStartMin;
      bool fits = start >= pattern->startMin && start % 15 == 0 && ends_by(start, pattern->breakMin, pattern->endMin);
      if (!fits) return refuse(kBreakInside);
    }
  }

  auto written = conn.execute(
      "INSERT INTO scheduling_rules(id,body) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET body=excluded.body",
      model::scheduling_rules_serialize(rules));
  if (!written) return std::unexpected(written.error().message);
  return {};
}

Check check_pattern_break_fit(Connection& conn, const model::PatternInput& pattern) {
  if (!pattern.id) return {};
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error().message);
  for (const model::PatternRule& rule : rules->patternRules) {
    if (rule.patternId != *pattern.id) continue;
    if (rule.breakStartMin) {
      std::int64_t start = *rule.breakStartMin;
      if (start < pattern.startMin || !ends_by(start, pattern.breakMin, pattern.endMin)) return refuse(kBreakNoLongerFits);
    }
    break;
  }
  return {};
}

Check check_pattern_rules_before_delete(Connection& conn, std::int64_t pattern_id) {
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error().message);
  for (const model::PatternRule& rule : rules->patternRules) {
    if (rule.patternId == pattern_id) return refuse(kRuleBeforeDelete);
  }
  return {};
}

}  // namespace harvo::db
