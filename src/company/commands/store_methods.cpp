/*
 * Runs one named settings method on a member store's own database on behalf of the company.
 * run_store_method finds the method in a fixed table and packs the connection, the arguments, the
 * read-only company document, the store id and the screen's month into a Call that each method
 * receives. Each method reads its arguments one by one and refuses with a fixed user text on a
 * failed check. Some checks go against the company document, such as duties on a pattern, roles
 * held by members and staff links, rather than the store database. is_write_method judges from the
 * name alone whether the caller must export and save the changed store.
 */
#include "company/commands/store_methods.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "company/commands/operation.hpp"
#include "company/planner/store_plans.hpp"
#include "company/records.hpp"
#include "db/conditions.hpp"
#include "db/cost_pin.hpp"
#include "db/coverage.hpp"
#include "db/legal_settings.hpp"
#include "db/scheduling.hpp"
#include "db/staff.hpp"
#include "error_text.hpp"
#include "json/record_write.hpp"
#include "model/plan_input.hpp"
#include "model/replies.hpp"
#include "model/calendar.hpp"
#include "model/scheduling_rules.hpp"
#include "model/time_checks.hpp"
#include "text/utf8.hpp"

namespace harvo::company {
namespace {

constexpr std::string_view kStoreNameMissing = "店舗名を入力してください";
constexpr std::string_view kRoleNameMissing = "役割名を入力してください";
constexpr std::string_view kPatternRefused = "勤務パターンの名前・時刻・休憩を確認してください";
constexpr std::string_view kPatternInUse = "勤務に使っているパターンは削除できません。名前や時間を編集してください";
constexpr std::string_view kRoleHeld = "職員に設定している役割は削除できません";
constexpr std::string_view kCellsRefused = "必要人数・役割・勤務パターンを確認してください";
constexpr std::string_view kCalendarRefused = "日付と営業区分を確認してください";
constexpr std::string_view kPairUnlinked = "この組み合わせは、元からこの店舗に登録されている職員を選んでください";
constexpr std::string_view kGroupRefused = "最低配置の名前と人数を確認してください";
constexpr std::string_view kPinLength = "暗証番号は4〜200文字で入力してください";
constexpr std::string_view kSettingUnknown = "働き方の設定項目を確認してください";
constexpr std::string_view kSettingNotNumber = "働き方の設定は数値で入力してください";
constexpr std::string_view kSettingRange = "働き方の設定値を確認してください";
constexpr std::string_view kSettingWhole = "時間・回数の設定は整数で入力してください";
constexpr std::string_view kSettingChoice = "働き方の選択肢を確認してください";
constexpr std::string_view kSettingMonth = "集計する月を確認してください";
constexpr std::string_view kSettingWeekday = "曜日を確認してください";
constexpr std::string_view kSettingRate = "割増率を確認してください";
constexpr std::string_view kNightWindow = "夜の勤務とみなす時間を確認してください";
constexpr std::string_view kNoSuchStore = "店舗を選んでください";

// A method answers a JSON value, not reply text: the config operation nests it in its own reply.
using Reply = Outcome<json::Value>;

// What one method sees. conn is the store's own database, and company is the company document,
// which the methods only read. year and month are the screen's month, used by
// get_scheduling_rules; the methods that take their own month read it from args instead.
struct Call {
  db::Connection& conn;
  const json::Value& args;
  const Company& company;
  std::int64_t store_id;
  std::int32_t year;
  std::uint32_t month;
};

// Turns a database result into a method reply. A failure becomes user text through user_result, a
// void success becomes JSON null, and any other value is converted with to_value.
template <class T>
Reply value_of(db::Result<T>&& r) {
  auto outcome = user_result(std::move(r));
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  if constexpr (std::is_void_v<T>) {
    return json::Value{};
  } else {
    return json::to_value(*outcome);
  }
}

// Unlike the store's own role commands, these answer null when no row changed: the company path
// refuses only what it lists itself (a blank name, a role a member holds).
Reply null_whatever_changed(db::Result<std::int64_t>&& changed) {
  if (!changed) return std::unexpected(user_error_text(changed.error()));
  return json::Value{};
}

bool blank(std::string_view text) { return text::trim_white_space(text).empty(); }
// Counts that must lie in 0..300, compared as unsigned so a negative one is out too.
bool headcount(std::int64_t n) { return static_cast<std::uint64_t>(n) <= 300; }

// One [key, value] pair of the legal settings: a text key and a text or null value, nothing else.
struct SettingArg {
  std::string key;
  std::optional<std::string> value;
};

// Found by the unqualified read in company_arg when it reads a vector<SettingArg>. It needs
// exactly two elements: the key is read as text and the value as optional text, so a JSON null
// gives an absent value.
json::ReadResult read(const json::Value& v, SettingArg& out) {
  if (!v.is_array() || v.as_array().size() != 2) return std::unexpected(json::invalid_type(v, "a key and a value"));
  if (auto r = json::read(v.as_array()[0], out.key); !r) return r;
  return json::read(v.as_array()[1], out.value);
}

// Arguments are read one at a time with company_arg, not bound up front like a command's: a
// method refuses on a failed check before it reads the arguments after it.
Reply get_store(Call& c) { return value_of(db::read_store(c.conn)); }

Reply save_store(Call& c) {
  auto store = company_arg<model::Store>(c.args, "store");
  if (!store) return std::unexpected(std::move(store.error()));
  // Only a blank name, or one of white space alone, is refused here. The other store fields go to
  // update_store_row as they were sent.
  if (blank(store->name)) return refuse(kStoreNameMissing);
  return value_of(db::update_store_row(c.conn, *store));
}

Reply list_patterns(Call& c) { return value_of(db::list_shift_patterns(c.conn)); }

Reply save_pattern(Call& c) {
  auto p = company_arg<model::PatternInput>(c.args, "pattern");
  if (!p) return std::unexpected(std::move(p.error()));
  // Checked left to right, so the length is only taken once both ends are in range.
  bool fits = !blank(p->name) && p->startMin >= 0 && p->startMin < 1440 && p->startMin < p->endMin &&
              p->endMin <= 2880 && p->breakMin >= 0 && p->breakMin < p->endMin - p->startMin;
  // Example: start 1320 (22:00), end 1800 (06:00 the next day) and break 60 fit. The start is
  // below 1440, the end lies within two days, and the break is shorter than the 480 minutes
  // between start and end.
  if (!fits) return refuse(kPatternRefused);
  // The store's own break rules come next, and their error text is passed on as it is.
  if (auto fit = db::check_pattern_break_fit(c.conn, *p); !fit) return std::unexpected(fit.error());
  return value_of(db::save_shift_pattern(c.conn, *p));
}

// Counts the company's duties at this store that name the pattern; duties with no pattern are
// skipped. Duties live in the company document, not in the store database, so this is where use of
// a pattern is known.
std::int64_t duties_on_pattern(const Call& c, std::int64_t pattern_id) {
  return std::ranges::count_if(c.company.duties, [&](const Duty& d) {
    return d.storeId == c.store_id && d.patternId && *d.patternId == pattern_id;
  });
}

Reply delete_pattern(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  // Rules that point at the pattern are checked in the store first, then duties in the company.
  // Either one refuses before anything is deleted.
  if (auto ok = db::check_pattern_rules_before_delete(c.conn, *id); !ok) return std::unexpected(ok.error());
  if (duties_on_pattern(c, *id) > 0) return refuse(kPatternInUse);
  return value_of(db::delete_shift_pattern(c.conn, *id));
}

Reply pattern_in_use(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  // Answers the count itself, 0 when the pattern is unused, not a yes or no.
  return json::Value(duties_on_pattern(c, *id));
}

Reply list_roles(Call& c) { return value_of(db::read_roles(c.conn)); }

Reply add_role(Call& c) {
  auto name = company_arg<std::string>(c.args, "name");
  if (!name) return std::unexpected(std::move(name.error()));
  if (blank(*name)) return refuse(kRoleNameMissing);
  return value_of(db::insert_role(c.conn, *name));
}

Reply rename_role(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto name = company_arg<std::string>(c.args, "name");
  if (!name) return std::unexpected(std::move(name.error()));
  if (blank(*name)) return refuse(kRoleNameMissing);
  // An id that matches no row still answers null, as long as the database call succeeds.
  return null_whatever_changed(db::rename_role_row(c.conn, *id, *name));
}

Reply set_role_active(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto active = company_arg<bool>(c.args, "active");
  if (!active) return std::unexpected(std::move(active.error()));
  return null_whatever_changed(db::set_role_active_row(c.conn, *id, *active));
}

Reply role_usage(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  return value_of(db::count_role_usage(c.conn, *id));
}

Reply delete_role(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  // Only memberships of this store count. A role id held by a person at another store does not
  // block the deletion here.
  for (const Person& p : c.company.people)
    for (const Membership& m : p.memberships)
      if (m.storeId == c.store_id && std::ranges::find(m.roleIds, *id) != m.roleIds.end()) return refuse(kRoleHeld);
  return null_whatever_changed(db::delete_role_row(c.conn, *id));
}

Reply get_needs(Call& c) {
  auto kind = company_arg<std::string>(c.args, "dayKind");
  if (!kind) return std::unexpected(std::move(kind.error()));
  return value_of(db::read_need_default(c.conn, *kind));
}

using ReplaceCells = db::Result<void> (*)(db::Connection&, std::string_view, const std::vector<model::NeedCell>&);

// The cells of a day kind or of one date; they are checked before the key naming the day is read.
Reply save_cells(Call& c, std::string_view day_key, ReplaceCells replace) {
  auto cells = company_arg<std::vector<model::NeedCell>>(c.args, "cells");
  if (!cells) return std::unexpected(std::move(cells.error()));
  if (auto ok = validate_store_method_input(c.conn, *cells); !ok) return std::unexpected(ok.error());
  auto day = company_arg<std::string>(c.args, day_key);
  if (!day) return std::unexpected(std::move(day.error()));
  return value_of(replace(c.conn, *day, *cells));
}

// save_needs and save_need_override share save_cells and differ only in the key that names the day
// and in the replace function.
Reply save_needs(Call& c) { return save_cells(c, "dayKind", db::replace_need_default); }

Reply get_need_override(Call& c) {
  auto date = company_arg<std::string>(c.args, "date");
  if (!date) return std::unexpected(std::move(date.error()));
  return value_of(db::read_need_override(c.conn, *date));
}

Reply save_need_override(Call& c) { return save_cells(c, "date", db::replace_need_override); }

Reply list_calendar(Call& c) {
  auto year = company_arg<std::int32_t>(c.args, "year");
  if (!year) return std::unexpected(std::move(year.error()));
  auto month = company_arg<std::uint32_t>(c.args, "month");
  if (!month) return std::unexpected(std::move(month.error()));
  // month_guard checks the year and month from the arguments, not the screen's month.
  if (auto g = model::month_guard(*year, *month); !g) return std::unexpected(g.error());
  return value_of(db::list_calendar_days(c.conn, *year, *month));
}

Reply save_calendar_day(Call& c) {
  auto date = company_arg<std::string>(c.args, "date");
  if (!date) return std::unexpected(std::move(date.error()));
  auto kind = company_arg<std::string>(c.args, "kind");
  if (!kind) return std::unexpected(std::move(kind.error()));
  // The date text must be valid and the kind must be one of the five listed. The note is read only
  // after both pass.
  constexpr std::string_view kinds[] = {"normal", "busy", "quiet", "closed", "open"};
  if (!model::is_valid_date_text(*date) || std::ranges::find(kinds, *kind) == std::end(kinds))
    return refuse(kCalendarRefused);
  auto note = company_arg<std::string>(c.args, "note");
  if (!note) return std::unexpected(std::move(note.error()));
  return value_of(db::upsert_calendar_day(c.conn, *date, *kind, *note));
}

// The store's month as the company plans it: its staff ids are person ids.
Outcome<model::PlanInput> member_plan(const Call& c, std::int32_t year, std::uint32_t month) {
  // Plans are built for the whole company for the month, and the one for this store is picked. A
  // store id with no plan is refused.
  auto plans = build_store_plan_inputs(c.company, year, month);
  if (!plans) return std::unexpected(std::move(plans.error()));
  auto it = plans->find(c.store_id);
  if (it == plans->end()) return refuse(kNoSuchStore);
  return std::move(it->second);
}

// The stored rules with their pairs in person ids, as the month's plan input carries them.
Reply get_scheduling_rules(Call& c) {
  auto rules = db::load_scheduling_rules(c.conn);
  if (!rules) return std::unexpected(user_error_text(rules.error()));
  auto plan = member_plan(c, c.year, c.month);
  if (!plan) return std::unexpected(std::move(plan.error()));
  // Only the pairs are taken from the plan, and every other rule field stays as stored. The reply
  // therefore shows the pairs in person ids, while the store database keeps staff ids.
  rules->pairs = std::move(plan->rules.pairs);
  return json::to_value(*rules);
}

Reply build_plan_input(Call& c) {
  auto year = company_arg<std::int32_t>(c.args, "year");
  if (!year) return std::unexpected(std::move(year.error()));
  auto month = company_arg<std::uint32_t>(c.args, "month");
  if (!month) return std::unexpected(std::move(month.error()));
  if (auto g = model::month_guard(*year, *month); !g) return std::unexpected(g.error());
  auto plan = member_plan(c, *year, *month);
  if (!plan) return std::unexpected(std::move(plan.error()));
  return model::plan_input_to_value(*plan);
}

// Pairs arrive in person ids; the store's own rules keep its own staff ids.
Reply save_scheduling_rules(Call& c) {
  auto rules = company_arg<model::SchedulingRules>(c.args, "rules");
  if (!rules) return std::unexpected(std::move(rules.error()));
  // Maps a person id to this store's staff id through the company's source links. The first link
  // that matches both the store and the person wins.
  auto staff_of = [&](std::int64_t person) -> std::optional<std::int64_t> {
    for (const SourceLink& link : c.company.sources)
      if (link.storeId == c.store_id && link.personId == person) return link.staffId;
    return std::nullopt;
  };
  for (model::StaffPair& pair : rules->pairs) {
    // Both sides of every pair are rewritten in place. The first person with no link at this store
    // refuses the whole save before anything is written.
    for (std::int64_t* side : {&pair.staffA, &pair.staffB}) {
      auto staff = staff_of(*side);
      if (!staff) return refuse(kPairUnlinked);
      *side = *staff;
    }
  }
  // This error is passed on as returned, without user_error_text, unlike the results of
  // load_scheduling_rules and the other store calls.
  if (auto r = db::save_scheduling_rules_body(c.conn, *rules); !r) return std::unexpected(r.error());
  return json::Value{};
}

Reply list_staff(Call& c) {
  std::vector<model::Staff> members;
  for (const Person& p : c.company.people) {
    // Each person is added once at most, and the first membership at this store supplies the roles
    // that replace the staff record's own. A person with no membership here is left out.
    auto m = std::ranges::find(p.memberships, c.store_id, &Membership::storeId);
    if (m == p.memberships.end()) continue;
    model::Staff staff = p.staff;
    staff.roleIds = m->roleIds;
    members.push_back(std::move(staff));
  }
  return json::to_value(members);
}

Reply list_coverage_groups(Call& c) { return value_of(db::read_coverage_groups(c.conn)); }

Reply save_coverage_group(Call& c) {
  auto group = company_arg<model::CoverageGroupInput>(c.args, "group");
  if (!group) return std::unexpected(std::move(group.error()));
  // Each of the three headcounts must lie in 0..300. A negative one turns into a huge unsigned
  // value and fails too.
  if (blank(group->name) || !headcount(group->normal) || !headcount(group->busy) || !headcount(group->quiet))
    return refuse(kGroupRefused);
  return value_of(db::upsert_coverage_group(c.conn, *group));
}

Reply delete_coverage_group(Call& c) {
  auto id = company_arg<std::int64_t>(c.args, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  return value_of(db::remove_coverage_group(c.conn, *id));
}

Reply list_wishes(Call& c) {
  auto year = company_arg<std::int32_t>(c.args, "year");
  if (!year) return std::unexpected(std::move(year.error()));
  auto month = company_arg<std::uint32_t>(c.args, "month");
  if (!month) return std::unexpected(std::move(month.error()));
  // Wishes are filtered from the company document by date prefix, not from the store database. For
  // example, year 2026 and month 4 keep the dates that begin with "2026-04-".
  const std::string prefix = month_prefix(*year, *month);
  std::vector<model::DayWish> wishes;
  for (const DayWish& w : c.company.wishes)
    if (w.date.starts_with(prefix)) wishes.push_back(w);
  return json::to_value(wishes);
}

Reply get_legal_settings(Call& c) { return value_of(db::load_legal_settings(c.conn)); }

// A number in plain decimal notation (sign, digits, fraction, exponent) or inf, infinity or nan in
// any letter case; nothing around it.
std::optional<double> setting_number(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  // One leading sign is taken off here and applied at the end, so "+5" and "-5" both read,
  // although from_chars refuses a leading plus. A second sign right after it, as in "--5", is
  // refused. Any '(' is refused as well, which rules out the nan(...) form that from_chars
  // accepts.
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || rest.front() == '+' || rest.front() == '-' || rest.find('(') != std::string_view::npos)
    return std::nullopt;
  double n = 0;
  auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), n, std::chars_format::general);
  // A result out of the double range is still a number in standard notation: infinity or zero.
  if (ec == std::errc::result_out_of_range) {
    // A minus after the first e or E means the value underflowed, so "1e-400" becomes 0. Otherwise
    // it overflowed, so "1e400" becomes infinity, which the range check later refuses.
    bool tiny = rest.find_first_of("eE") != std::string_view::npos &&
                rest.substr(rest.find_first_of("eE") + 1).starts_with('-');
    n = tiny ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc{}) {
    return std::nullopt;
  }
  // Trailing text such as "5x" or a space is refused; from_chars stops in front of it.
  if (end != rest.data() + rest.size()) return std::nullopt;
  return negative ? -n : n;
}

// Answers the first problem text for one pair, or none. On a database failure the text is put into
// db_error and a view of it is returned, so db_error must outlive the refusal built from that
// view.
std::optional<std::string_view> setting_problem(db::Connection& conn, const SettingArg& pair, std::string& db_error) {
  auto known = conn.query_value<bool>("SELECT EXISTS(SELECT 1 FROM legal_setting WHERE key=?1)", pair.key);
  if (!known) {
    db_error = user_error_text(known.error());
    return std::string_view(db_error);
  }
  if (!*known) return kSettingUnknown;
  // Once the key is known, a null value passes with no further checks.
  if (!pair.value) return std::nullopt;
  auto n = setting_number(*pair.value);
  if (!n) return kSettingNotNumber;
  // Every value must be finite and lie in 0..10,000,000 before the ranges for particular keys
  // apply.
  if (!std::isfinite(*n) || *n < 0 || *n > 10'000'000) return kSettingRange;
  const std::string_view key = pair.key;
  const bool rate = key.starts_with("rate_");
  // Only keys that begin with rate_ may have a fraction, such as 1.25; every other key needs a
  // whole number.
  if (!rate && std::trunc(*n) != *n) return kSettingWhole;
  if (key == "has_36" || key == "flex_work" || key == "special_clause" || key == "special_workplace") {
    if (*n != 0 && *n != 1) return kSettingChoice;
  } else if (key == "total_avg_months" || key == "ot_year_start_month") {
    if (*n < 1 || *n > 12) return kSettingMonth;
  } else if (key == "week_start" || key == "legal_holiday_weekday") {
    // Weekday keys allow 0..6; the lower bound comes from the non-negative check above.
    if (*n > 6) return kSettingWeekday;
  } else if (rate && *n > 10) {
    return kSettingRate;
  }
  return std::nullopt;
}

Reply save_legal_settings(Call& c) {
  auto sent = company_arg<std::vector<SettingArg>>(c.args, "pairs");
  if (!sent) return std::unexpected(std::move(sent.error()));
  std::string db_error;
  // Every pair is checked before any is stored, so one bad pair stores nothing.
  for (const SettingArg& pair : *sent)
    if (auto problem = setting_problem(c.conn, pair, db_error)) return refuse(*problem);
  std::vector<db::SettingPair> pairs;
  for (SettingArg& p : *sent) pairs.emplace_back(std::move(p.key), std::move(p.value));
  if (auto r = db::store_legal_settings(c.conn, pairs); !r) return std::unexpected(user_error_text(r.error()));
  auto settings = db::load_legal_settings(c.conn);
  if (!settings) return std::unexpected(user_error_text(settings.error()));
  // The night window is checked on the settings as they stand after the write, since one pair may
  // change only one end of it. The refusal comes after the pairs are stored, but
  // run_config_operation returns on it before exporting, so they never reach the company document.
  // Example: from 1320 to 300 fails because to must be above from, while to 1740 passes because
  // 1740 is at most 1320+1440.
  const std::int64_t from = settings->nightFromMin, to = settings->nightToMin;
  if (!(from < 1440 && from < to && to <= from + 1440)) return refuse(kNightWindow);
  return json::Value{};
}

Reply set_cost_lock(Call& c) {
  auto on = company_arg<bool>(c.args, "on");
  if (!on) return std::unexpected(std::move(on.error()));
  auto pin_read = company_arg<std::optional<std::string>>(c.args, "pin");
  if (!pin_read) return std::unexpected(std::move(pin_read.error()));
  const std::optional<std::string>& pin = *pin_read;
  // Turning the lock on needs a pin of at most 200 code points and at least 4 once white space is
  // trimmed, so "  12  " is refused. Turning it off accepts any pin or none.
  if (*on && (!pin || text::code_point_count(*pin) > 200 || text::code_point_count(text::trim_white_space(*pin)) < 4))
    return refuse(kPinLength);
  // When no pin is sent, an empty view is passed on.
  return value_of(db::write_cost_lock(c.conn, *on, pin ? std::string_view(*pin) : std::string_view()));
}

Reply check_pin(Call& c) {
  auto pin = company_arg<std::string>(c.args, "pin");
  if (!pin) return std::unexpected(std::move(pin.error()));
  return value_of(db::verify_cost_pin(c.conn, *pin));
}

struct Method {
  std::string_view name;
  Reply (*run)(Call&);
};

// These names are what the page sends as the method. is_write_method reads the same names by
// prefix, so a new method that writes must begin with one of its prefixes, or its changes are not
// exported.
constexpr Method kMethods[] = {
    {"get_store", get_store},
    {"save_store", save_store},
    {"list_patterns", list_patterns},
    {"save_pattern", save_pattern},
    {"delete_pattern", delete_pattern},
    {"pattern_in_use", pattern_in_use},
    {"list_roles", list_roles},
    {"add_role", add_role},
    {"rename_role", rename_role},
    {"set_role_active", set_role_active},
    {"role_usage", role_usage},
    {"delete_role", delete_role},
    {"get_needs", get_needs},
    {"save_needs", save_needs},
    {"get_need_override", get_need_override},
    {"save_need_override", save_need_override},
    {"list_calendar", list_calendar},
    {"save_calendar_day", save_calendar_day},
    {"get_scheduling_rules", get_scheduling_rules},
    {"save_scheduling_rules", save_scheduling_rules},
    {"list_staff", list_staff},
    {"list_coverage_groups", list_coverage_groups},
    {"save_coverage_group", save_coverage_group},
    {"delete_coverage_group", delete_coverage_group},
    {"build_plan_input", build_plan_input},
    {"list_wishes", list_wishes},
    {"get_legal_settings", get_legal_settings},
    {"save_legal_settings", save_legal_settings},
    {"set_cost_lock", set_cost_lock},
    {"check_pin", check_pin},
};

}  // namespace

// Judges by prefix alone. set_role_active and set_cost_lock count as writes through set_, while
// check_pin, pattern_in_use, role_usage, build_plan_input and the get_ and list_ methods do not.
bool is_write_method(std::string_view method) {
  for (std::string_view prefix : {"save_", "delete_", "add_", "rename_", "set_"})
    if (method.starts_with(prefix)) return true;
  return false;
}

Outcome<void> validate_store_method_input(db::Connection& store,
                                                             const std::vector<model::NeedCell>& cells) {
  // An empty list passes without reading the roles or patterns.
  if (cells.empty()) return {};
  auto roles = db::read_roles(store);
  if (!roles) return std::unexpected(user_error_text(roles.error()));
  auto patterns = db::list_shift_patterns(store);
  if (!patterns) return std::unexpected(user_error_text(patterns.error()));
  for (const model::NeedCell& cell : cells) {
    // Each cell needs a headcount of 0..300, plus a role id and a pattern id that exist in this
    // store. The first cell that fails refuses the whole list.
    bool ok = headcount(cell.count) && std::ranges::find(*roles, cell.roleId, &model::Role::id) != roles->end() &&
              std::ranges::find(*patterns, cell.patternId, &model::ShiftPattern::id) != patterns->end();
    if (!ok) return refuse(kCellsRefused);
  }
  return {};
}

Outcome<json::Value> run_store_method(db::Connection& store, std::string_view method,
                                                         const json::Value& args, const Company& company,
                                                         std::int64_t store_id, std::int32_t year,
                                                         std::uint32_t month) {
  auto it = std::ranges::find(kMethods, method, &Method::name);
  // An unknown name is refused before any argument is read.
  if (it == std::end(kMethods)) return refuse(kUnknownStoreMethod);
  Call call{store, args, company, store_id, year, month};
  return it->run(call);
}

}  // namespace harvo::company
