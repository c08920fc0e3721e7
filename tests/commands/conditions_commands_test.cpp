/*
 * Drives the single-store condition commands through ServedStore, whose call returns "ok " plus
 * JSON on success or the bare refusal text on failure, and whose count and text run SQL against
 * the store. The pattern tests cover break clamping, name and time refusals, fixed-break and
 * rule-linked refusals, and how assignments of a deleted pattern keep their times. The condition
 * tests cover needs, per-date overrides, calendar days, coverage groups, refusals in company mode,
 * and how scheduling rules are validated and normalised on a round trip.
 */
#include <gtest/gtest.h>

#include "commands/served_store.hpp"
#include "db/store_fixture.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

const std::string kName = "名前を入れてください";
const std::string kEndBeforeStart = "終わりの時間が、始まりの時間より前になっています";
const std::string kCompany = "この操作は複数店舗の管理画面から行ってください";
const std::string kFixedBreak =
    "指定済みの休憩が新しい勤務時間に収まりません。「休憩・勤務後の休み」で休憩開始を変更するか、自動設定へ戻してから保存してください";
const std::string kRuleNamesPattern =
    "この勤務には休憩・勤務後の休みの追加設定があります。その設定を解除して保存してから削除してください";
const std::string kLastPattern = "勤務パターンは、少なくとも1つ必要です。先に新しいものを足してから消してください。";

using Served = testing::ServedStore;

TEST(PatternCommands, SaveChecksAndBreakClamp) {
  Served s;
  struct Case {
    std::string pattern;
    std::string expected;    // reply or refusal
    std::string stored;      // "start-end/break" of the saved row, when saved
  };
  // Ids 4, 5 and 6 follow the store's three seeded patterns. A break of 600 is clamped to 480, the
  // full 1020−540 span, and −5 is clamped to 0. The night pattern runs to minute 1800, past
  // midnight. The full-width-space name is refused for its name although its end is also before
  // its start, so the name is checked first. Updating id 4 keeps its id.
  const std::vector<Case> cases = {
      {R"({"name":"中","startMin":540,"endMin":1020,"breakMin":600})", "ok 4", "540-1020/480"},
      {R"({"name":"中","startMin":540,"endMin":1020,"breakMin":-5})", "ok 5", "540-1020/0"},
      {R"({"name":"夜","startMin":1320,"endMin":1800,"breakMin":60})", "ok 6", "1320-1800/60"},
      {R"({"name":"中","startMin":540,"endMin":540,"breakMin":0})", kEndBeforeStart, ""},
      {R"({"name":"　","startMin":540,"endMin":500,"breakMin":0})", kName, ""},
      {R"({"id":99,"name":"x","startMin":540,"endMin":600,"breakMin":0})", "見つかりませんでした。一覧から選び直してください。", ""},
      {R"({"id":4,"name":"中2","startMin":600,"endMin":1020,"breakMin":30})", "ok 4", "600-1020/30"},
  };
  for (const Case& c : cases) {
    std::int64_t before = s.count("SELECT COUNT(*) FROM shift_pattern");
    EXPECT_EQ(s.call("save_pattern", R"({"pattern":)" + c.pattern + "}"), c.expected) << c.pattern;
    if (!c.stored.empty()) {
      // Drops the "ok " prefix, leaving the id as SQL text.
      std::string id = c.expected.substr(3);
      EXPECT_EQ(s.text("SELECT start_min || '-' || end_min || '/' || break_min FROM shift_pattern WHERE id = " + id),
                c.stored);
    } else {
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_pattern"), before);
    }
  }
  // The third new pattern, id 6, gets sort order 6. count serves here to read any single integer.
  EXPECT_EQ(s.count("SELECT sort_order FROM shift_pattern WHERE id = 6"), 6);

  // A fixed break start keeps a shortened pattern from being saved until it is automatic again.
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"patternRules":[[1,720,"none"]]}})"), "ok null");
  EXPECT_EQ(s.call("save_pattern", R"({"pattern":{"id":1,"name":"早番","startMin":540,"endMin":730,"breakMin":45}})"),
            kFixedBreak);
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"patternRules":[[1,null,"none"]]}})"), "ok null");
  EXPECT_EQ(s.call("save_pattern", R"({"pattern":{"id":1,"name":"早番","startMin":540,"endMin":730,"breakMin":45}})"),
            "ok 1");
}

TEST(PatternCommands, DeleteChecksRulesFirstAndKeepsShiftTimes) {
  Served s;
  ASSERT_TRUE(s.db.conn.exec(R"(
    INSERT INTO staff (id, name) VALUES (1, 'a');
    INSERT INTO shift_assignment (staff_id, date, kind, pattern_id) VALUES (1, '2025-04-01', 'pattern', 2);
    INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2025-04-02', 'rest');)"));
  EXPECT_EQ(s.call("pattern_in_use", R"({"id":2})"), "ok 1");
  EXPECT_EQ(s.call("delete_pattern", R"({"id":2})"), "ok null");
  // The deleted pattern 2's times are copied into the assignment as a custom shift, so its plan
  // survives. The rest row is untouched.
  EXPECT_EQ(s.text("SELECT kind || ' ' || from_min || '-' || to_min || '/' || break_min FROM shift_assignment "
                   "WHERE date = '2025-04-01'"),
            "custom 840-1320/45");
  EXPECT_EQ(s.call("pattern_in_use", R"({"id":2})"), "ok 0");
  EXPECT_EQ(s.call("delete_pattern", R"({"id":1})"), "ok null");
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"patternRules":[[3,null,"next_day"]]}})"), "ok null");
  // A rule that names pattern 3 blocks its deletion before the last-pattern check does. Once the
  // rules are cleared, the last-pattern refusal appears instead.
  EXPECT_EQ(s.call("delete_pattern", R"({"id":3})"), kRuleNamesPattern);
  EXPECT_EQ(s.call("save_scheduling_rules", "{\"rules\":{}}"), "ok null");
  EXPECT_EQ(s.call("delete_pattern", R"({"id":3})"), kLastPattern);
  EXPECT_EQ(s.call("list_patterns", "{}"),
            R"(ok [{"id":3,"name":"通し","startMin":540,"endMin":1080,"breakMin":60,"sortOrder":3}])");
}

TEST(ConditionCommands, NeedsCalendarAndCoverage) {
  Served s;
  // The cell with count 0 is not stored, and 150 is kept as 99, as get_needs shows.
  EXPECT_EQ(s.call("save_needs", R"({"dayKind":"busy","cells":[[3,1,0],[3,2,150]]})"), "ok null");
  EXPECT_EQ(s.call("get_needs", R"({"dayKind":"busy"})"), R"(ok [{"roleId":3,"patternId":2,"count":99}])");
  EXPECT_EQ(s.call("get_needs", R"({"dayKind":"holiday"})"), "ok []");
  // Unlike weekly needs, an override keeps a cell with count 0.
  EXPECT_EQ(s.call("save_need_override", R"({"date":"2025-05-03","cells":[{"roleId":3,"patternId":1,"count":0}]})"),
            "ok null");
  EXPECT_EQ(s.call("get_need_override", R"({"date":"2025-05-03"})"), R"(ok [{"roleId":3,"patternId":1,"count":0}])");
  // A list that names one cell twice changes nothing.
  EXPECT_NE(s.call("save_need_override", R"({"date":"2025-05-03","cells":[[3,2,1],[3,2,1]]})").substr(0, 3), "ok ");
  EXPECT_EQ(s.call("get_need_override", R"({"date":"2025-05-03"})"), R"(ok [{"roleId":3,"patternId":1,"count":0}])");

  // Year 2100 is accepted, while 1999, 2101 and months 0 and 13 are refused below. Saving a normal
  // day with an empty note removes its row.
  EXPECT_EQ(s.call("save_calendar_day", R"({"date":"2100-12-31","kind":"normal","note":"大晦日"})"), "ok null");
  EXPECT_EQ(s.call("list_calendar", R"({"year":2100,"month":12})"),
            R"(ok [{"date":"2100-12-31","kind":"normal","note":"大晦日"}])");
  EXPECT_EQ(s.call("save_calendar_day", R"({"date":"2100-12-31","kind":"normal","note":""})"), "ok null");
  EXPECT_EQ(s.call("list_calendar", R"({"year":2100,"month":12})"), "ok []");
  for (const char* bad : {R"({"year":2025,"month":13})", R"({"year":1999,"month":12})", R"({"year":2101,"month":1})",
                          R"({"year":2025,"month":0})"}) {
    EXPECT_EQ(s.call("list_calendar", bad), "その年月は開けません。「前の月」「次の月」で移動してください。") << bad;
  }

  EXPECT_EQ(s.call("save_coverage_group", R"({"group":[null,"　　",[1],1,1,1]})"), kName);
  // The name is stored with its spaces, and the role ids [2,2,99] become [2], with the duplicate
  // and the unknown id 99 dropped. A name of only full-width spaces was refused just above.
  EXPECT_EQ(s.call("save_coverage_group", R"({"group":[null," 責任者 ",[2,2,99],1,2,0]})"), "ok 2");
  EXPECT_EQ(s.call("list_coverage_groups", "{}"),
            R"(ok [{"id":1,"name":"店長・責任者","sortOrder":1,"roleIds":[1,2],"normal":0,"busy":0,"quiet":0},)"
            R"({"id":2,"name":" 責任者 ","sortOrder":2,"roleIds":[2],"normal":1,"busy":2,"quiet":0}])");
  EXPECT_EQ(s.call("delete_coverage_group", R"({"id":2})"), "ok null");
  // Deleting an id that is already gone still answers ok.
  EXPECT_EQ(s.call("delete_coverage_group", R"({"id":2})"), "ok null");

  s.company_mode_on();
  // Even in company mode an empty name gets the name refusal, so that check runs before the mode
  // check.
  EXPECT_EQ(s.call("save_coverage_group", R"({"group":[null,"",[1],1,1,1]})"), kName);
  for (auto [cmd, args] : std::vector<std::pair<const char*, const char*>>{
           {"save_needs", R"({"dayKind":"busy","cells":[]})"},
           {"save_need_override", R"({"date":"2025-05-03","cells":[]})"},
           {"save_calendar_day", R"({"date":"2025-05-03","kind":"busy","note":""})"},
           {"save_coverage_group", R"({"group":[null,"a",[],0,0,0]})"},
           {"delete_coverage_group", R"({"id":1})"},
           {"save_pattern", R"({"pattern":[null,"a",0,60,0]})"},
           {"delete_pattern", R"({"id":1})"}}) {
    EXPECT_EQ(s.call(cmd, args), kCompany) << cmd;
  }
  // save_scheduling_rules has its own refusal text in company mode, distinct from the shared
  // company refusal.
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"openingHours":[null]}})"),
            "条件は複数店舗の管理画面から変更してください");
  EXPECT_EQ(s.call("list_calendar", R"({"year":2025,"month":13})"),
            "その年月は開けません。「前の月」「次の月」で移動してください。");
  EXPECT_TRUE(s.call("get_needs", R"({"dayKind":"busy"})").starts_with("ok ["));
  // The seeded group is still there, so the refused delete did not run.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM coverage_group"), 1);
}

TEST(ConditionCommands, SchedulingRulesRoundTripThroughTheCommands) {
  Served s;
  EXPECT_EQ(s.call("get_scheduling_rules", "{}"),
            R"(ok {"openingHours":[],"weekdayNeeds":[],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})");
  // Six weekday entries instead of seven are refused. Below, 2025-02-29 is refused as a date that
  // does not exist.
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"openingHours":[null,null,null,null,null,null]}})"),
            "曜日の設定を7日分そろえてください");
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"dateNeeds":[{"date":"2025-02-29","needs":[]}]}})"),
            "日付の設定を確認してください");
  const std::string doc =
      R"({"openingHours":[null,[{"startMin":600,"endMin":615},{"startMin":615,"endMin":630}],[],null,null,null,null],)"
      R"("weekdayNeeds":[null,null,null,null,null,null,null],"profiles":[],"dateNeeds":[],"pairs":[],"patternRules":[]})";
  // The unknown key "x" is ignored, [start,end] pairs come back as objects, the adjacent 600–615
  // and 615–630 ranges stay separate, and lists left out of the request come back empty.
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":{"x":1,"openingHours":[null,[[600,615],[615,630]],[],null,null,null,null],"weekdayNeeds":[null,null,null,null,null,null,null]}})"),
            "ok null");
  EXPECT_EQ(s.call("get_scheduling_rules", "{}"), "ok " + doc);
  // A null rules value fails argument parsing with this message, and the stored document stays as
  // it was.
  EXPECT_EQ(s.call("save_scheduling_rules", R"({"rules":null})"),
            "invalid args `rules` for command `save_scheduling_rules`: invalid type: null, expected struct SchedulingRules");
  EXPECT_EQ(s.call("get_scheduling_rules", "{}"), "ok " + doc);
}

}  // namespace
}  // namespace harvo::commands
