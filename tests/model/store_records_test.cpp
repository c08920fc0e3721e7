/*
 * Checks that each store record reader accepts its JSON object and array forms, refuses bad input
 * with an exact message, and writes back what it read. A name-keyed table holds ReadBack closures
 * built by reader. The table test parses each case's input, looks up the closure by record name
 * and compares the written text or the "error: " text. Input records have no id or sort order, so
 * they are turned into their reply twins with id -1 and sortOrder 0 before writing. A second test
 * checks writer member order, string escaping, empty vectors and key sorting of generic values.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "json/parse.hpp"
#include "json/record_write.hpp"
#include "model/store_records.hpp"

namespace harvo::model {
namespace {

// Reads the text as the named record and answers what the record writes back (input records are
// shown through their reply twins), or "error: " and the reader's refusal.
using ReadBack = std::function<std::string(const json::Value&)>;

// Rec is default-constructed and filled by read. Show maps the filled record to a type the writer
// knows, which lets input records reuse their reply twin's writer.
template <class Rec, class Show>
ReadBack reader(Show show) {
  return [show](const json::Value& v) -> std::string {
    Rec rec;
    // On refusal the partly filled record is dropped, so only the reader's message reaches the
    // comparison.
    if (auto r = read(v, rec); !r) return "error: " + r.error();
    return json::to_json_text(show(rec));
  };
}

// An absent id becomes -1 and sortOrder becomes 0, placed just before roleIds as Staff's members
// require. For example, a StaffInput with no id writes "id":-1 and, later, "sortOrder":0, which is
// what staff_out expects.
Staff as_staff(const StaffInput& in) {
  return Staff{in.id.value_or(-1), in.name, in.employment, in.status, in.startedOn, in.birthday,
               in.availableWeekdays, in.weeklyHours, in.availableFrom, in.availableTo, in.fixedWeekdays,
               in.desiredDays, in.desiredHours, in.maxConsecutive, in.hourlyWage, in.monthlyWage,
               in.commuteFee, in.allowance, 0, in.roleIds};
}

// Built once on the first call, as a function-local static. at() on a record name not in the table
// throws std::out_of_range, so a misspelled case name fails the test instead of passing silently.
const std::map<std::string, ReadBack>& readers() {
  static const std::map<std::string, ReadBack> table = {
      {"Store", reader<Store>([](const Store& r) { return r; })},
      {"StaffInput", reader<StaffInput>(as_staff)},
      {"Staff", reader<Staff>([](const Staff& r) { return r; })},
      {"DayWish", reader<DayWish>([](const DayWish& r) { return r; })},
      {"Assignment", reader<Assignment>([](const Assignment& r) { return r; })},
      {"ActualWork", reader<ActualWork>([](const ActualWork& r) { return r; })},
      {"PatternInput", reader<PatternInput>([](const PatternInput& r) {
         // The absent id becomes -1 and sortOrder 0, so the 早番 case writes "id":-1 first and
         // "sortOrder":0 last.
         return ShiftPattern{r.id.value_or(-1), r.name, r.startMin, r.endMin, r.breakMin, 0};
       })},
      {"NeedCell", reader<NeedCell>([](const NeedCell& r) { return r; })},
      {"NeedCells", reader<std::vector<NeedCell>>([](const std::vector<NeedCell>& r) { return r; })},
      {"CoverageGroupInput", reader<CoverageGroupInput>([](const CoverageGroupInput& r) {
         // sortOrder 0 goes third, between name and roleIds, because that is where the
         // CoverageGroup writer puts it in its output.
         return CoverageGroup{r.id.value_or(-1), r.name, 0, r.roleIds, r.normal, r.busy, r.quiet};
       })},
  };
  return table;
}

// One table row. Every row runs independently, so the order of the rows does not matter.
struct Case {
  // The key looked up in readers().
  const char* record;
  // JSON text that must parse. Reader refusals are the point of a case, never parse errors.
  const char* input;
  std::string expected;  // the written record, or "error: " and the refusal
};

// The same text serves as input and as expected output, so it must list every member in the
// writer's order.
constexpr const char* kStore =
    R"({"name":"本店","openWeekdays":127,"openFrom":540,"openTo":1320,"costLocked":false,"setupStep":9,"hasPin":true})";
// The members after weeklyHours for a staff member given only its required fields, ending with
// sortOrder 0 and an empty roleIds.
constexpr const char* kStaffTail =
    R"(,"availableFrom":null,"availableTo":null,"fixedWeekdays":0,"desiredDays":null,"desiredHours":null,)"
    R"("maxConsecutive":null,"hourlyWage":null,"monthlyWage":null,"commuteFee":null,"allowance":null,)"
    R"("sortOrder":0,"roleIds":[]})";

// Expected text for the minimal staff member named "a", with the weeklyHours text spliced in. For
// example, staff_out("null") is the write-back when weekly hours are absent or null.
std::string staff_out(const std::string& weekly_hours) {
  return R"({"id":-1,"name":"a","employment":"part","status":"active","startedOn":null,"birthday":null,)"
         R"("availableWeekdays":127,"weeklyHours":)" +
         weekly_hours + kStaffTail;
}

// A seven-entry weekly hours list, every entry null, which is written back unchanged.
const std::string kSevenNulls = "[null,null,null,null,null,null,null]";

// Expected messages are compared as whole strings, so any change in a reader's wording must be
// made here too.
const std::vector<Case> kCases = {
    // The store row: three flags the save ignores are still required.
    {"Store", kStore, kStore},
    {"Store", R"({"name":"本店","openWeekdays":127,"openFrom":540,"openTo":1320,"costLocked":false,"setupStep":9})",
     "error: missing field `hasPin`"},
    {"Store", R"({"name":"本店","openWeekdays":127,"setupStep":9,"hasPin":true})", "error: missing field `costLocked`"},
    {"Store", R"({"name":"本店","openWeekdays":127,"costLocked":true,"hasPin":true})",
     "error: missing field `setupStep`"},
    {"Store", R"({"hasPin":false,"setupStep":0,"costLocked":true,"openWeekdays":62,"name":"x"})",
     R"({"name":"x","openWeekdays":62,"openFrom":null,"openTo":null,"costLocked":true,"setupStep":0,"hasPin":false})"},
    {"Store", R"(["x",1,null,null,false,0,false])",
     R"({"name":"x","openWeekdays":1,"openFrom":null,"openTo":null,"costLocked":false,"setupStep":0,"hasPin":false})"},
    {"Store", R"(["x",1,null,null,false,0])", "error: invalid length 6, expected struct Store with 7 elements"},
    {"Store", R"(["x",1,null,null,false,0,false,1])", "error: invalid length 8, expected fewer elements in array"},
    {"Store", "null", "error: invalid type: null, expected struct Store"},
    {"Store", R"("本店")", R"(error: invalid type: string "本店", expected struct Store)"},
    // A repeated field is refused even with equal values; unknown keys may repeat freely.
    {"Store",
     R"({"name":"a","openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false,"name":"a"})",
     "error: duplicate field `name`"},
    {"Store",
     R"({"x":1,"x":[{}],"name":"a","openWeekdays":1,"costLocked":false,"setupStep":0,"hasPin":false})",
     R"({"name":"a","openWeekdays":1,"openFrom":null,"openTo":null,"costLocked":false,"setupStep":0,"hasPin":false})"},
    // Faults are met in the order the members stand, before any missing field.
    {"Store", R"({"setupStep":"1","name":5})", R"(error: invalid type: string "1", expected i64)"},
    {"Store", R"({"name":5,"setupStep":"1"})", "error: invalid type: integer `5`, expected a string"},
    {"Store", R"({"name":"a","name":5})", "error: duplicate field `name`"},
    {"Store", R"({"name":5,"name":"a"})", "error: invalid type: integer `5`, expected a string"},

    // Integers: no fraction, exponent, quotes or range overflow; negative values read.
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":-1})", R"({"roleId":1,"patternId":2,"count":-1})"},
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":3.0})", "error: invalid type: floating point `3.0`, expected i64"},
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":5.4e2})",
     "error: invalid type: floating point `5.4e2`, expected i64"},
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":"3"})", R"(error: invalid type: string "3", expected i64)"},
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":9223372036854775808})",
     "error: invalid value: integer `9223372036854775808`, expected i64"},
    {"NeedCell", R"({"roleId":1,"patternId":2,"count":-9223372036854775808})",
     R"({"roleId":1,"patternId":2,"count":-9223372036854775808})"},
    {"NeedCell", R"({"roleId":null,"patternId":2,"count":1})", "error: invalid type: null, expected i64"},
    {"NeedCells", R"([[1,2,3],{"count":4,"patternId":5,"roleId":6}])",
     R"([{"roleId":1,"patternId":2,"count":3},{"roleId":6,"patternId":5,"count":4}])"},
    {"NeedCells", R"([[1,2,3],[1,2]])", "error: invalid length 2, expected struct NeedCell with 3 elements"},
    {"NeedCells", "null", "error: invalid type: null, expected a sequence"},

    // Assignment: only record whose array form may end early.
    {"Assignment", R"({"staffId":1,"date":"2025-04-01","kind":"rest"})",
     R"({"staffId":1,"date":"2025-04-01","kind":"rest","patternId":null,"fromMin":null,"toMin":null,"breakMin":null,"overMustRest":false})"},
    {"Assignment", R"([1,"2025-04-01","custom",null,540,1500])",
     R"({"staffId":1,"date":"2025-04-01","kind":"custom","patternId":null,"fromMin":540,"toMin":1500,"breakMin":null,"overMustRest":false})"},
    {"Assignment", R"([1,"2025-04-01","custom",null,540,1500,45])",
     R"({"staffId":1,"date":"2025-04-01","kind":"custom","patternId":null,"fromMin":540,"toMin":1500,"breakMin":45,"overMustRest":false})"},
    {"Assignment", R"([1,"d","pattern",3,null,null,null,true])",
     R"({"staffId":1,"date":"d","kind":"pattern","patternId":3,"fromMin":null,"toMin":null,"breakMin":null,"overMustRest":true})"},
    {"Assignment", R"([1,"d","pattern",3,null,null,null,true,0])",
     "error: invalid length 9, expected fewer elements in array"},
    {"Assignment", R"([1,"d","pattern",3,null])", "error: invalid length 5, expected struct Assignment with 8 elements"},
    {"Assignment", R"({"staffId":1,"date":"d","kind":"rest","overMustRest":null})",
     "error: invalid type: null, expected a boolean"},
    // A key in another case is no key of the record.
    {"Assignment", R"({"StaffId":1,"date":"d","kind":"rest"})", "error: missing field `staffId`"},
    {"DayWish", R"({"StaffId":1,"date":"d","kind":"time","fromMin":600,"toMin":900})", "error: missing field `staffId`"},
    {"DayWish", R"([1,"d","time",600,900])", R"({"staffId":1,"date":"d","kind":"time","fromMin":600,"toMin":900})"},
    {"DayWish", R"([1,"d","must_rest",null])", "error: invalid length 4, expected struct DayWish with 5 elements"},

    // ActualWork: the note is required, empty text reads.
    {"ActualWork", R"({"staffId":1,"date":"d","worked":false})", "error: missing field `note`"},
    {"ActualWork", R"({"staffId":1,"date":"d","worked":false,"note":""})",
     R"({"staffId":1,"date":"d","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":""})"},
    {"ActualWork", R"({"staffId":1,"date":"d","worked":0,"note":""})", "error: invalid type: integer `0`, expected a boolean"},

    // Staff members: weekly hours may be left out of the object form, never out of the array form.
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[],"extra":{"x":[1]}})",
     staff_out("null")},
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[],"weeklyHours":[null,null,null,null,null,null,null]})",
     staff_out(kSevenNulls)},
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[],"weeklyHours":[[],[[540,600]],null]})",
     staff_out(R"([[],[{"startMin":540,"endMin":600}],null])")},
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[],"weeklyHours":[5]})",
     "error: invalid type: integer `5`, expected a sequence"},
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":null})",
     "error: invalid type: null, expected a sequence"},
    {"StaffInput",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0})",
     "error: missing field `roleIds`"},
    {"StaffInput", R"([null,"a","part","active",null,null,127,null,null,null,0,null,null,null,null,null,null,null,[]])",
     staff_out("null")},
    {"StaffInput", R"([null,"a","part","active",null,null,127,null,null,null,0,null,null,null,null,null,null,null])",
     "error: invalid length 18, expected struct StaffInput with 19 elements"},
    {"StaffInput", R"([null,"a","part","active",null,null,127,null,null,null,0,null,null,null,null,null,null,null,[],1])",
     "error: invalid length 20, expected fewer elements in array"},
    // The reply twin always has an id and its sort order.
    {"Staff",
     R"({"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"sortOrder":0,"roleIds":[]})",
     "error: missing field `id`"},
    {"Staff",
     R"({"id":null,"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"sortOrder":0,"roleIds":[]})",
     "error: invalid type: null, expected i64"},
    {"Staff",
     R"({"id":7,"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[]})",
     "error: missing field `sortOrder`"},
    {"Staff", R"([7,"a","part","active",null,null,127,[null,null,null,null,null,null,null],null,null,0,null,null,null,1200,null,null,null,3,[2,1]])",
     R"({"id":7,"name":"a","employment":"part","status":"active","startedOn":null,"birthday":null,"availableWeekdays":127,"weeklyHours":[null,null,null,null,null,null,null],"availableFrom":null,"availableTo":null,"fixedWeekdays":0,"desiredDays":null,"desiredHours":null,"maxConsecutive":null,"hourlyWage":1200,"monthlyWage":null,"commuteFee":null,"allowance":null,"sortOrder":3,"roleIds":[2,1]})"},

    {"PatternInput", R"({"name":"早番","startMin":540,"endMin":1020,"breakMin":60})",
     R"({"id":-1,"name":"早番","startMin":540,"endMin":1020,"breakMin":60,"sortOrder":0})"},
    {"PatternInput", R"([4,"遅番",780,1320])", "error: invalid length 4, expected struct PatternInput with 5 elements"},
    {"PatternInput", R"({"name":"x","startMin":540,"endMin":1020,"breakMin":60.5})",
     "error: invalid type: floating point `60.5`, expected i64"},
    {"CoverageGroupInput", R"([null,"レジ",[1,2],1,2,0])",
     R"({"id":-1,"name":"レジ","sortOrder":0,"roleIds":[1,2],"normal":1,"busy":2,"quiet":0})"},
    {"CoverageGroupInput", R"({"id":3,"name":"レジ","roleIds":[1,"2"],"normal":1,"busy":2,"quiet":0})",
     R"(error: invalid type: string "2", expected i64)"},
};

// Runs every case in turn, each through the same parse, read and write path.
TEST(StoreRecords, ReadAndWriteBackByTheTable) {
  for (const Case& c : kCases) {
    // An input that does not parse stops the whole test, because the reader was never reached for
    // it.
    auto v = json::parse(c.input);
    ASSERT_TRUE(v) << c.input;
    // EXPECT keeps the loop going, so every mismatching case is reported, each named by its record
    // and input.
    EXPECT_EQ(readers().at(c.record)(*v), c.expected) << c.record << " " << c.input;
  }
}

// Writers are called directly here, without any reader in front of them.
TEST(StoreRecords, WritersKeepDeclaredOrderAndEscapeOnlyWhatJsonNeeds) {
  // Members are written in declared order, and non-ASCII text is written as is, not escaped.
  EXPECT_EQ(json::to_json_text(Role{4, "ホール", 2, false}), R"({"id":4,"name":"ホール","sortOrder":2,"active":false})");
  EXPECT_EQ(json::to_json_text(ShiftPattern{1, "a\"b\\c\n\x01/", -30, 1500, 0, 1}),
            R"({"id":1,"name":"a\"b\\c\n\u0001/","startMin":-30,"endMin":1500,"breakMin":0,"sortOrder":1})");
  // An empty vector writes as [] with no whitespace.
  std::vector<CoverageGroup> none;
  EXPECT_EQ(json::to_json_text(none), "[]");
  // The generic form keeps the declared order; the reply form of generic values sorts it.
  json::Value v = json::to_value(NeedCell{1, 2, 3});
  // to_value keeps the record's declared member order, roleId, patternId, count.
  EXPECT_EQ(json::to_text(v), R"({"roleId":1,"patternId":2,"count":3})");
  // sorted_by_key orders the keys by text: count, then patternId, then roleId.
  EXPECT_EQ(json::to_text(json::sorted_by_key(v)), R"({"count":3,"patternId":2,"roleId":1})");
}

}  // namespace
}  // namespace harvo::model
