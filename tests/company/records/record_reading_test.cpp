// Which record texts the company readers take and which they refuse, one table per concern.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "company/records.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

// Parses the text, then reads it into a value-initialized T. It returns an empty string on
// success, the reader's message on refusal, or the parser's message prefixed with "parse: " when
// the text is not JSON at all.
template <class T>
std::string read_error(const std::string& text) {
  auto v = json::parse(text);
  if (!v) return "parse: " + v.error();
  T out{};
  auto r = read(*v, out);
  return r ? "" : r.error();
}

// Maps the record name in each case to the reader used for it. at() throws on a name that is not
// listed, so a misspelled case fails instead of being skipped.
const std::map<std::string, std::function<std::string(const std::string&)>> kReaders = {
    {"Duty", read_error<Duty>},
    {"DayWish", read_error<DayWish>},
    {"Person", read_error<Person>},
    {"Membership", read_error<Membership>},
    {"SourceLink", read_error<SourceLink>},
    {"Staff", read_error<model::Staff>},
    {"ActualDay", read_error<ActualDay>},
    {"WorkBlock", read_error<WorkBlock>},
    {"PlanningPolicy", read_error<PlanningPolicy>},
    {"ShiftClass", read_error<ShiftClass>},
    {"PersonProfile", read_error<PersonProfile>},
    {"Travel", read_error<Travel>},
    {"EarlyPattern", read_error<EarlyPattern>},
    {"Table", read_error<Table>},
    {"Branch", read_error<Branch>},
};

struct Case {
  const char* record;
  std::string text;
  const char* error;  // "" = reads; otherwise a part of the reader's message
};

// Holds every key the staff reader requires: the Staff cases show sortOrder is required and
// weeklyHours is optional.
const std::string kStaff =
    R"({"id":7,"name":"佐藤","employment":"part_time","status":"active","availableWeekdays":127,)"
    R"("fixedWeekdays":0,"sortOrder":1,"roleIds":[]})";
// kDutyHead has no patternId, so kDuty leaves out both optional duty fields, patternId and
// lateTask.
const std::string kDutyHead = R"("id":1,"personId":2,"storeId":3,"date":"2026-04-01","label":"早番",)";
const std::string kDutyTimes = R"("fromMin":540,"toMin":1020,"breakMin":60,"breakStartMin":720,)";
const std::string kDuty = "{" + kDutyHead + kDutyTimes + R"("early":false,"restAfter":"none","locked":true})";
// Holds the thirteen duty values in declared order, with patternId null at the fifth place. The
// closing bracket is missing so cases can end the array there or add lateTask as a fourteenth
// element.
const std::string kDutyArray13 = R"([1,2,3,"2026-04-01",null,"個別",540,1020,60,720,false,"none",false)";

// Array forms list fields in declared order. They may stop once every required field is given, and
// they may not run past the last field: a Person takes 5 or 6 elements and a Duty 13 or 14. Text
// fields such as restAfter and lateTask are not checked against a set of words, and travel minutes
// are not range-checked, so -40 reads. The policy limits refuse 256 and -1. Null is taken only
// where a field may be none.
const Case kCases[] = {
    // Duties: the two fields that may be none may be left out of the object; the array may lack
    // only the last one.
    {"Duty", kDuty, ""},
    {"Duty", "{" + kDutyHead + kDutyTimes + R"("early":false,"restAfter":"none","locked":true,"note":"x"})", ""},
    {"Duty", "{" + kDutyHead + kDutyTimes + R"("restAfter":"none","locked":true})", "missing field `early`"},
    {"Duty", R"({"id":1,"personId":2,"storeId":3,"date":"d",)" + kDutyTimes + R"("early":false,"restAfter":"none","locked":true})",
     "missing field `label`"},
    {"Duty", "{" + kDutyHead + R"("fromMin":540,"toMin":1020,"breakMin":60,"early":false,"restAfter":"none","locked":true})",
     "missing field `breakStartMin`"},
    {"Duty", "{" + kDutyHead + kDutyTimes + R"("early":false,"restAfter":"none","locked":true,"id":1})", "duplicate field `id`"},
    {"Duty", kDutyArray13 + "]", ""},
    {"Duty", kDutyArray13 + R"(,"closing"])", ""},
    {"Duty", kDutyArray13 + R"(,null,0])", "invalid length"},
    {"Duty", R"([1,2,3,"2026-04-01",null,"個別",540,1020,60,720,false,"none"])", "invalid length 12"},
    {"Duty", "{" + kDutyHead + R"("fromMin":540.0,"toMin":1020,"breakMin":60,"breakStartMin":720,"early":false,"restAfter":"none","locked":true})",
     "invalid type"},
    {"Duty", "{" + kDutyHead + R"("fromMin":"540","toMin":1020,"breakMin":60,"breakStartMin":720,"early":false,"restAfter":"none","locked":true})",
     "invalid type"},
    {"Duty", "{" + kDutyHead + kDutyTimes + R"("early":0,"restAfter":"none","locked":true})", "invalid type"},
    {"Duty", "{" + kDutyHead + kDutyTimes + R"("early":false,"restAfter":"soon","locked":true,"lateTask":"sweeping"})", ""},
    {"Duty", R"("duty")", "invalid type"},
    // Wishes: the store's own record; the array needs all five.
    {"DayWish", R"({"staffId":2,"date":"2026-04-03","kind":"must_rest"})", ""},
    {"DayWish", R"([2,"2026-04-03","time",540,1020])", ""},
    {"DayWish", R"([2,"2026-04-03","time",540])", "invalid length"},
    // People.
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"memberships":[{"storeId":1,"roleIds":[1]}]})", ""},
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"memberships":[],"maxEarlyCount":null,"maxMonthMinutes":null})", ""},
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"memberships":[],"conditionsConfirmed":null})", "invalid type"},
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"memberships":null})", "invalid type"},
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"memberships":[],"x":[{"y":1}],"note":"n"})", ""},
    {"Person", R"({"staff":)" + kStaff + R"(,"homeStoreId":1,"homeStoreId":1,"memberships":[]})", "duplicate field `homeStoreId`"},
    {"Person", "[" + kStaff + R"(,1,[],null,null])", ""},
    {"Person", "[" + kStaff + R"(,1,[],null,null,true])", ""},
    {"Person", "[" + kStaff + R"(,1,[],null])", "invalid length 4, expected struct Person with 6 elements"},
    {"Person", "[" + kStaff + R"(,1,[],null,null,true,1])", "invalid length 7"},
    {"Membership", R"({"roleIds":[1,3],"storeId":2})", ""},
    {"Membership", R"([2,[]])", ""},
    {"Membership", R"([2])", "struct Membership with 2 elements"},
    {"Membership", R"([2,[],1])", "invalid length 3"},
    {"SourceLink", R"([1,10,7])", ""},
    {"SourceLink", R"({"storeId":1,"staffId":10})", "missing field `personId`"},
    // The staff record held in a person.
    {"Staff", kStaff, ""},
    {"Staff", R"({"id":7,"name":"a","employment":"part","status":"active","availableWeekdays":1,"fixedWeekdays":0,"roleIds":[]})",
     "missing field `sortOrder`"},
    {"Staff", R"({"id":7,"name":"a","employment":"part","status":"active","availableWeekdays":1,"fixedWeekdays":0,"sortOrder":0,"roleIds":[],"weeklyHours":[null,[],[{"startMin":540,"endMin":600}]]})",
     ""},
    // Actual work: every key required, the note too.
    {"ActualDay", R"({"personId":5,"date":"2026-04-01","blocks":[],"note":""})", ""},
    {"ActualDay", R"({"personId":5,"date":"2026-04-01","blocks":[]})", "missing field `note`"},
    {"ActualDay", R"({"personId":5,"date":"2026-04-01","blocks":[],"note":null})", "invalid type"},
    {"ActualDay", R"({"personId":5,"date":"2026-04-01","blocks":null,"note":""})", "invalid type"},
    {"ActualDay", R"({"personId":5,"date":"2026-04-01","date":"2026-04-01","blocks":[],"note":""})", "duplicate field `date`"},
    {"ActualDay", R"([5,"2026-04-01",[],""])", ""},
    {"ActualDay", R"([5,"2026-04-01",[]])", "struct ActualDay with 4 elements"},
    {"ActualDay", R"([5,"2026-04-01",[],"",1])", "invalid length 5"},
    {"ActualDay", R"([5,"2026-04-01",[[1,"実績",540,1020,60]],""])", "struct WorkBlock with 6 elements"},
    {"WorkBlock", R"([1,"実績",540,1020,60,720])", ""},
    {"WorkBlock", R"({"storeId":1,"label":"実績","fromMin":540.0,"toMin":1020,"breakMin":60,"breakStartMin":720})", "invalid type"},
    {"WorkBlock", R"({"storeId":1,"label":"実績","fromMin":540,"toMin":1020,"breakMin":60,"breakStartMin":720,"x":1})", ""},
    // The planning policy: all of it defaulted, the limits unsigned 8-bit.
    {"PlanningPolicy", "{}", ""},
    {"PlanningPolicy", "[]", ""},
    {"PlanningPolicy", "null", "invalid type"},
    {"PlanningPolicy", R"([true,2,5])", ""},
    {"PlanningPolicy", R"([true,2,5,false,false,false,[],[],1])", "invalid length 9"},
    {"PlanningPolicy", R"({"restDaysPerBlock":7})", ""},
    {"PlanningPolicy", R"({"restDaysPerBlock":256})", "invalid value"},
    {"PlanningPolicy", R"({"maxConsecutive":-1})", "invalid value"},
    {"PlanningPolicy", R"({"maxConsecutive":2.5})", "invalid type"},
    {"PlanningPolicy", R"({"enabled":null})", "invalid type"},
    {"PlanningPolicy", R"({"enabled":true,"enabled":true})", "duplicate field `enabled`"},
    {"PlanningPolicy", R"({"shiftClasses":[[1,2,"late"]],"people":[[7,"senior",true,false,""]]})", ""},
    {"PersonProfile", R"({"personId":7,"grade":"junior","canClean":true,"canClose":false})", "missing field `jinjerId`"},
    {"PersonProfile", R"({"personId":7,"grade":"junior","canClean":true,"canClose":false,"jinjerId":""})", ""},
    {"PersonProfile", R"([7,"junior",true,false])", "struct PersonProfile with 5 elements"},
    {"ShiftClass", R"([1,2,"early",0])", "invalid length 4"},
    {"ShiftClass", R"({"storeId":1,"patternId":2})", "missing field `kind`"},
    // Travel and early patterns: every field required, no range while reading.
    {"Travel", R"([2,1,15])", ""},
    {"Travel", R"([2,1,-40])", ""},
    {"Travel", R"([2,1])", "struct Travel with 3 elements"},
    {"Travel", R"([2,1,15,0])", "invalid length 4"},
    {"Travel", R"({"storeA":2,"storeB":1})", "missing field `minutes`"},
    {"Travel", R"({"storeA":2,"storeB":1,"minutes":true})", "invalid type"},
    {"EarlyPattern", R"({"storeId":1,"patternId":3,"x":null})", ""},
    {"EarlyPattern", R"([1])", "struct EarlyPattern with 2 elements"},
    // Store snapshots: any cell, no comparison of rows with columns.
    {"Table", R"(["store",["id","name"],[[1,"本店"],[true],[{"a":1}]]])", ""},
    {"Table", R"({"name":"store","columns":["id"]})", "missing field `rows`"},
    {"Table", R"({"name":"store","columns":["id"],"rows":[1]})", "invalid type"},
    {"Branch", R"({"id":1,"name":"本店","tables":[],"extra":{"k":[1,2]}})", ""},
    {"Branch", R"([1,"本店"])", "struct Branch with 3 elements"},
};

TEST(CompanyRecordReading, TakesAndRefusesTheFormsOfEachRecord) {
  for (const Case& c : kCases) {
    // Each case reads through the record's reader. A non-empty error is matched as a substring of
    // the returned message.
    const std::string error = kReaders.at(c.record)(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_EQ(error, "") << c.record << " " << c.text;
    } else {
      EXPECT_NE(error.find(c.error), std::string::npos)
          << c.record << " " << c.text << "\n  wanted: " << c.error << "\n  got: " << error;
    }
  }
}

// Each target already holds values before reading, so these checks show that a field left out of
// the text is reset to its default, not left as it was.
TEST(CompanyRecordReading, LeftOutFieldsTakeTheirDefaults) {
  // An ASSERT inside this lambda returns only from the lambda. If reading fails, the test is
  // marked failed and the checks after the call still run.
  auto read_text = [](const std::string& text, auto& out) {
    auto v = json::parse(text);
    ASSERT_TRUE(v) << v.error();
    auto r = read(*v, out);
    ASSERT_TRUE(r) << r.error();
  };
  Duty duty;
  duty.lateTask = "closing";
  duty.patternId = 4;
  read_text(kDuty, duty);
  EXPECT_EQ(duty.patternId, std::nullopt);
  EXPECT_EQ(duty.lateTask, std::nullopt);

  // The five elements are staff, homeStoreId 1, a membership in array form, maxMonthMinutes 600
  // and maxEarlyCount null. conditionsConfirmed is left out, so the preset true becomes false and
  // the preset 3 becomes none.
  Person person;
  person.conditionsConfirmed = true;
  person.maxEarlyCount = 3;
  read_text("[" + kStaff + R"(,1,[[1,[2]]],600,null])", person);
  EXPECT_FALSE(person.conditionsConfirmed);
  EXPECT_EQ(person.maxMonthMinutes, 600);
  EXPECT_EQ(person.maxEarlyCount, std::nullopt);
  EXPECT_EQ(person.memberships, (std::vector<Membership>{{1, {2}}}));
  EXPECT_EQ(person.staff.name, "佐藤");

  // The array [true,2,5] fills enabled, restDaysPerBlock and maxConsecutive. Every later field
  // falls back to its default, so the preset mixGrades is cleared and the result equals a default
  // policy with those three fields set.
  PlanningPolicy policy;
  policy.mixGrades = true;
  read_text("[true,2,5]", policy);
  PlanningPolicy expected;
  expected.enabled = true;
  expected.restDaysPerBlock = 2;
  expected.maxConsecutive = 5;
  EXPECT_EQ(policy, expected);

  Travel travel;
  read_text("[2,1,15]", travel);
  EXPECT_EQ(travel, (Travel{2, 1, 15}));
}

// read_payload_value differs from read only in accepting a repeated key, keeping its last value.
// The nested block shows that the same rule holds at depth.
TEST(CompanyRecordReading, PayloadValuesCountARepeatedKeyOnceWithItsLastValue) {
  auto v = json::parse(R"({"personId":5,"date":"2026-04-01","date":"2026-04-02","note":"",)"
                       R"("blocks":[{"storeId":1,"storeId":2,"label":"a","fromMin":1,"toMin":2,"breakMin":0,"breakStartMin":1}]})");
  ASSERT_TRUE(v);
  ActualDay day;
  // Refused because "date" appears twice.
  EXPECT_FALSE(read(*v, day));  // the stored document's rule
  ASSERT_TRUE(read_payload_value(*v, day));
  EXPECT_EQ(day.date, "2026-04-02");
  ASSERT_EQ(day.blocks.size(), 1u);
  EXPECT_EQ(day.blocks[0].storeId, 2);
  // Other faults stay faults.
  auto bad = json::parse(R"({"personId":5,"date":"2026-04-01","blocks":[]})");
  EXPECT_FALSE(read_payload_value(*bad, day));
}

}  // namespace
}  // namespace harvo::company
