/*
 * Tests how the scheduling rules document is stored. ValidationByTheTable parses each JSON text
 * with the model and passes it to save_scheduling_rules_body. Each save must either load back
 * equal or fail with the listed message while leaving the stored body untouched. Other tests cover
 * loading with no row or with an unreadable body, break checks on patterns against the saved
 * rules, and the model's date and weekday-needs validators. The message constants are compared
 * verbatim with the returned error texts.
 */
#include "db/scheduling.hpp"

#include <gtest/gtest.h>

#include "db/store_fixture.hpp"
#include "model/calendar.hpp"

namespace harvo::db {
namespace {

using harvo::testing::StoreDb;

// One constant per failing check; each must match the returned text byte for byte, and the table
// names them by the check it expects to fail.
const std::string kWeekdays = "曜日の設定を7日分そろえてください";
// Expected for a range off the 15-minute grid, outside 0 to 1440, or not ending after its start.
// For example, [600,650] is off the grid, [600,600] has no length, and [1380,1455] runs past 1440.
const std::string kRange =
    "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください";
const std::string kOverlap = "時間帯が重なっています";
const std::string kTwelve = "1日に登録できる時間帯は12個までです";
const std::string kNeedDays = "人数の設定を7曜日分そろえてください";
const std::string kTotal = "必要人数は0〜300人で入力してください";
const std::string kRoleChoice = "役割の選択を確認してください";
const std::string kRoleCount = "役割の人数は0〜300人で入力してください";
const std::string kSum = "合計の必要人数は、役割ごとの人数の合計以上にしてください";
const std::string kTooMany = "登録できる条件の数を超えています";
const std::string kProfile = "人数パターンの名前・番号を確認してください";
const std::string kDate = "日付の設定を確認してください";
const std::string kPair = "同時勤務を避ける組み合わせが重複しているか、スタッフの選択が違っています";
const std::string kPattern = "勤務パターンを選び直してください";
const std::string kRest = "勤務後の休みの選択を確認してください";
const std::string kBreak = "休憩が勤務時間の中に収まるようにしてください";

// Places the given ranges at index 1 of a seven-entry array and leaves the other six null, so a
// single day exercises a check.
std::string week(const std::string& monday) { return "[null," + monday + ",null,null,null,null,null]"; }

// Unlike the profile file's helper, this builds a JSON array of n copies. For example,
// repeat("[0,15]", 13) gives 13 ranges, one over the limit of twelve.
std::string repeat(const std::string& item, int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + item;
  return out + "]";
}

// Builds n profiles with distinct ids "p0" to "p<n-1>", so only the count limit can fail at 101.
std::string profiles(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) out += (i ? "," : "") + std::string(R"({"id":"p)") + std::to_string(i) + R"(","name":"n","needs":[]})";
  return out + "]";
}

// Builds n consecutive dates from 2000-01-01 by epoch day. All of them are real, distinct and far
// inside the 2200 limit, so only the count limit is tested.
std::string dates(int n) {
  std::string out = "[";
  for (int i = 0; i < n; ++i) {
    model::Date d = model::date_of_epoch_day(model::epoch_day({2000, 1, 1}) + i);
    out += (i ? "," : "") + std::string(R"({"date":")") + model::format_date_text(d) + R"(","needs":[]})";
  }
  return out + "]";
}

// Yields distinct pairs a<b from staff 1 to 40. There are 780 such pairs, enough for the 501 that
// must hit the limit; made counts up in the inner loop header.
std::string pairs(int n) {
  // Staff 1..40 exist; each pair distinct.
  std::string out = "[";
  int made = 0;
  for (int a = 1; a <= 40 && made < n; ++a) {
    for (int b = a + 1; b <= 40 && made < n; ++b, ++made) {
      out += (made ? "," : "") + std::string("[") + std::to_string(a) + "," + std::to_string(b) + ",true]";
    }
  }
  return out + "]";
}

// Each "あ" is three UTF-8 bytes: 60 make 180 bytes and must pass, and 61 must fail, so names are
// limited in bytes here rather than in characters.
std::string kana(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += "あ";
  return out;
}

// expected holds the exact refusal text; an empty string means the save must succeed.
struct Case {
  std::string rules;     // the document's text
  std::string expected;  // "" when it saves
};

// Staff 1..40 exist (40 retired); role 4 is retired; pattern 1 is 540-1020 with a 45-minute break.
const std::vector<Case> kCases = {
    {"{}", ""},
    {R"({"openingHours":[null,null,null,null,null,null]})", kWeekdays},
    {R"({"weekdayNeeds":[null,null,null,null,null,null,null]})", ""},
    {R"({"openingHours":)" + week("[[540,600],[600,660]]") + "}", ""},
    {R"({"openingHours":)" + week("[[540,660],[600,705]]") + "}", kOverlap},
    {R"({"openingHours":)" + week("[[780,900],[540,600]]") + "}", ""},
    {R"({"openingHours":)" + week("[[600,650]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[600,610]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[600,600]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[-15,600]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[1380,1455]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[0,1440]]") + "}", ""},
    {R"({"openingHours":)" + week(repeat("[0,15]", 13)) + "}", kTwelve},
    // The first faulty range in start order decides.
    {R"({"openingHours":)" + week("[[700,800],[600,650],[610,620]]") + "}", kRange},
    {R"({"openingHours":)" + week("[[600,630],[615,690],[700,705]]") + "}", kOverlap},
    {R"({"weekdayNeeds":[null,null,null]})", kNeedDays},
    // Opening hours are checked before the count of weekday needs.
    {R"({"openingHours":[[]],"weekdayNeeds":[null]})", kWeekdays},
    // Time needs.
    {R"({"weekdayNeeds":)" + week("[[540,600,2,[[1,1],[2,2]]]]") + "}", kSum},
    {R"({"weekdayNeeds":)" + week("[[540,600,3,[[1,1],[2,2]]]]") + "}", ""},
    {R"({"weekdayNeeds":)" + week("[[540,600,3,[[1,1],[1,1]]]]") + "}", kRoleChoice},
    {R"({"weekdayNeeds":)" + week("[[540,600,3,[[1,1]]],[600,660,3,[[1,1]]]]") + "}", ""},
    {R"({"weekdayNeeds":)" + week("[[540,600,3,[[4,1]]]]") + "}", ""},  // a retired role may be needed
    {R"({"weekdayNeeds":)" + week("[[540,600,3,[[99,1]]]]") + "}", kRoleChoice},
    {R"({"weekdayNeeds":)" + week("[[540,600,301]]") + "}", kTotal},
    {R"({"weekdayNeeds":)" + week("[[540,600,-1]]") + "}", kTotal},
    {R"({"weekdayNeeds":)" + week("[[540,600,300,[[1,301]]]]") + "}", kRoleCount},
    {R"({"weekdayNeeds":)" + week("[[540,600,1],[570,630,1]]") + "}", kOverlap},
    {R"({"weekdayNeeds":)" + week("[[540,600,301],[570,630,1]]") + "}", kOverlap},
    // Limits on the number of entries.
    {R"({"profiles":)" + profiles(100) + "}", ""},
    {R"({"profiles":)" + profiles(101) + "}", kTooMany},
    {R"({"dateNeeds":)" + dates(10000) + "}", ""},
    {R"({"dateNeeds":)" + dates(10001) + "}", kTooMany},
    {R"({"pairs":)" + pairs(500) + "}", ""},
    {R"({"pairs":)" + pairs(501) + "}", kTooMany},
    // Profiles.
    {R"({"profiles":[{"id":"a","name":"x","needs":[]},{"id":"a","name":"y","needs":[]}]})", kProfile},
    {R"({"profiles":[{"id":"","name":"x","needs":[]}]})", kProfile},
    {R"({"profiles":[{"id":")" + std::string(80, 'a') + R"(","name":"x","needs":[]}]})", ""},
    {R"({"profiles":[{"id":")" + std::string(81, 'a') + R"(","name":"x","needs":[]}]})", kProfile},
    {R"({"profiles":[{"id":"a","name":"　 \t","needs":[]}]})", kProfile},
    {R"({"profiles":[{"id":"a","name":")" + kana(60) + R"(","needs":[]}]})", ""},  // 180 bytes
    {R"({"profiles":[{"id":"a","name":")" + kana(61) + R"(","needs":[]}]})", kProfile},
    {R"({"profiles":[{"id":"a","name":"x","archived":true,"needs":[[540,600,1,[[1,2]]]]}]})", kSum},
    // Dates.
    {R"({"dateNeeds":[{"date":"2024-02-29","needs":[]}]})", ""},
    {R"({"dateNeeds":[{"date":"2024-02-30","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"2025-02-29","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"2024-2-03","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"+2024-02-03","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"1899-12-31","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"2200-12-31","needs":[]}]})", ""},
    {R"({"dateNeeds":[{"date":"2024-02-03","needs":[]},{"date":"2024-02-03","needs":[]}]})", kDate},
    {R"({"dateNeeds":[{"date":"2024-02-03","needs":[[540,600,0,[[1,0]]],[600,650,1]]}]})", kRange},
    // Pairs.
    {R"({"pairs":[[3,5,true],[5,3,false]]})", kPair},
    {R"({"pairs":[[3,3,true]]})", kPair},
    {R"({"pairs":[[3,41,true]]})", kPair},
    {R"({"pairs":[[3,40,true]]})", ""},  // a retired member may be paired
    // Pattern rules.
    {R"({"patternRules":[[9,null,"none"]]})", kPattern},
    {R"({"patternRules":[[1,null,"none"],[1,null,"next_day"]]})", kRest},
    {R"({"patternRules":[[1,null,"later"]]})", kRest},
    {R"({"patternRules":[[1,null,"after_end"],[2,null,"next_day"]]})", ""},
    {R"({"patternRules":[[1,610,"none"]]})", kBreak},
    {R"({"patternRules":[[1,525,"none"]]})", kBreak},
    {R"({"patternRules":[[1,975,"none"]]})", ""},
    {R"({"patternRules":[[1,990,"none"]]})", kBreak},
    {R"({"patternRules":[[1,-9223372036854775808,"none"]]})", kBreak},
    {R"({"patternRules":[[1,9223372036854775800,"none"]]})", kBreak},
};

// Works through the whole table against one fixture. Role 4 is retired, staff 1 to 40 exist with
// 40 retired, and a known body is stored. Among the cases, ranges in any order are accepted. When
// several ranges are faulty, they are judged in start order: [600,650] fails the grid before its
// overlap with [610,620] is seen.
TEST(SchedulingRulesStorage, ValidationByTheTable) {
  StoreDb s;
  s.exec("UPDATE role SET active = 0 WHERE id = 4");
  for (int i = 1; i <= 40; ++i) {
    s.exec("INSERT INTO staff (id, name, status) VALUES (" + std::to_string(i) + ", 's', '" +
           (i == 40 ? "retired" : "active") + "')");
  }
  const std::string stored = R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[[2,null,"none"]]})";
  // Every refusal must leave this exact text, and every success is reset to it.
  s.exec("INSERT INTO scheduling_rules (id, body) VALUES (1, '" + stored + "')");
  for (const Case& c : kCases) {
    // Every case text must parse, so any refusal comes from the save's validation and not from the
    // parser.
    auto rules = model::scheduling_rules_from_text(c.rules);
    ASSERT_TRUE(rules) << c.rules << ": " << rules.error();
    auto r = save_scheduling_rules_body(s.conn, *rules);
    if (c.expected.empty()) {
      EXPECT_TRUE(r) << c.rules.substr(0, 200) << ": " << (r ? "" : r.error());
      if (r) {
        // A successful save must load back equal to what was saved.
        EXPECT_EQ(*load_scheduling_rules(s.conn), *rules);
        // Restores the body so the next case starts from the same stored text.
        s.exec("UPDATE scheduling_rules SET body = '" + stored + "'");
      }
    } else {
      // A save that wrongly succeeds shows as "saved" in the failure message, not as a missing
      // error.
      EXPECT_EQ(r ? std::string("saved") : r.error(), c.expected) << c.rules.substr(0, 200);
      // A refused save must not have written anything.
      EXPECT_EQ(s.text("SELECT body FROM scheduling_rules"), stored) << "a refusal wrote";
    }
  }
}

TEST(SchedulingRulesStorage, LoadsEmptyWithoutARowAndFailsOnAnUnreadableBody) {
  StoreDb s;
  // Without a row, loading gives default-constructed rules.
  auto empty = load_scheduling_rules(s.conn);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, model::SchedulingRules{});
  // Updating returns the number of rows changed; with no row it is 0 and no row is created.
  EXPECT_EQ(*update_scheduling_rules_body(s.conn, "{}"), 0);  // nothing to update, nothing made
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM scheduling_rules"), 0);

  // Saving empty rules writes all six keys as empty arrays, in a fixed order.
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, {}));
  EXPECT_EQ(s.text("SELECT body FROM scheduling_rules"),
            R"({"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})");
  // A duplicate key, trailing text and a top-level array are each written raw, changing the one
  // row. Loading and the delete check both read that body, so both then fail.
  for (const char* bad : {R"({"pairs":[],"pairs":[]})", "{} x", "[1]"}) {
    EXPECT_EQ(*update_scheduling_rules_body(s.conn, bad), 1);
    EXPECT_FALSE(load_scheduling_rules(s.conn)) << bad;
    EXPECT_FALSE(check_pattern_rules_before_delete(s.conn, 1)) << bad;
  }
  // Saving does not read the old body, so a good document mends it.
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, {}));
  EXPECT_TRUE(load_scheduling_rules(s.conn));
}

TEST(SchedulingRulesStorage, PatternChecksAgainstTheRules) {
  StoreDb s;
  // Pattern 1 gets a fixed break start of 900; the breaks below are 45 minutes.
  auto rules = model::scheduling_rules_from_text(R"({"patternRules":[[1,900,"none"]]})");
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, *rules));
  const std::string fixed =
      "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、自動設定へ戻してから保存してください";
  // Returns "" when the break fits, else the refusal text.
  auto check = [&](model::PatternInput p) {
    auto r = check_pattern_break_fit(s.conn, p);
    return r ? std::string() : r.error();
  };
  // 900+45 ends past the pattern's end of 900. 540 to 945 fits exactly, and 905 to 1020 starts
  // after the break does.
  EXPECT_EQ(check({1, "早番", 540, 900, 45}), fixed);
  EXPECT_EQ(check({1, "早番", 540, 945, 45}), "");
  EXPECT_EQ(check({1, "早番", 905, 1020, 45}), fixed);
  EXPECT_EQ(check({2, "遅番", 540, 900, 45}), "");          // another pattern
  EXPECT_EQ(check({std::nullopt, "新", 540, 600, 45}), "");  // a new pattern
  // Pattern 1 has an extra rule in the saved document, so deleting it is refused; pattern 2 has
  // none.
  EXPECT_EQ(check_pattern_rules_before_delete(s.conn, 1).error(),
            "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください");
  EXPECT_TRUE(check_pattern_rules_before_delete(s.conn, 2));

  // With a null break start, pattern 1 no longer has a fixed break, so the same hours that failed
  // now pass.
  ASSERT_TRUE(save_scheduling_rules_body(s.conn, *model::scheduling_rules_from_text(R"({"patternRules":[[1,null,"none"]]})")));
  EXPECT_EQ(check({1, "早番", 540, 900, 45}), "");
}

TEST(SchedulingRulesStorage, DateTextsAndWeeks) {
  // Only strict YYYY-MM-DD texts from 1900-01-01 to 2200-12-31 that name real calendar days pass.
  // 2000-02-29 is valid, while 2100-02-29 and 2023-02-29 are not.
  for (const char* good : {"2024-02-29", "1900-01-01", "2200-12-31", "2025-04-30", "2000-02-29", "2026-12-31"}) {
    EXPECT_TRUE(model::is_valid_date_text(good)) << good;
  }
  // Signs, one-digit or five-digit fields, other separators, spaces, full-width digits and
  // trailing text are all refused.
  for (const char* bad : {"2024-1-05", "+2024-01-05", "2024-01-05x", "2024-01-05-01", "2023-02-29", "2024-04-31",
                          "2201-01-01", "1899-12-31", "2024-00-10", "2024-01-00", "", "02024-01-05",
                          "2024/01/05", "2024-+1-05", "2024-01-+5", "2024-13-01", " 2024-01-05", "2024-01-5 ",
                          "２０２４-01-05", "2100-02-29", "2024-01-32"}) {
    EXPECT_FALSE(model::is_valid_date_text(bad)) << bad;
  }
  // Accepts an empty week or exactly seven entries; six give kWeekdays.
  EXPECT_TRUE(model::validate_weekday_needs({}));
  EXPECT_EQ(model::validate_weekday_needs(model::WeekOfRanges(6)).error(), kWeekdays);
  model::WeekOfRanges seven(7);
  EXPECT_TRUE(model::validate_weekday_needs(seven));
  // An overlap on the last day of the week is still found.
  seven[6] = std::vector<model::TimeRange>{{600, 630}, {615, 690}};
  EXPECT_EQ(model::validate_weekday_needs(seven).error(), kOverlap);
}

}  // namespace
}  // namespace harvo::db
