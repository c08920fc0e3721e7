// The shop's conditions: shift patterns, needs per day kind and per date, the calendar, coverage
// groups and the scheduling rules document.

#include <algorithm>
#include <mutex>

#include "commands/body_helpers.hpp"
#include "error_text.hpp"
#include "text/utf8.hpp"
#include "commands/command_table.hpp"
#include "commands/guards.hpp"
#include "db/conditions.hpp"
#include "db/coverage.hpp"
#include "db/profiles.hpp"
#include "db/scheduling.hpp"
#include "model/scheduling_rules.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {
namespace {

// Only save_scheduling_rules uses this sentence; it asks company_mode_enabled itself rather than
// going through company_mode_guard, so the rules get this text instead of kCompanyModeRefused.
constexpr std::string_view kRulesInCompanyMode = "条件は複数店舗の管理画面から変更してください";




// Reads take db.mutex like the writes do, but listing patterns has no company-mode guard, so it
// answers in either mode.
Outcome<std::vector<model::ShiftPattern>> list_patterns(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  return user_result(db::list_shift_patterns(db.conn));
}

// The input checks run before the lock, so a refused pattern never waits on the mutex; a name of
// only white space counts as missing.
Outcome<std::int64_t> save_pattern(startup::Db& db, const model::PatternInput& input) {
  if (text::trim_white_space(input.name).empty()) return refuse(kNameMissing);
  // An end equal to the start is refused as well, so every stored pattern has a length of at least
  // one minute.
  if (input.endMin <= input.startMin) return refuse(kEndBeforeStart);
  // The break is clamped on this copy, which is what gets checked and saved.
  model::PatternInput p = input;
  // endMin > startMin here, so the length is positive; a length beyond int64 cannot be a break.
  std::uint64_t length = static_cast<std::uint64_t>(p.endMin) - static_cast<std::uint64_t>(p.startMin);
  // The break is clamped into the span: with 540 to 1020 (a span of 480), a break of 600 becomes
  // 480 and a break of -15 becomes 0.
  if (p.breakMin < 0) p.breakMin = 0;
  // The comparison is done as uint64 after the break was made non-negative, and the cast back only
  // happens when the length is below a break that is itself at most INT64_MAX, so it fits.
  if (static_cast<std::uint64_t>(p.breakMin) > length) p.breakMin = static_cast<std::int64_t>(length);
  std::lock_guard lock(db.mutex);
  // The mode is read from the same connection under the lock, so it cannot change between this
  // check and the save.
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  // The fit check against stored data runs under the same lock as the save that follows it.
  if (auto c = db::check_pattern_break_fit(db.conn, p); !c) return std::unexpected(c.error());
  return user_result(db::save_shift_pattern(db.conn, p));
}

// The guard's own Outcome<void> is returned unchanged, and the rule check must pass before
// anything is deleted.
Outcome<void> delete_pattern(startup::Db& db, std::int64_t id) {
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return g;
  if (auto c = db::check_pattern_rules_before_delete(db.conn, id); !c) return std::unexpected(c.error());
  return user_result(db::delete_shift_pattern(db.conn, id));
}

// Answers a count for the pattern id and has no company-mode guard.
Outcome<std::int64_t> pattern_in_use(startup::Db& db, std::int64_t id) {
  std::lock_guard lock(db.mutex);
  return user_result(db::query_count_i64(db.conn, id));
}

// The day kind is handed to the database layer as sent, without checks here.
Outcome<std::vector<model::NeedCell>> get_needs(startup::Db& db, const std::string& day_kind) {
  std::lock_guard lock(db.mutex);
  return user_result(db::read_need_default(db.conn, day_kind));
}

// The cells go to guarded_write's callback as sent, with no checks in this body.
Outcome<void> save_needs(startup::Db& db, const std::string& day_kind, const std::vector<model::NeedCell>& cells) {
  return guarded_write(db, [&](db::Connection& c) { return db::replace_need_default(c, day_kind, cells); });
}

Outcome<std::vector<model::NeedCell>> get_need_override(startup::Db& db, const std::string& date) {
  std::lock_guard lock(db.mutex);
  return user_result(db::read_need_override(db.conn, date));
}

Outcome<void> save_need_override(startup::Db& db, const std::string& date, const std::vector<model::NeedCell>& cells) {
  return guarded_write(db, [&](db::Connection& c) { return db::replace_need_override(c, date, cells); });
}

// A bad year or month is refused before the lock is taken, so the database is never touched for
// it.
Outcome<std::vector<db::CalendarDay>> list_calendar(startup::Db& db, std::int32_t year, std::uint32_t month) {
  if (auto g = month_guard(year, month); !g) return std::unexpected(g.error());
  std::lock_guard lock(db.mutex);
  return user_result(db::list_calendar_days(db.conn, year, month));
}

// The date, kind and note are passed on as sent.
Outcome<void> save_calendar_day(startup::Db& db, const std::string& date, const std::string& kind,
                                const std::string& note) {
  return guarded_write(db, [&](db::Connection& c) { return db::upsert_calendar_day(c, date, kind, note); });
}

Outcome<std::vector<model::CoverageGroup>> list_coverage_groups(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  return user_result(db::read_coverage_groups(db.conn));
}

// As in save_pattern, a blank name is refused before locking, and the upsert answers the group's
// id.
Outcome<std::int64_t> save_coverage_group(startup::Db& db, const model::CoverageGroupInput& group) {
  if (text::trim_white_space(group.name).empty()) return refuse(kNameMissing);
  std::lock_guard lock(db.mutex);
  if (auto g = company_mode_guard(db.conn); !g) return std::unexpected(g.error());
  return user_result(db::upsert_coverage_group(db.conn, group));
}

Outcome<void> delete_coverage_group(startup::Db& db, std::int64_t id) {
  return guarded_write(db, [&](db::Connection& c) { return db::remove_coverage_group(c, id); });
}

// Reading the rules has no company-mode guard, unlike saving them.
Outcome<model::SchedulingRules> get_scheduling_rules(startup::Db& db) {
  std::lock_guard lock(db.mutex);
  return user_result(db::load_scheduling_rules(db.conn));
}

// An error in asking for the mode is returned as is, without going through user_result.
Outcome<void> save_scheduling_rules(startup::Db& db, const model::SchedulingRules& rules) {
  std::lock_guard lock(db.mutex);
  auto on = company_mode_enabled(db.conn);
  if (!on) return std::unexpected(on.error());
  if (*on) return refuse(kRulesInCompanyMode);
  // Any failure from the save is returned as is, and success is reduced to an empty Outcome.
  if (auto r = db::save_scheduling_rules_body(db.conn, rules); !r) return std::unexpected(r.error());
  return {};
}

}  // namespace

// Each entry binds a command name to its body, with the JSON argument keys (such as dayKind) named
// here and matched to the body's parameters in order.
void add_conditions_commands(std::vector<Command>& table) {
  using model::NeedCell;
  table.push_back({"list_patterns", commands::bind(list_patterns, DbInput{})});
  table.push_back({"save_pattern", commands::bind(save_pattern, DbInput{}, Arg<model::PatternInput>{"pattern"})});
  table.push_back({"delete_pattern", commands::bind(delete_pattern, DbInput{}, Arg<std::int64_t>{"id"})});
  table.push_back({"pattern_in_use", commands::bind(pattern_in_use, DbInput{}, Arg<std::int64_t>{"id"})});
  table.push_back({"get_needs", commands::bind(get_needs, DbInput{}, Arg<std::string>{"dayKind"})});
  table.push_back({"save_needs", commands::bind(save_needs, DbInput{}, Arg<std::string>{"dayKind"},
                                                Arg<std::vector<NeedCell>>{"cells"})});
  table.push_back({"get_need_override", commands::bind(get_need_override, DbInput{}, Arg<std::string>{"date"})});
  table.push_back({"save_need_override", commands::bind(save_need_override, DbInput{}, Arg<std::string>{"date"},
                                                        Arg<std::vector<NeedCell>>{"cells"})});
  table.push_back({"list_calendar", commands::bind(list_calendar, DbInput{}, Arg<std::int32_t>{"year"},
                                                   Arg<std::uint32_t>{"month"})});
  table.push_back({"save_calendar_day", commands::bind(save_calendar_day, DbInput{}, Arg<std::string>{"date"},
                                                       Arg<std::string>{"kind"}, Arg<std::string>{"note"})});
  table.push_back({"list_coverage_groups", commands::bind(list_coverage_groups, DbInput{})});
  table.push_back({"save_coverage_group",
                   commands::bind(save_coverage_group, DbInput{}, Arg<model::CoverageGroupInput>{"group"})});
  table.push_back({"delete_coverage_group", commands::bind(delete_coverage_group, DbInput{}, Arg<std::int64_t>{"id"})});
  table.push_back({"get_scheduling_rules", commands::bind(get_scheduling_rules, DbInput{})});
  table.push_back({"save_scheduling_rules",
                   commands::bind(save_scheduling_rules, DbInput{}, Arg<model::SchedulingRules>{"rules"})});
}

}  // namespace harvo::commands
