// The stored company document: written compact in declared order, read back strictly.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "company/records.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

// One of every record, with texts that need escapes and cells of every kind.
Company sample_company() {
  // Both duties, both wishes and the two actual days differ only in which optional fields are set,
  // so the written text has to show each optional field both present and as null.
  Company c;
  c.format = 2;
  c.revision = 12;
  c.nextId = 40;
  // The rate cell is the real number 2.0, not an integer; the writer must keep it as "2.0" so that
  // reading it back still gives a real and the round trip compares equal.
  Table store{"store", {"id", "name", "rate"}, {{json::Value(1), json::Value("本店\n\"駅前\""), json::Value(2.0)}}};
  // The cells are the largest signed 64-bit value, that value plus one held as unsigned, and a
  // null. The writer must keep the two integer kinds apart, giving 9223372036854775807 and
  // 9223372036854775808, and must not turn either into a real.
  Table big{"role", {"id"}, {{json::Value(std::numeric_limits<std::int64_t>::max())},
                             {json::Value(std::uint64_t{9223372036854775808ull})},
                             {json::Value(nullptr)}}};
  c.stores = {{1, "本店", {store, big}}, {2, "駅前店", {}}};
  Person p;
  p.staff.id = 7;
  p.staff.name = "佐藤\t花子";
  p.staff.employment = "part_time";
  p.staff.status = "active";
  p.staff.availableWeekdays = 62;
  // The three weekday entries are none, an empty list and one range from 540 to 1020, which are
  // written as null, [] and a one-element list.
  p.staff.weeklyHours = model::WeekOfRanges{std::nullopt, std::vector<model::TimeRange>{}, std::vector<model::TimeRange>{{540, 1020}}};
  p.staff.maxConsecutive = 5;
  p.homeStoreId = 1;
  // The second membership has an empty role list, and it is written as {"storeId":2,"roleIds":[]}
  // rather than being left out.
  p.memberships = {{1, {1, 3}}, {2, {}}};
  p.maxMonthMinutes = 9600;
  p.conditionsConfirmed = true;
  c.people = {p};
  c.sources = {{1, 10, 7}, {2, 3, 7}};
  Duty d;
  d.id = 30;
  d.personId = 7;
  d.storeId = 2;
  d.date = "2026-04-01";
  d.patternId = 5;
  d.label = "遅番";
  d.fromMin = 1320;
  d.toMin = 1740;
  d.breakMin = 60;
  d.breakStartMin = 1500;
  d.restAfter = "after_end";
  d.lateTask = "closing";
  // own starts as a copy of d, then clears patternId and lateTask, so the second duty writes both
  // of those keys as null.
  Duty own = d;
  own.id = 31;
  own.patternId.reset();
  own.lateTask.reset();
  own.label = "個別";
  own.early = true;
  own.locked = true;
  c.duties = {d, own};
  c.wishes = {{7, "2026-04-03", "time", 540, 900}, {7, "2026-04-04", "must_rest", std::nullopt, std::nullopt}};
  c.defaultTravelMinutes = 45;
  c.travel = {{2, 1, 15}};
  c.earlyPatterns = {{1, 4}};
  c.planningPolicy.enabled = true;
  c.planningPolicy.restDaysPerBlock = 2;
  c.planningPolicy.maxConsecutive = 31;
  c.planningPolicy.shiftClasses = {{1, 4, "early"}, {2, 5, "late"}};
  c.planningPolicy.people = {{7, "senior", true, false, "E-0007"}};
  c.actualDays = std::vector<ActualDay>{{7, "2026-04-01", {{2, "実績", 1320, 1740, 60, 1500}}, "メモ\u0001"},
                                        {7, "2026-04-02", {}, ""}};
  return c;
}

// Each case checks three things: the written text reads back without error, it gives an equal
// Company, and writing that Company again gives exactly the same text. So both the reader and the
// writer have to be exact for the default document and for the sample.
TEST(CompanyDocument, ReadingTheWrittenTextGivesTheSameCompany) {
  for (Company c : {Company{}, sample_company()}) {
    const std::string text = write_company_json(c);
    auto back = read_company_json(text);
    ASSERT_TRUE(back) << back.error() << "\n" << text;
    EXPECT_EQ(*back, c);
    EXPECT_EQ(write_company_json(*back), text);
  }
}

TEST(CompanyDocument, WritesEveryKeyInDeclaredOrderWithoutWhitespace) {
  // Even at defaults, the policy is written in full as an object. An actualDays that is none is
  // written as null, not left out.
  EXPECT_EQ(write_company_json(Company{}),
            R"({"format":1,"revision":0,"nextId":1,"stores":[],"people":[],"sources":[],"duties":[],"wishes":[],)"
            R"("defaultTravelMinutes":30,"travel":[],"earlyPatterns":[],"planningPolicy":{"enabled":false,)"
            R"("restDaysPerBlock":0,"maxConsecutive":0,"balanceShifts":false,"mixGrades":false,)"
            R"("assignLateTasks":false,"shiftClasses":[],"people":[]},"actualDays":null})");
  // An actualDays that is present but empty is written as [], which keeps it apart from none.
  Company with_empty_actuals;
  with_empty_actuals.actualDays.emplace();
  EXPECT_TRUE(write_company_json(with_empty_actuals).ends_with(R"("actualDays":[]})"));

  const std::string text = write_company_json(sample_company());
  for (const char* piece : {
           R"("rows":[[1,"本店\n\"駅前\"",2.0]])",  // a real cell keeps its decimal point
           R"([[9223372036854775807],[9223372036854775808],[null]])",
           R"("name":"佐藤\t花子")",
           R"("weeklyHours":[null,[],[{"startMin":540,"endMin":1020}]])",
           R"({"storeId":2,"roleIds":[]})",
           R"("maxMonthMinutes":9600,"maxEarlyCount":null,"conditionsConfirmed":true)",
           R"({"id":31,"personId":7,"storeId":2,"date":"2026-04-01","patternId":null,"label":"個別","fromMin":1320,)"
           R"("toMin":1740,"breakMin":60,"breakStartMin":1500,"early":true,"restAfter":"after_end","locked":true,"lateTask":null})",
           R"({"staffId":7,"date":"2026-04-04","kind":"must_rest","fromMin":null,"toMin":null})",
           R"("note":"メモ\u0001")",
       }) {
    EXPECT_NE(text.find(piece), std::string::npos) << piece;
  }
  // A space, newline or carriage return anywhere in the text fails this check. The newline and tab
  // inside names and labels must therefore appear only as escapes.
  EXPECT_EQ(text.find_first_of(" \n\r"), std::string::npos);
}

// The required part of a document, key by key, so cases can leave out, repeat or change one.
const char* const kRequired[][2] = {
    {"format", "2"},  {"revision", "3"},     {"nextId", "1"},  {"stores", "[]"},
    {"people", "[]"}, {"sources", "[]"},     {"duties", "[]"}, {"wishes", "[]"},
    {"defaultTravelMinutes", "30"}, {"travel", "[]"}, {"earlyPatterns", "[]"},
};

// The skip argument names keys in angle brackets. For example, document("<revision><wishes>")
// leaves out both of those keys. The extra text goes after the kept keys, with a comma only when
// something comes before it, so passing a required key as extra repeats it and passing a skipped
// one moves it to the end.
std::string document(const std::string& skip = "", const std::string& extra = "") {
  std::string out = "{";
  for (auto& [key, value] : kRequired) {
    if (skip.find("<" + std::string(key) + ">") != std::string::npos) continue;
    if (out.size() > 1) out += ",";
    out += "\"" + std::string(key) + "\":" + value;
  }
  if (!extra.empty()) out += (out.size() > 1 ? "," : "") + extra;
  return out + "}";
}

struct DocCase {
  std::string text;
  const char* error;  // "" = reads
};

TEST(CompanyDocument, ReadsOrRefusesWholeDocuments) {
  // Holds the eleven required values in declared order, with no closing bracket, so that cases can
  // end the array or add more elements to it.
  const std::string arr11 = R"([2,3,1,[],[],[],[],[],30,[],[])";
  // The cases show the following rules. Keys may come in any order, and format is not checked
  // against a fixed value. An unknown key may repeat, but a known key may not. planningPolicy may
  // not be null, while actualDays may. When several fields are missing, the first one in declared
  // order is reported. Integer fields refuse reals, strings, null and values above the signed
  // 64-bit range. The array form takes 11 or 13 elements and refuses 10 and 14. Whitespace around
  // the text is fine, but any trailing content is not.
  const DocCase cases[] = {
      {document(), ""},
      {R"({"earlyPatterns":[],"travel":[],"defaultTravelMinutes":30,"wishes":[],"duties":[],"sources":[],)"
       R"("people":[],"stores":[],"nextId":1,"revision":3,"format":7})", ""},
      {document("", R"("x":{"a":[1,{"b":null}]},"x":2)"), ""},
      {document("", R"("actualDays":null)"), ""},
      {document("", R"("planningPolicy":null)"), "invalid type"},
      {document("<format>"), "missing field `format`"},
      {document("<revision><wishes>"), "missing field `revision`"},
      {document("", R"("stores":[])"), "duplicate field `stores`"},
      {document("<revision>", R"("revision":3.0)"), "invalid type"},
      {document("<revision>", R"("revision":"3")"), "invalid type"},
      {document("<revision>", R"("revision":null)"), "invalid type"},
      {document("<nextId>", R"("nextId":9223372036854775808)"), "invalid value"},
      {document("<stores>", R"("stores":null)"), "invalid type"},
      {arr11 + "]", ""},
      {arr11 + ",{},[]]", ""},
      {arr11 + ",{},null,0]", "invalid length 14"},
      {R"([2,3,1,[],[],[],[],[],30,[]])", "invalid length 10, expected struct Company with 13 elements"},
      {document() + " \t\r\n", ""},
      {" \n" + document(), ""},
      {document() + " {}", "parse"},
      {document() + "x", "parse"},
      {"", "parse"},
      {"3", "invalid type"},
      // One unreadable element anywhere ends the read of the whole document.
      {document("<duties>", R"("duties":[{"id":1}])"), "missing field `personId`"},
      {document("<stores>", R"("stores":[{"id":1,"name":"a","tables":[{"name":"t","columns":[1],"rows":[]}]}])"),
       "invalid type"},
      {document("", R"("actualDays":[[1,"2026-04-01",[],""],{"personId":1}])"), "missing field `date`"},
  };
  // An empty error means the text must read. "parse" only checks that reading fails, whatever the
  // message says. Any other error must fail with a message that contains that text.
  for (const DocCase& c : cases) {
    auto r = read_company_json(c.text);
    if (std::string(c.error).empty()) {
      EXPECT_TRUE(r) << c.text << "\n  got: " << (r ? "" : r.error());
    } else if (std::string(c.error) == "parse") {
      EXPECT_FALSE(r) << c.text;
    } else {
      ASSERT_FALSE(r) << c.text;
      EXPECT_NE(r.error().find(c.error), std::string::npos) << c.text << "\n  wanted: " << c.error << "\n  got: " << r.error();
    }
  }
}

TEST(CompanyDocument, LeftOutPolicyAndActualDaysReadAsDefaultAndNoneAndAreWrittenBack) {
  // The unknown key is read past, the missing policy becomes the default PlanningPolicy, and the
  // missing actualDays becomes none.
  auto without = read_company_json(document("", R"("unknown":1)"));
  ASSERT_TRUE(without);
  EXPECT_EQ(without->planningPolicy, PlanningPolicy{});
  EXPECT_EQ(without->actualDays, std::nullopt);
  EXPECT_EQ(without->format, 2);
  // Writing back puts out the full default policy and a null actualDays, and leaves out the
  // unknown key.
  const std::string again = write_company_json(*without);
  EXPECT_NE(again.find(R"("planningPolicy":{"enabled":false,)"), std::string::npos);
  EXPECT_TRUE(again.ends_with(R"("actualDays":null})"));
  EXPECT_EQ(again.find("unknown"), std::string::npos);

  // [] reads as an empty vector, not as none, so the two stay distinct after reading.
  auto empty = read_company_json(document("", R"("actualDays":[])"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->actualDays, std::vector<ActualDay>{});

  // Extra keys inside the person ("note") and inside its staff record ("color") are accepted but
  // not kept, as the rewritten text shows.
  auto extras = read_company_json(document("<people>", R"("people":[{"note":"x","staff":{"id":7,"name":"a","employment":"part",)"
                                                        R"("status":"active","availableWeekdays":1,"fixedWeekdays":0,"sortOrder":0,)"
                                                        R"("roleIds":[],"color":"red"},"homeStoreId":1,"memberships":[]}])"));
  ASSERT_TRUE(extras) << extras.error();
  const std::string rewritten = write_company_json(*extras);
  EXPECT_EQ(rewritten.find("note"), std::string::npos);
  EXPECT_EQ(rewritten.find("color"), std::string::npos);
}

}  // namespace
}  // namespace harvo::company
