/*
 * Reads and writes the single scheduling rules document, kept as text in row 1 of
 * scheduling_rules, and checks a document before it is saved. The checks run in two stages:
 * check_rules_shape needs nothing of the store, and check_rules_against compares the document with
 * the store's roles, staff and patterns. save_scheduling_rules_body runs the first stage before it
 * reads the store at all. The pattern checks reload the stored document, so that editing or
 * deleting a pattern cannot leave a pattern rule behind that no longer fits.
 */
#include "db/scheduling.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "db/staff.hpp"
#include "db/conditions.hpp"
#include "model/calendar.hpp"
#include "model/time_checks.hpp"
#include "db/profiles.hpp"
#include "text/utf8.hpp"

namespace harvo::db {
namespace {

using model::TimeNeed;
using model::TimeRange;

constexpr std::string_view kSevenNeedDays = "人数の設定を7曜日分そろえてください";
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

// Counts beyond these answer kTooMany before any single entry is looked at.
constexpr std::size_t kMaxProfiles = 100;
constexpr std::size_t kMaxDates = 10000;
constexpr std::size_t kMaxPairs = 500;

// start + length <= end, without overflow.
bool ends_by(std::int64_t start, std::int64_t length, std::int64_t end) {
  // An overflowing sum counts as not ending by `end`, so a huge break length is refused rather
  // than wrapping round to a small sum.
  std::int64_t finish = 0;
  return !__builtin_add_overflow(start, length, &finish) && finish <= end;
}

std::unexpected<std::string> refuse(std::string_view message) { return std::unexpected(std::string(message)); }

}  // namespace

Result<model::SchedulingRules> load_scheduling_rules(Connection& conn, const json::Bound* bound) {
  auto body = conn.query_optional<std::optional<std::string>>("SELECT body FROM scheduling_rules WHERE id=1");
  if (!body) return std::unexpected(body.error());
  // A missing row and a NULL body both read as the empty document.
  if (!*body || !**body) return model::SchedulingRules{};
  auto rules = model::scheduling_rules_from_text(***body, bound);
  if (!rules) {
    // The parser's text is appended to wording in the form of SQLite's own conversion failure, so
    // the error reads as a database error of the conversion sort.
    return std::unexpected(Error::database("Conversion error from type Text at index: 0, " + rules.error()));
  }
  return std::move(*rules);
}

Result<std::int64_t> update_scheduling_rules_body(Connection& conn, std::string_view body) {
  // Answers the number of rows changed: 0 when row 1 is missing, and no row is inserted.
  return conn.execute("UPDATE scheduling_rules SET body=?1 WHERE id=1", body);
}

namespace {

// The checks that need nothing of the store, which come before it is read.
Check check_rules_shape(const model::SchedulingRules& rules) {
  if (auto r = model::validate_weekday_needs(rules.openingHours); !r) {
    return r;
  }
  // weekdayNeeds is either empty or holds exactly one entry per weekday, so a list of 6 or 8
  // entries is refused.
  if (!rules.weekdayNeeds.empty() && rules.weekdayNeeds.size() != 7) return refuse(kSevenNeedDays);
  return {};
}

Check check_rules_against(const model::SchedulingRules& rules, const std::vector<model::Role>& roles,
                          const std::vector<model::Staff>& staff, const std::vector<model::ShiftPattern>& patterns) {
  if (rules.profiles.size() > kMaxProfiles || rules.dateNeeds.size() > kMaxDates || rules.pairs.size() > kMaxPairs) {
    return refuse(kTooMany);
  }
  auto needs_check = [&](const std::vector<TimeNeed>& needs) { return model::validate_time_needs(needs, roles); };
  if (auto r = model::each_present(rules.weekdayNeeds, needs_check); !r) return r;

  std::set<std::string> profile_ids;
  for (const model::NeedProfile& p : rules.profiles) {
    // The id limit is counted in bytes and the name limit in code points; a repeated id fails
    // through the set's insert.
    bool id_fine = !p.id.empty() && p.id.size() <= 80 && profile_ids.insert(p.id).second;
    bool name_fine = !text::trim_white_space(p.name).empty() && text::code_point_count(p.name) <= 60;
    if (!id_fine || !name_fine) return refuse(kProfile);
    if (auto r = needs_check(p.needs); !r) return r;
  }

  std::set<std::string> dates;
  for (const model::DateNeeds& d : rules.dateNeeds) {
    if (!model::is_valid_date_text(d.date) || !dates.insert(d.date).second) return refuse(kDate);
    if (auto r = needs_check(d.needs); !r) return r;
  }

  std::set<std::pair<std::int64_t, std::int64_t>> pairs;
  auto staff_exists = [&](std::int64_t id) {
    return std::any_of(staff.begin(), staff.end(), [&](const model::Staff& s) { return s.id == id; });
  };
  for (const model::StaffPair& p : rules.pairs) {
    // minmax makes (5,3) the same key as (3,5), so a pair entered both ways counts as a duplicate.
    auto key = std::minmax(p.staffA, p.staffB);
    if (p.staffA == p.staffB || !staff_exists(p.staffA) || !staff_exists(p.staffB) || !pairs.insert(key).second) {
      return refuse(kPair);
    }
  }

  std::set<std::int64_t> ruled;
  for (const model::PatternRule& rule : rules.patternRules) {
    auto pattern = std::find_if(patterns.begin(), patterns.end(),
                                [&](const model::ShiftPattern& p) { return p.id == rule.patternId; });
    if (pattern == patterns.end()) return refuse(kPatternChoice);
    // A second rule for the same pattern is refused with the rest-after text.
    if (!ruled.insert(rule.patternId).second) return refuse(kRestAfter);
    if (rule.restAfter != "none" && rule.restAfter != "next_day" && rule.restAfter != "after_end") {
      return refuse(kRestAfter);
    }
    if (rule.breakStartMin) {
      std::int64_t start = *rule.breakStartMin;
      // For example, a pattern from 540 to 1020 with a 60-minute break accepts a start of 960
      // (960+60=1020). It refuses 990, which ends at 1050, and 965, which is not a step of 15.
      bool fits = start >= pattern->startMin && start % 15 == 0 && ends_by(start, pattern->breakMin, pattern->endMin);
      if (!fits) return refuse(kBreakInside);
    }
  }
  return {};
}

}  // namespace

Check check_scheduling_rules(const model::SchedulingRules& rules, const std::vector<model::Role>& roles,
                             const std::vector<model::Staff>& staff, const std::vector<model::ShiftPattern>& patterns) {
  if (auto r = check_rules_shape(rules); !r) return r;
  return check_rules_against(rules, roles, staff, patterns);
}

Check save_scheduling_rules_body(Connection& conn, const model::SchedulingRules& rules) {
  if (auto r = check_rules_shape(rules); !r) return r;
  auto roles = read_roles(conn);
  // The store's lists are read only after the shape check passes, and each read failure answers
  // the database's own message.
  if (!roles) return std::unexpected(roles.error().message);
  auto staff = read_staff(conn, true);
  if (!staff) return std::unexpected(staff.error().message);
  auto patterns = list_shift_patterns(conn);
  if (!patterns) return std::unexpected(patterns.error().message);
  if (auto r = check_rules_against(rules, *roles, *staff, *patterns); !r) return r;

  // Unlike update_scheduling_rules_body, this upsert creates row 1 when it is missing.
  auto written = conn.execute(
      "INSERT INTO scheduling_rules(id,body) VALUES(1,?1) ON CONFLICT(id) DO UPDATE SET body=excluded.body",
      model::scheduling_rules_serialize(rules));
  if (!written) return std::unexpected(written.error().message);
  return {};
}

Check check_pattern_break_fit(Connection& conn, const model::PatternInput& pattern) {
  // A pattern with no id is new, so no rule can name it yet.
  if (!pattern.id) return {};
  auto rules = load_scheduling_rules(conn);
  if (!rules) return std::unexpected(rules.error().message);
  for (const model::PatternRule& rule : rules->patternRules) {
    if (rule.patternId != *pattern.id) continue;
    if (rule.breakStartMin) {
      std::int64_t start = *rule.breakStartMin;
      // Only the break's start and end are checked here, against the new times, and only the first
      // rule for the pattern is looked at.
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
    // Any rule that names the pattern blocks the deletion until that rule is removed and saved.
    if (rule.patternId == pattern_id) return refuse(kRuleBeforeDelete);
  }
  return {};
}

}  // namespace harvo::db
