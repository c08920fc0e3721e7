/*
 * Checks the command dispatcher's table against a protocol list written out here: each command's
 * name, the managed inputs it needs, and its arguments with their kinds in decoding order. The
 * first test compares the two sets of names in both directions and catches a command given two
 * rows. The second withholds each input in turn, then sends each argument missing or of the wrong
 * kind. It grows the argument object key by key with values from good(), so each call fails at the
 * key under test. Host owns one of each input and hands out Services that point at them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "commands/dispatcher.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

// The protocol with the page: every command, its managed inputs and its arguments in decoding
// order. The program's table must agree with it row by row, and hold every one of them.
enum class In { db, dir, trouble, app };
// The kind decides which decoder reads an argument; good() and bad() pair each kind with a value
// it takes and one it refuses.
enum class Kind { year, month, id, flag, text, opt_text, opt_id, ids, cells, pairs, json, record };

struct ArgSpec {
  const char* key;
  Kind kind;
  // Names the struct that the refusal for a record argument must end with, as in "expected struct
  // Store"; it stays empty for every other kind.
  const char* record = "";  // for Kind::record
};

struct CommandSpec {
  const char* name;
  std::vector<In> inputs;
  std::vector<ArgSpec> args;
};

// Built once as a function-local static, so both tests read the same list; the local db vector and
// the y and m specs only shorten the rows.
const std::vector<CommandSpec>& protocol() {
  using enum Kind;
  const std::vector<In> db{In::db};
  const ArgSpec y{"year", year}, m{"month", month};
  static const std::vector<CommandSpec> all = {
      {"company_status", db, {}},
      {"company_enable", {In::db, In::trouble}, {}},
      {"company_command", db, {{"op", text}, {"payload", json}, y, m, {"revision", opt_id}}},
      {"get_store", db, {}},
      {"save_store", db, {{"store", record, "Store"}}},
      {"set_setup_step", db, {{"step", id}}},
      {"storage_info", db, {}},
      {"list_roles", db, {}},
      {"add_role", db, {{"name", text}}},
      {"rename_role", db, {{"id", id}, {"name", text}}},
      {"set_role_active", db, {{"id", id}, {"active", flag}}},
      {"role_usage", db, {{"id", id}}},
      {"delete_role", db, {{"id", id}}},
      {"list_staff", db, {{"includeRetired", flag}}},
      {"save_staff", db, {{"input", record, "StaffInput"}}},
      {"clear_sample_staff", db, {}},
      {"list_patterns", db, {}},
      {"save_pattern", db, {{"pattern", record, "PatternInput"}}},
      {"delete_pattern", db, {{"id", id}}},
      {"pattern_in_use", db, {{"id", id}}},
      {"get_needs", db, {{"dayKind", text}}},
      {"save_needs", db, {{"dayKind", text}, {"cells", cells}}},
      {"get_need_override", db, {{"date", text}}},
      {"save_need_override", db, {{"date", text}, {"cells", cells}}},
      {"list_calendar", db, {y, m}},
      {"save_calendar_day", db, {{"date", text}, {"kind", text}, {"note", text}}},
      {"list_coverage_groups", db, {}},
      {"save_coverage_group", db, {{"group", record, "CoverageGroupInput"}}},
      {"delete_coverage_group", db, {{"id", id}}},
      {"get_scheduling_rules", db, {}},
      {"save_scheduling_rules", db, {{"rules", record, "SchedulingRules"}}},
      {"build_plan_input", db, {y, m}},
      {"make_shift", db, {y, m}},
      {"carry_preview", db, {y, m}},
      {"carry_last_month", db, {y, m}},
      {"diagnose_before", db, {y, m}},
      {"diagnose_current", db, {y, m}},
      {"list_assignments", db, {y, m}},
      {"set_assignment", db, {{"assignment", record, "Assignment"}}},
      {"clear_assignment", db, {{"staffId", id}, {"date", text}}},
      {"list_shift_backups", db, {y, m}},
      {"restore_shift_backup", db, {{"backupId", id}}},
      {"list_wishes", db, {y, m}},
      {"set_wish", db, {{"wish", record, "DayWish"}}},
      {"clear_wish", db, {{"staffId", id}, {"date", text}}},
      {"replacement_candidates", db, {y, m, {"date", text}, {"patternId", id}, {"roleIds", ids}}},
      {"day_summary", db, {y, m, {"date", text}}},
      {"staffing_detail", db, {y, m}},
      {"list_actual", db, {y, m}},
      {"set_actual", db, {{"actual", record, "ActualWork"}}},
      {"clear_actual", db, {{"staffId", id}, {"date", text}}},
      {"work_report", db, {y, m, {"basis", text}}},
      {"get_wage_rates", db, {}},
      {"set_cost_lock", db, {{"on", flag}, {"pin", opt_text}}},
      {"check_pin", db, {{"pin", text}}},
      {"get_legal_settings", db, {}},
      {"save_legal_settings", db, {{"pairs", pairs}}},
      {"legal_report", db, {y, m, {"basis", text}}},
      {"shift_svg", db, {y, m}},
      {"preview_shift", db, {y, m}},
      {"export_shift", db, {y, m, {"kind", text}, {"path", text}}},
      {"company_print", db, {y, m, {"kind", text}, {"storeIds", ids}, {"personId", opt_id}}},
      {"company_export", db, {y, m, {"kind", text}, {"storeIds", ids}, {"personId", opt_id}, {"path", text}}},
      {"company_jinjer_csv", db, {y, m, {"storeId", id}, {"templatePath", text}, {"path", text}}},
      {"make_backup", {In::db, In::dir, In::trouble}, {{"path", text}}},
      {"check_backup", {In::dir}, {{"path", text}}},
      {"list_auto_backups", {In::db, In::dir}, {}},
      {"restore_backup", {In::db, In::dir}, {{"path", text}}},
      {"backup_file_name", db, {}},
      {"list_store_profiles", db, {}},
      {"create_store_profile", db, {{"name", text}}},
      {"switch_store_profile", {In::db, In::trouble}, {{"id", id}}},
      {"update_state", {In::db, In::app}, {}},
      {"set_update_check", db, {{"on", flag}}},
      {"update_checked", db, {{"found", opt_text}}},
      {"apply_update", {In::app}, {}},
      {"open_manual", {In::app}, {{"mode", opt_text}}},
      {"startup_trouble", {In::db, In::trouble}, {}},
      {"startup_trouble_cause", {In::db, In::trouble}, {}},
      {"store_read_only", {In::db, In::trouble}, {}},
  };
  // The first test expects 80 distinct names here.
  return all;
}

// A value every decoder of the kind takes.
std::string good(const ArgSpec& a) {
  // No default case, so a new Kind without a value here can be noticed; the return after the
  // switch covers an out-of-range enum value.
  switch (a.kind) {
    case Kind::year: return "2025";
    case Kind::month: return "4";
    case Kind::id: return "1";
    case Kind::flag: return "true";
    case Kind::text: return "\"x\"";
    case Kind::ids:
    case Kind::cells:
    // An empty array is taken by every list decoder.
    case Kind::pairs: return "[]";
    case Kind::json: return "{}";
    case Kind::opt_text:
    case Kind::opt_id:
    // A record is always the last argument, so this value is appended only after its own checks
    // and is never sent.
    case Kind::record: return "null";  // records are never followed by another argument
  }
  return "null";
}

// A value only the decoder of another kind would take, and the end of the refusal it must give:
// the refusal names the kind the key was decoded as.
std::pair<std::string, std::string> bad(const ArgSpec& a) {
  switch (a.kind) {
    // Each number lies just outside the named type's range (2147483648 is one past the i32
    // maximum, -1 is below zero for u32), so the refusal shows which integer kind the key was
    // decoded as.
    case Kind::year: return {"2147483648", "expected i32"};
    case Kind::month: return {"-1", "expected u32"};
    case Kind::id:
    case Kind::opt_id: return {"9223372036854775808", "expected i64"};
    case Kind::flag: return {"1", "expected a boolean"};
    case Kind::text:
    case Kind::opt_text: return {"1", "expected a string"};
    // 1.5 is not an integer, so the element decoder refuses it and names i64.
    case Kind::ids: return {"[1.5]", "expected i64"};
    case Kind::cells: return {"[true]", "expected struct NeedCell"};
    case Kind::pairs: return {"[true]", "expected a tuple of size 2"};
    // An empty value tells the second test to skip the wrong-kind call for this key.
    case Kind::json: return {"", ""};  // any value is taken
    case Kind::record: return {"7", "expected struct " + std::string(a.record)};
  }
  return {"", ""};
}

// Optional kinds may be left out, so the test makes no missing-key call for them.
bool required(Kind k) { return k != Kind::opt_text && k != Kind::opt_id; }

// Refuses to open anything and reports an empty program folder; it exists so commands needing the
// app input find one registered.
class NoHost : public platform::App {
 public:
  Expected<void, std::string> open_with_system(const std::string&) override {
    return std::unexpected(std::string("not in tests"));
  }
  std::filesystem::path program_dir() const override { return {}; }
};

// Services hold pointers to these members, so a Host must outlive every Services made from it.
struct Host {
  startup::Db db;
  startup::DataDir dir;
  startup::StartupTrouble trouble;
  NoHost app;

  // Services with only the first `count` of the command's inputs registered.
  Services with(const std::vector<In>& inputs, std::size_t count) {
    // With count k, inputs[k] is the first one left unregistered, which is the input the refusal
    // is expected to name.
    Services s;
    for (std::size_t i = 0; i < count; ++i) {
      switch (inputs[i]) {
        case In::db: s.db = &db; break;
        case In::dir: s.data_dir = &dir; break;
        case In::trouble: s.trouble = &trouble; break;
        case In::app: s.app = &app; break;
      }
    }
    return s;
  }
};

// Gives the key that state_missing_text names for each input; db and trouble share "state".
const char* input_key(In in) {
  switch (in) {
    case In::db:
    case In::trouble: return "state";
    case In::dir: return "dir";
    case In::app: return "app";
  }
  return "";
}

// Prefixes "ok " or "err " so one string comparison checks both the outcome and its text.
std::string call(const Dispatcher& d, std::string_view name, const std::string& args, Services& services) {
  auto parsed = json::parse(args);
  EXPECT_TRUE(parsed) << args;
  Reply r = d.invoke(name, *parsed, services);
  return r ? "ok " + *r : "err " + r.error();
}

TEST(CommandTable, EveryRowIsACommandOfTheProtocol) {
  Dispatcher d;
  std::set<std::string_view> known;
  for (const CommandSpec& c : protocol()) known.insert(c.name);
  ASSERT_EQ(known.size(), 80u);
  std::vector<std::string_view> names = d.names();
  std::set<std::string_view> unique(names.begin(), names.end());
  // Comparing the set's size with the list's size finds a name that appears in two rows.
  EXPECT_EQ(unique.size(), names.size()) << "a command has two rows";
  for (std::string_view n : names) EXPECT_TRUE(known.contains(n)) << n;
  // Together with the loop above, the table and the protocol must hold the same names.
  for (std::string_view n : known) EXPECT_TRUE(d.find(n)) << "no row for " << n;
}

// Inputs are taken first and in order; then each argument, in order, is decoded as its kind under
// its key. None of these calls reaches a body.
TEST(CommandTable, RowsTakeTheProtocolsInputsKeysAndKinds) {
  Dispatcher d;
  Host host;
  for (const CommandSpec& c : protocol()) {
    if (!d.find(c.name)) continue;  // reported by EveryRowIsACommandOfTheProtocol
    SCOPED_TRACE(c.name);
    std::string first_bad = "{}";
    // The first argument gets a wrong-kind value, so a command that decoded arguments before
    // taking its inputs would answer with a decode refusal instead of the missing-input one
    // expected.
    if (!c.args.empty()) first_bad = "{\"" + std::string(c.args[0].key) + "\":" + bad(c.args[0]).first + "}";
    // A json argument takes any value and a command without arguments has none to spoil, so both
    // send an empty object.
    if (c.args.empty() || c.args[0].kind == Kind::json) first_bad = "{}";
    for (std::size_t k = 0; k < c.inputs.size(); ++k) {
      Services s = host.with(c.inputs, k);
      // For a command with inputs {db, dir}, k = 0 registers nothing and expects db's "state" key
      // named; k = 1 registers db and expects "dir".
      EXPECT_EQ(call(d, c.name, first_bad, s), "err " + state_missing_text(input_key(c.inputs[k]), c.name));
    }
    Services all = host.with(c.inputs, c.inputs.size());
    // Holds good values for every earlier argument. For replacement_candidates, by "date" it is
    // {"year":2025,"month":4 and the missing-key call sends {"year":2025,"month":4}.
    std::string before = "{";
    for (const ArgSpec& a : c.args) {
      std::string prefix = "err invalid args `" + std::string(a.key) + "` for command `" + c.name + "`: ";
      // A comma is needed only once the object holds a key, that is, once it is longer than the
      // opening brace.
      std::string sep = before.size() > 1 ? "," : "";
      if (required(a.kind)) {
        // Leaving the key out while earlier keys are valid makes decoding stop exactly at this
        // key.
        EXPECT_EQ(call(d, c.name, before + "}", all),
                  prefix + "command " + c.name + " missing required key " + a.key);
      }
      auto [value, refusal] = bad(a);
      if (!value.empty()) {
        std::string got = call(d, c.name, before + sep + "\"" + a.key + "\":" + value + "}", all);
        // Only the start and end of the refusal are compared, since the decoder's wording in
        // between may vary with the value sent.
        EXPECT_TRUE(got.starts_with(prefix) && got.ends_with(refusal)) << a.key << ": " << got;
      }
      before += sep + "\"" + a.key + "\":" + good(a);
    }
  }
}

}  // namespace
}  // namespace harvo::commands
