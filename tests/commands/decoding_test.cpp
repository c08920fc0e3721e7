/*
 * Checks how the dispatcher decodes JSON arguments for commands built with bind, and what text it
 * answers when decoding fails. A test table of commands whose bodies echo what they received lets
 * each case compare one reply string against the expected "ok …" or "err …" text. The cases cover
 * records in array and object form, integer kinds and their ranges, optional and any-value
 * arguments, raw byte bodies, and which fault is reported first. Further tests show that a missing
 * managed Db value is reported before any argument fault and that command names must match byte
 * for byte. The same rules are then checked against the program's own table on a real store file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/bind.hpp"
#include "commands/dispatcher.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"
#include "json/record_write.hpp"
#include "model/store_records.hpp"

namespace harvo::commands {
namespace {

// Bodies answer what reached them, so a test sees exactly what decoding handed over.
template <class T>
std::string echo(const T& v) {
  // Renders through json::to_json_text, so strings come back quoted: a name of 花子 echoes as
  // "\"花子\"", which the save_staff cases expect inside the outer reply string.
  return json::to_json_text(v);
}

std::vector<Command> test_table() {
  std::vector<Command> t;
  // DbInput{} makes the command need the registered Db; each Arg names the key its value is read
  // from, and the keys are decoded in the order they are listed.
  t.push_back({"add_role", commands::bind([](startup::Db&, const std::string& name) -> Outcome<std::string> { return name; }, DbInput{},
                                Arg<std::string>{"name"})});
  t.push_back({"save_store", commands::bind([](startup::Db&, const model::Store& s) -> Outcome<model::Store> { return s; }, DbInput{},
                                  Arg<model::Store>{"store"})});
  t.push_back({"save_staff", commands::bind([](startup::Db&, const model::StaffInput& s) -> Outcome<std::string> {
                                    // Only three fields are echoed. In the object form an absent
                                    // weeklyHours shows as null. In the 19-element array form,
                                    // element 8 fills weeklyHours and the last element fills
                                    // roleIds, as the expected replies show.
                                    return echo(s.name) + "/" + echo(s.weeklyHours) + "/" + echo(s.roleIds);
                                  },
                                  DbInput{}, Arg<model::StaffInput>{"input"})});
  // The cells are records and may come in either form within one array; echoing them shows both
  // forms decoded to the same object shape.
  t.push_back({"save_needs", commands::bind([](startup::Db&, std::int64_t kind, const std::vector<model::NeedCell>& cells)
                                      -> Outcome<std::string> { return echo(kind) + "/" + echo(cells); },
                                  DbInput{}, Arg<std::int64_t>{"dayKind"}, Arg<std::vector<model::NeedCell>>{"cells"})});
  t.push_back({"make_shift", commands::bind([](startup::Db&, std::int32_t year, std::uint32_t month) -> Outcome<std::string> {
                                    // The month is range-checked here, not by decoding, so 13 and
                                    // 4294967295 decode as valid u32 values and are refused with
                                    // the body's own text.
                                    if (month < 1 || month > 12) return std::unexpected("月の指定が正しくありません。");
                                    return echo(year) + "/" + echo(month);
                                  },
                                  DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"})});
  t.push_back({"legal_report",
               commands::bind([](startup::Db&, std::int32_t y, std::uint32_t m, const std::string& basis) -> Outcome<std::string> {
                 // The basis is appended unquoted, so year 2025, month 4 and basis "actual" give
                 // the reply "2025/4/actual".
                 return echo(y) + "/" + echo(m) + "/" + basis;
               },
                    DbInput{}, Arg<std::int32_t>{"year"}, Arg<std::uint32_t>{"month"}, Arg<std::string>{"basis"})});
  // A bool argument accepts only true or false: both null and the integer 1 are refused as the
  // wrong type.
  t.push_back({"list_staff", commands::bind([](startup::Db&, bool all) -> Outcome<bool> { return all; }, DbInput{},
                                  Arg<bool>{"includeRetired"})});
  // This command has no DbInput, so it runs with an empty Services; the managed-value test relies
  // on that. OptArg turns both a missing key and null into an empty optional.
  t.push_back({"update_checked", commands::bind([](const std::optional<std::string>& found) -> Outcome<std::string> {
                                        return found ? "some " + *found : "none";
                                      },
                                      OptArg<std::string>{"found"})});
  // Arg<json::Value> takes any value, null included, but its key is still required. Object keys
  // keep their given order: {"b":…,"a":1} comes back unchanged.
  t.push_back({"company_command",
               commands::bind([](const json::Value& payload) -> Outcome<json::Value> { return payload; }, Arg<json::Value>{"payload"})});
  // An Outcome<void> that succeeds is answered as JSON null, which the case expects as "ok null".
  t.push_back({"save_pattern_quietly",
               commands::bind([](startup::Db&, const model::PatternInput&) -> Outcome<void> { return {}; }, DbInput{},
                    Arg<model::PatternInput>{"pattern"})});
  return t;
}

// One row of a decoding check: the command name, the argument JSON as text, and the expected
// flattened reply.
struct Case {
  const char* name;
  const char* args;
  std::string expected;  // "ok " + the reply, or "err " + the rejection
  // When set, the arguments are passed as a bytes payload, in which no key can be found, so every
  // argument is refused, optional ones included.
  bool raw_bytes = false;
};

const std::string kStoreArray = R"(["本店",127,null,null,false,9,true])";

// Array-form records must have exactly as many elements as fields. For Store, 6 elements give
// "invalid length 6, expected struct Store with 7 elements", while 8 give "expected fewer elements
// in array".
const std::vector<Case> kCases = {
    // Records in array form: one element short, one too many, exact.
    {"save_store", R"({"store":["本店",127,null,null,false,9]})",
     "err invalid args `store` for command `save_store`: invalid length 6, expected struct Store with 7 elements"},
    {"save_store", R"({"store":["本店",127,null,null,false,9,true,0]})",
     "err invalid args `store` for command `save_store`: invalid length 8, expected fewer elements in array"},
    {"save_store", R"({"store":["本店",127,null,null,false,9,true]})",
     R"(ok {"name":"本店","openWeekdays":127,"openFrom":null,"openTo":null,"costLocked":false,"setupStep":9,"hasPin":true})"},
    // A field given twice inside a record is refused.
    {"save_store",
     R"({"store":{"name":"a","openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false,"name":"b"}})",
     "err invalid args `store` for command `save_store`: duplicate field `name`"},
    {"save_store", R"({"store":{"name":"a","openWeekdays":1,"costLocked":false,"setupStep":0}})",
     "err invalid args `store` for command `save_store`: missing field `hasPin`"},
    {"save_store", R"({"store":null})",
     "err invalid args `store` for command `save_store`: invalid type: null, expected struct Store"},
    // Integer kinds refuse fractions, exponents and values outside their range.
    {"make_shift", R"({"year":2025.0,"month":4})",
     "err invalid args `year` for command `make_shift`: invalid type: floating point `2025.0`, expected i32"},
    {"make_shift", R"({"year":2.025e3,"month":4})",
     "err invalid args `year` for command `make_shift`: invalid type: floating point `2.025e3`, expected i32"},
    {"make_shift", R"({"year":2147483648,"month":4})",
     "err invalid args `year` for command `make_shift`: invalid value: integer `2147483648`, expected i32"},
    {"make_shift", R"({"year":2025,"month":-1})",
     "err invalid args `month` for command `make_shift`: invalid value: integer `-1`, expected u32"},
    {"make_shift", R"({"year":-2147483648,"month":4294967295})", "err 月の指定が正しくありません。"},
    // A month out of the calendar passes decoding; the body decides.
    {"make_shift", R"({"year":2025,"month":13})", "err 月の指定が正しくありません。"},
    // Extra keys are ignored; an argument object that is no object has no keys.
    {"make_shift", R"({"month":4,"extra":[1,{"x":null}],"year":2025,"Year":"x"})", R"(ok "2025/4")"},
    {"make_shift", R"([2025,4])",
     "err invalid args `year` for command `make_shift`: command make_shift missing required key year"},
    // Of two faulty arguments only the first in command order is reported.
    {"legal_report", R"({"year":"2025","month":4})",
     R"(err invalid args `year` for command `legal_report`: invalid type: string "2025", expected i32)"},
    {"legal_report", R"({"month":4.5,"year":"2025"})",
     R"(err invalid args `year` for command `legal_report`: invalid type: string "2025", expected i32)"},
    {"legal_report", R"({"year":2025,"month":4})",
     "err invalid args `basis` for command `legal_report`: command legal_report missing required key basis"},
    {"legal_report", R"({"year":2025,"month":4,"basis":"actual"})", R"(ok "2025/4/actual")"},
    {"list_staff", "{}",
     "err invalid args `includeRetired` for command `list_staff`: command list_staff missing required key includeRetired"},
    {"list_staff", R"({"includeRetired":null})",
     "err invalid args `includeRetired` for command `list_staff`: invalid type: null, expected a boolean"},
    {"list_staff", R"({"includeRetired":1})",
     "err invalid args `includeRetired` for command `list_staff`: invalid type: integer `1`, expected a boolean"},
    // Optional arguments: missing or null reach the body as none.
    {"update_checked", "{}", R"(ok "none")"},
    {"update_checked", R"({"found":null})", R"(ok "none")"},
    {"update_checked", R"({"found":"1.2.0"})", R"(ok "some 1.2.0")"},
    {"update_checked", R"({"found":12})",
     "err invalid args `found` for command `update_checked`: invalid type: integer `12`, expected a string"},
    // Any JSON value: required, but null is a value.
    {"company_command", "{}",
     "err invalid args `payload` for command `company_command`: command company_command missing required key payload"},
    {"company_command", R"({"payload":null})", "ok null"},
    {"company_command", R"({"payload":{"b":[1.5,"x"],"a":1}})", R"(ok {"b":[1.5,"x"],"a":1})"},
    // Records: unknown keys skipped, both forms, nested records in either form.
    {"save_staff",
     R"({"input":{"name":"花子","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[2],"nickname":"はな"}})",
     R"(ok "\"花子\"/null/[2]")"},
    {"save_staff",
     R"({"input":[null,"花子","part","active",null,null,127,[null,[[540,600]]],null,null,0,null,null,null,null,null,null,null,[]]})",
     R"(ok "\"花子\"/[null,[{\"startMin\":540,\"endMin\":600}]]/[]")"},
    {"save_staff",
     R"({"input":[null,"花子","part","active",null,null,127,null,null,null,0,null,null,null,null,null,null,null]})",
     "err invalid args `input` for command `save_staff`: invalid length 18, expected struct StaffInput with 19 elements"},
    {"save_needs", R"({"dayKind":0,"cells":[[1,2,3],{"roleId":4,"patternId":5,"count":0}]})",
     R"(ok "0/[{\"roleId\":1,\"patternId\":2,\"count\":3},{\"roleId\":4,\"patternId\":5,\"count\":0}]")"},
    {"save_needs", R"({"dayKind":0,"cells":[[1,2,3],[1,2]]})",
     "err invalid args `cells` for command `save_needs`: invalid length 2, expected struct NeedCell with 3 elements"},
    {"save_needs", R"({"dayKind":0,"cells":null})",
     "err invalid args `cells` for command `save_needs`: invalid type: null, expected a sequence"},
    {"save_pattern_quietly", R"({"pattern":{"name":"早番","startMin":540,"endMin":1020,"breakMin":60}})", "ok null"},
    // A raw byte body has no keys at all: every argument, optional ones too, is refused.
    {"make_shift", "null",
     "err invalid args `year` for command `make_shift`: command make_shift expected a value for key year but the IPC "
     "call used a bytes payload",
     true},
    {"update_checked", "null",
     "err invalid args `found` for command `update_checked`: command update_checked expected a value for key found "
     "but the IPC call used a bytes payload",
     true},
    {"company_command", "null",
     "err invalid args `payload` for command `company_command`: command company_command expected a value for key "
     "payload but the IPC call used a bytes payload",
     true},
};

// Parses the argument text first. A malformed case returns "bad test input: …", which can never
// equal an expected reply, so a typo in a case fails instead of testing something else.
std::string call(const Dispatcher& d, Services& services, const char* name, const char* args, bool raw = false) {
  auto v = json::parse(args);
  if (!v) return "bad test input: " + v.error();
  // The last parameter passes the case's raw_bytes flag, so the dispatcher treats the arguments as
  // a bytes payload rather than a keyed object.
  Reply reply = d.invoke(name, *v, services, raw);
  // Flattens the Reply into one comparable string: "ok " plus the value, or "err " plus the
  // rejection text.
  return reply ? "ok " + *reply : "err " + reply.error();
}

TEST(CommandDecoding, ArgumentsByTheTable) {
  // Builds the dispatcher from test_table, so only the echoing commands exist; services.db points
  // at a default Db that the bodies receive but never touch.
  Dispatcher d(test_table());
  startup::Db db;
  Services services;
  services.db = &db;
  for (const Case& c : kCases) {
    // Streaming the name and arguments identifies which table row failed, since every row runs
    // inside one test.
    EXPECT_EQ(call(d, services, c.name, c.args, c.raw_bytes), c.expected) << c.name << " " << c.args;
  }
}

TEST(CommandDecoding, MissingManagedValueComesBeforeAnyArgumentFault) {
  Dispatcher d(test_table());
  // No Db is registered here. Although the arguments {"store":[1]} are themselves faulty, the
  // reply must be the missing-state text, which shows that managed values are checked before any
  // decoding.
  Services services;  // nothing registered
  EXPECT_EQ(call(d, services, "save_store", R"({"store":[1]})"),
            "err " + state_missing_text("state", "save_store"));
  // A command that needs no managed value runs.
  EXPECT_EQ(call(d, services, "update_checked", "{}"), R"(ok "none")");
}

TEST(CommandDecoding, NamesMatchExactly) {
  Dispatcher d(test_table());
  startup::Db db;
  Services services;
  services.db = &db;
  EXPECT_EQ(call(d, services, "add_role", R"({"name":"レジ"})"), R"(ok "レジ")");
  // Differences in case, leading or trailing spaces, dropped or added letters, the empty name and
  // an overlong name are each refused with "Command <name> not found".
  for (const char* name : {"Add_role", "ADD_ROLE", "add_role ", " add_role", "addrole", "add_rol", "add_roles", "",
                           "save_pattern_quietly_too_long_name"}) {
    EXPECT_EQ(call(d, services, name, R"({"name":"レジ"})"), "err Command " + std::string(name) + " not found")
        << "[" << name << "]";
  }
  // The same holds for the program's own table.
  Dispatcher real;
  testing::StoreDb file;
  // Takes the fixture's connection, so the program's commands run against a real store file.
  db.conn = std::move(file.conn);
  startup::StartupTrouble trouble;
  services.trouble = &trouble;
  // startup_trouble answers from services.trouble: with no trouble recorded it answers null, and
  // once the text is set it answers that text. The extra key x in the next call is ignored.
  EXPECT_EQ(call(real, services, "startup_trouble", "{}"), "ok null");
  trouble.trouble = "broken";
  EXPECT_EQ(call(real, services, "startup_trouble", R"({"x":1})"), R"(ok "broken")");
  for (const char* name : {"Startup_trouble", "startup_trouble ", "startuptrouble", "startup-trouble"}) {
    EXPECT_EQ(call(real, services, name, "{}"), "err Command " + std::string(name) + " not found") << name;
  }
}

// The same rules hold for the program's own commands, on a real store file.
TEST(CommandDecoding, TheProgramsOwnTable) {
  testing::StoreDb file;
  startup::Db db;
  // Points data_dir at the fixture's folder, so any command that works with files stays inside it.
  db.data_dir = file.folder.path();
  db.conn = std::move(file.conn);
  Services services;
  services.db = &db;
  Dispatcher d;
  // These cases apply the same decoding rules to real commands. Here a successful save_staff or
  // add_role answers with a number that comes from the store rather than from an echo.
  const std::vector<Case> cases = {
      {"save_store", R"({"store":["本店",127,null,null,false,9]})",
       "err invalid args `store` for command `save_store`: invalid length 6, expected struct Store with 7 elements"},
      {"save_store",
       R"({"store":{"name":"a","openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false,"name":"b"}})",
       "err invalid args `store` for command `save_store`: duplicate field `name`"},
      {"list_calendar", R"({"year":2025.0,"month":4})",
       "err invalid args `year` for command `list_calendar`: invalid type: floating point `2025.0`, expected i32"},
      {"list_calendar", R"({"month":-1,"year":"2025"})",
       R"(err invalid args `year` for command `list_calendar`: invalid type: string "2025", expected i32)"},
      {"list_calendar", R"({"year":2025,"month":4,"store":null,"x":[1]})", "ok []"},
      {"list_staff", "{}",
       "err invalid args `includeRetired` for command `list_staff`: command list_staff missing required key includeRetired"},
      {"save_staff",
       R"({"input":[null,"花子","part","active",null,null,127,null,null,null,0,null,null,null,null,null,null,null,[],"x"]})",
       "err invalid args `input` for command `save_staff`: invalid length 20, expected fewer elements in array"},
      {"save_staff",
       R"({"input":{"name":"花子","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[],"nickname":"はな"}})",
       "ok 1"},
      {"add_role", R"({"name":"レジ"})", "ok 5"},
      {"Add_role", R"({"name":"レジ"})", "err Command Add_role not found"},
      {"add_role ", R"({"name":"レジ"})", "err Command add_role  not found"},
      {"addrole", R"({"name":"レジ"})", "err Command addrole not found"},
      {"save_store", "null",
       "err invalid args `store` for command `save_store`: command save_store expected a value for key store but the "
       "IPC call used a bytes payload",
       true},
  };
  for (const Case& c : cases) {
    // The cases run in order on one store, so a case that succeeds leaves its rows behind for the
    // cases that follow.
    EXPECT_EQ(call(d, services, c.name, c.args, c.raw_bytes), c.expected) << c.name << " " << c.args;
  }
  // No save_store case got past decoding, so the store row keeps the fixture's name; value_or("?")
  // makes a missing row fail the check instead of matching.
  EXPECT_EQ(db.conn.query_value<std::string>("SELECT name FROM store").value_or("?"), "");
  Services none;
  // With nothing registered, list_roles is refused with the missing-state text, just as the test
  // table's commands are.
  EXPECT_EQ(call(d, none, "list_roles", "{}"), "err " + state_missing_text("state", "list_roles"));
}

}  // namespace
}  // namespace harvo::commands
