/*
 * Checks reading and writing the stored scheduling-rules document against one table of inputs and
 * expected results. through_text runs the text reader and then the writer. The same table is
 * replayed through the parsed-value reader, so both readers must accept the same inputs and yield
 * equal rules. Whatever form the input used, the writer emits the six lists in one order, with
 * each record as an object holding every field.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json/parse.hpp"
#include "json/record_write.hpp"
#include "model/scheduling_rules.hpp"

namespace harvo::model {
namespace {

// The writer's text for rules with all six lists empty; doc derives the other expectations from
// it.
constexpr const char* kEmpty =
    R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})";

// The document as the text reader takes it, written back, or "error: " and the refusal.
std::string through_text(const std::string& text) {
  auto rules = scheduling_rules_from_text(text);
  if (!rules) return "error: " + rules.error();
  return scheduling_rules_serialize(*rules);
}

// Swaps one key's empty list for value; key must be one of the six, since its text is located by
// find.
std::string doc(const std::string& key, const std::string& value) {
  std::string out = kEmpty;
  std::string needle = "\"" + key + "\":[]";
  out.replace(out.find(needle), needle.size(), "\"" + key + "\":" + value);
  return out;
}

struct Case {
  std::string input;
  std::string expected;  // the written document, or "error: " and the refusal
};

// The top level may be an object or an array of up to six lists in field order, and records accept
// positional arrays too. Integers must fit in i64, so floats and larger values are refused, while
// negatives pass. Keys are case-sensitive, so openinghours is unknown and dropped. Repeats are
// refused only for keys the reader knows.
const std::vector<Case> kCases = {
    {"{}", kEmpty},
    {"[]", kEmpty},
    {" \n\t\r{}\r\n", kEmpty},
    {"[[],[],[],[],[],[]]", kEmpty},
    {"[[],[],[],[],[],[],[]]", "error: invalid length 7, expected fewer elements in array"},
    {"null", "error: invalid type: null, expected struct SchedulingRules"},
    {"{} x", "error"},  // only whitespace may follow the document
    // Every key may be left out, none may be null.
    {R"({"openingHours":null})", "error: invalid type: null, expected a sequence"},
    {R"({"pairs":null})", "error: invalid type: null, expected a sequence"},
    {R"({"openingHours":[null,[],[{"startMin":540,"endMin":1320}]]})",
     doc("openingHours", R"([null,[],[{"startMin":540,"endMin":1320}]])")},
    // Time ranges in either form, written back as objects.
    {R"({"openingHours":[[[540,720],{"endMin":1320,"startMin":780}]]})",
     doc("openingHours", R"([[{"startMin":540,"endMin":720},{"startMin":780,"endMin":1320}]])")},
    {R"({"openingHours":[[[540]]]})", "error: invalid length 1, expected struct TimeRange with 2 elements"},
    {R"({"openingHours":[[{"startMin":540.0,"endMin":600}]]})",
     "error: invalid type: floating point `540.0`, expected i64"},
    {R"({"openingHours":[[{"startMin":9223372036854775808,"endMin":600}]]})",
     "error: invalid value: integer `9223372036854775808`, expected i64"},
    {R"({"openingHours":[[{"startMin":-1,"endMin":600}]]})",
     doc("openingHours", R"([[{"startMin":-1,"endMin":600}]])")},
    // Time needs: roles default to empty, but null is refused.
    {R"({"weekdayNeeds":[null,[{"startMin":540,"endMin":600,"total":2}]]})",
     doc("weekdayNeeds", R"([null,[{"startMin":540,"endMin":600,"total":2,"roles":[]}]])")},
    {R"({"weekdayNeeds":[[[540,600,2]],[[540,600,2,[[1,1],{"count":2,"roleId":3}]]]]})",
     doc("weekdayNeeds",
         R"([[{"startMin":540,"endMin":600,"total":2,"roles":[]}],[{"startMin":540,"endMin":600,"total":2,"roles":[{"roleId":1,"count":1},{"roleId":3,"count":2}]}]])")},
    {R"({"weekdayNeeds":[[{"startMin":540,"endMin":600,"total":2,"roles":null}]]})",
     "error: invalid type: null, expected a sequence"},
    {R"({"weekdayNeeds":[[[540,600]]]})", "error: invalid length 2, expected struct TimeNeed with 4 elements"},
    // Profiles: archived defaults to false but still needs its element before the needs.
    {R"({"profiles":[{"id":"p1","name":"土日","needs":[]}]})",
     doc("profiles", R"([{"id":"p1","name":"土日","archived":false,"needs":[]}])")},
    {R"({"profiles":[["p1","土日",true,[]]]})", doc("profiles", R"([{"id":"p1","name":"土日","archived":true,"needs":[]}])")},
    {R"({"profiles":[["p1","土日",[]]]})", "error: invalid type: sequence, expected a boolean"},
    {R"({"profiles":[["p1","土日"]]})", "error: invalid length 2, expected struct NeedProfile with 4 elements"},
    {R"({"profiles":[{"id":1,"name":"土日","needs":[]}]})", "error: invalid type: integer `1`, expected a string"},
    {R"({"profiles":[{"id":"p","name":"x","archived":null,"needs":[]}]})",
     "error: invalid type: null, expected a boolean"},
    {R"({"profiles":[{"id":"p","name":"x"}]})", "error: missing field `needs`"},
    // Date needs keep both profile keys, null when not copied.
    {R"({"dateNeeds":[{"date":"2025-05-03","needs":[]}]})",
     doc("dateNeeds", R"([{"date":"2025-05-03","profileId":null,"profileName":null,"needs":[]}])")},
    {R"({"dateNeeds":[["2025-05-03",null,null,[]]]})",
     doc("dateNeeds", R"([{"date":"2025-05-03","profileId":null,"profileName":null,"needs":[]}])")},
    {R"({"dateNeeds":[["2025-05-03","p","名前"]]})", "error: invalid length 3, expected struct DateNeeds with 4 elements"},
    // Pairs and pattern rules have exact lengths.
    {R"({"pairs":[[1,2,true]]})", doc("pairs", R"([{"staffA":1,"staffB":2,"sameDay":true}])")},
    {R"({"pairs":[[1,2]]})", "error: invalid length 2, expected struct StaffPair with 3 elements"},
    {R"({"pairs":[[1,2,1]]})", "error: invalid type: integer `1`, expected a boolean"},
    {R"({"pairs":[{"staffA":1,"staffB":2,"sameDay":"true"}]})", R"(error: invalid type: string "true", expected a boolean)"},
    {R"({"patternRules":[[3,null,"next_day"]]})",
     doc("patternRules", R"([{"patternId":3,"breakStartMin":null,"restAfter":"next_day"}])")},
    {R"({"patternRules":[{"patternId":3,"restAfter":"none"}]})",
     doc("patternRules", R"([{"patternId":3,"breakStartMin":null,"restAfter":"none"}])")},
    {R"({"patternRules":[[3,null]]})", "error: invalid length 2, expected struct PatternRule with 3 elements"},
    {R"({"patternRules":[[3,null,"none",1]]})", "error: invalid length 4, expected fewer elements in array"},
    // Unknown keys, on any record, are dropped.
    {R"({"x":1,"pairs":[{"staffA":1,"staffB":2,"sameDay":false,"note":{"a":[null]}}],"openinghours":[null]})",
     doc("pairs", R"([{"staffA":1,"staffB":2,"sameDay":false}])")},
    // The stored text may not repeat a key of the document or of a record inside it.
    {R"({"pairs":[],"pairs":[]})", "error: duplicate field `pairs`"},
    {R"({"patternRules":[{"patternId":3,"restAfter":"none","patternId":3}]})", "error: duplicate field `patternId`"},
    {R"({"x":1,"x":2})", kEmpty},
};

// An expectation of just "error" accepts any refusal; every other entry is compared whole, message
// included.
TEST(SchedulingRules, TextReaderAndWriterByTheTable) {
  for (const Case& c : kCases) {
    std::string got = through_text(c.input);
    if (c.expected == "error") {
      EXPECT_TRUE(got.starts_with("error: ")) << c.input << " -> " << got;
    } else {
      EXPECT_EQ(got, c.expected) << c.input;
    }
  }
}

// Inputs json::parse refuses, such as trailing text, are skipped; error texts are not compared,
// only success and the rules read.
TEST(SchedulingRules, ValueReaderAgreesWithTextReader) {
  for (const Case& c : kCases) {
    auto v = json::parse(c.input);
    if (!v) continue;
    auto from_value = scheduling_rules_from_value(*v);
    auto from_text = scheduling_rules_from_text(c.input);
    ASSERT_EQ(from_value.has_value(), from_text.has_value()) << c.input;
    if (from_value) {
      EXPECT_EQ(*from_value, *from_text) << c.input;
    }
  }
}

TEST(SchedulingRules, WritesTextsWithTheFixedEscapes) {
  SchedulingRules rules;
  rules.profiles.push_back({"id\"\\/", "名前\b\f\n\r\t\x01\x1f\x7f", false, {}});
  EXPECT_EQ(scheduling_rules_serialize(rules),
            R"({"openingHours":[],"weekdayNeeds":[],"profiles":[{"id":"id\"\\/","name":"名前\b\f\n\r\t\u0001\u001f)"
            "\x7f"
            R"(","archived":false,"needs":[]}],"dateNeeds":[],"pairs":[],"patternRules":[]})");
  // What was written reads back the same.
  auto back = scheduling_rules_from_text(scheduling_rules_serialize(rules));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, rules);
}

// to_value yields the writer's keys and kinds: time ranges as objects, unset optionals as null,
// and the same text.
TEST(SchedulingRules, GenericValueHasTheSameKeysAndKinds) {
  auto rules = scheduling_rules_from_text(R"({"openingHours":[null,[[540,600]]],"patternRules":[[1,null,"none"]]})");
  ASSERT_TRUE(rules);
  json::Value v = json::to_value(*rules);
  const json::Value* range = &v.find("openingHours")->as_array()[1].as_array()[0];
  EXPECT_EQ(json::to_text(*range), R"({"startMin":540,"endMin":600})");
  EXPECT_TRUE(v.find("openingHours")->as_array()[0].is_null());
  EXPECT_TRUE(v.find("patternRules")->as_array()[0].find("breakStartMin")->is_null());
  EXPECT_EQ(json::to_text(v), scheduling_rules_serialize(*rules));
}

}  // namespace
}  // namespace harvo::model
