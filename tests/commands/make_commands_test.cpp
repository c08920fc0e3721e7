#include <gtest/gtest.h>

#include <chrono>

#include "commands/candidate_commands.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/plan_input.hpp"
#include "db/shift.hpp"
#include "diagnose/post_generation.hpp"
#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"
#include "json/parse.hpp"
#include "json/write.hpp"

namespace harvo::commands {
namespace {

constexpr const char* kMonth = R"({"year":2026,"month":4})";

// A started program whose store has the seeded roles, patterns and needs (four people on a normal
// day: hall and kitchen, early and late), and staff saved as the page saves them.
struct Store : testing::StartedProgram {
  void add_staff(const std::string& name, const std::string& roles, const std::string& extra = "") {
    const std::string args = R"({"input":{"name":")" + name +
                             R"(","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":)" +
                             roles + extra + "}}";
    ASSERT_TRUE(call("save_staff", args).starts_with("{\"ok\":")) << call("save_staff", args);
  }
  void five_staff() {
    add_staff("a", "[3]");
    add_staff("b", "[3]");
    add_staff("c", "[4]");
    add_staff("d", "[4]");
    add_staff("e", "[3,4]");
  }
  std::int64_t count(const std::string& sql) { return *conn().query_value<std::int64_t>(sql); }
  json::Value ok(std::string_view name, const std::string& args = kMonth) {
    const std::string reply = call(name, args);
    auto v = json::parse(reply);
    EXPECT_TRUE(v && v->find("ok")) << name << ": " << reply;
    return v && v->find("ok") ? *v->find("ok") : json::Value();
  }
};

std::string text(const json::Value& v) { return json::to_text(v); }

TEST(MakeShift, FillsTheMonthWithinItsBudgetAndKeepsACopyOfTheOneItReplaced) {
  Store s;
  s.five_staff();
  auto plan = db::load_plan_input(s.conn(), 2026, 4);
  ASSERT_TRUE(plan);
  const auto budget = engine::engine_budget(*plan);

  const auto started = std::chrono::steady_clock::now();
  const json::Value first = s.ok("make_shift");
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  EXPECT_LE(static_cast<std::uint64_t>(took.count()), budget.budgetMs + 300);
  ASSERT_TRUE(first.find("before") && first.find("after") && first.find("filled") && first.find("elapsedMs"));
  EXPECT_EQ(first.find("total")->as_double(), static_cast<double>(engine::total_need(*plan)));
  EXPECT_EQ(first.find("total")->as_double(), 120);  // April: 30 normal days × 4
  EXPECT_LE(static_cast<std::uint64_t>(first.find("elapsedMs")->as_double()), budget.budgetMs + 100);
  const auto filled = static_cast<std::int64_t>(first.find("filled")->as_double());
  EXPECT_GT(filled, 100);
  // Every person has a row on every open day: the placed shifts, the rest rows for the others.
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment WHERE kind='pattern'"), filled);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment"), 5 * 30);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_backup"), 0);  // nothing was replaced

  const json::Value second = s.ok("make_shift");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_backup WHERE note='シフトを作る'"), 1);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_backup_row"), 5 * 30);
  // The concerns of the saved month are those the making reported.
  EXPECT_EQ(text(s.ok("diagnose_current")), text(*second.find("after")));
  EXPECT_EQ(text(s.ok("diagnose_before")), text(*second.find("before")));
}

TEST(MakeShift, RefusalsLeaveTheMonthAsItWas) {
  Store s;
  EXPECT_EQ(s.call("make_shift", kMonth), R"({"err":"まず、スタッフを追加してください"})");
  EXPECT_EQ(s.call("diagnose_before", kMonth).substr(0, 6), R"({"ok":)");  // answers without staff
  EXPECT_EQ(s.call("diagnose_current", kMonth), R"({"ok":[]})");
  for (const char* bad : {R"({"year":1999,"month":12})", R"({"year":2026,"month":13})"}) {
    for (const char* name : {"make_shift", "carry_last_month", "diagnose_before", "diagnose_current", "staffing_detail"}) {
      EXPECT_EQ(s.call(name, bad), R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})") << name;
    }
  }
  // Carrying needs a previous month with work: March only has rests, January looks at December.
  s.add_staff("a", "[3]");
  model::Assignment rest = testing::rest_row(1, "2026-03-02");
  ASSERT_TRUE(db::set_month_assignment(s.conn(), rest));
  EXPECT_EQ(s.call("carry_last_month", kMonth), R"({"err":"3月のシフトがまだありません"})");
  EXPECT_EQ(s.call("carry_last_month", R"({"year":2027,"month":1})"), R"({"err":"12月のシフトがまだありません"})");
  ASSERT_TRUE(s.conn().execute("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"));
  for (const char* name : {"make_shift", "carry_last_month"}) {
    EXPECT_EQ(s.call(name, kMonth), R"({"err":"この操作は複数店舗の管理画面から行ってください"})") << name;
  }
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment"), 1);
}

TEST(CarryLastMonth, PlansFromLastMonthAndReadsTheSavedMonthBack) {
  Store s;
  s.five_staff();
  ASSERT_TRUE(s.call("make_shift", R"({"year":2026,"month":3})").starts_with("{\"ok\":"));
  const json::Value carried = s.ok("carry_last_month");
  EXPECT_GT(carried.find("filled")->as_double(), 100);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment WHERE date LIKE '2026-04-%'"), 5 * 30);
  EXPECT_EQ(text(s.ok("diagnose_current")), text(*carried.find("after")));
  // Carrying again replaces the month and keeps what it replaced under its own note.
  s.ok("carry_last_month");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_backup WHERE note='先月をもとに作る'"), 1);
  // A month that needs nobody takes nothing over: refused, and the saved month stays.
  ASSERT_TRUE(s.conn().exec("DELETE FROM need_default"));
  EXPECT_EQ(s.call("carry_last_month", kMonth),
            R"({"err":"先月をもとにしても、今月に入れられる勤務がありませんでした。今月のシフトはそのままです"})");
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_backup WHERE note='先月をもとに作る'"), 1);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment WHERE date LIKE '2026-04-%'"), 5 * 30);
}

TEST(DayStaffingCommands, SummaryAndDetailOfTheSavedMonth) {
  Store s;
  s.five_staff();
  s.ok("make_shift");
  const json::Value detail = s.ok("staffing_detail");
  ASSERT_EQ(detail.as_array().size(), 30u);
  const json::Value& first = detail.as_array()[0];
  EXPECT_EQ(first.find("date")->as_string(), "2026-04-01");
  const std::int64_t working = s.count("SELECT COUNT(*) FROM shift_assignment WHERE date='2026-04-01' AND kind<>'rest'");
  EXPECT_EQ(text(s.ok("day_summary", R"({"year":2026,"month":4,"date":"2026-04-01"})")),
            "[" + std::to_string(working) + ",4]");
  EXPECT_EQ(text(s.ok("day_summary", R"({"year":2026,"month":4,"date":"2026-05-01"})")), "[0,0]");
  EXPECT_EQ(s.call("replacement_candidates", R"({"year":2026,"month":4,"date":"2026-04-31","patternId":1,"roleIds":[]})"),
            R"({"err":"その日が見つかりません"})");
  const json::Value ranked =
      s.ok("replacement_candidates", R"({"year":2026,"month":4,"date":"2026-04-01","patternId":1,"roleIds":[3]})");
  EXPECT_EQ(ranked.as_array().size(), 5u);
}

// The ranking: penalties 100 unavailable, 50 wrong role, 40 hours, 20 already working, 10 any
// wish, 5 over the run limit; equal scores keep the staff order.
TEST(ReplacementCandidates, RankAsTheManagerWouldLook) {
  model::PlanInput p = testing::month_plan(2026, 4);
  testing::add_pattern(p, 1, 540, 1020);
  for (model::Id id = 1; id <= 8; ++id) testing::add_person(p, id, {id == 2 || id == 8 ? 9 : 3});
  const std::size_t day = 0;  // 2026-04-01
  std::vector<model::Assignment> rows;
  std::vector<model::DayWish> wishes;
  // 1: free and fitting (0). 2: wrong role (50). 3: works that day already (20).
  rows.push_back(testing::pattern_shift(3, "2026-04-01", 1));
  // 4: a prefer-rest wish (10). 5: a rest row that day (0) and a time wish outside the pattern
  // (40 + 10). 6: unavailable (100), 7: starts at 10:00 (40).
  wishes.push_back({4, "2026-04-01", "prefer_rest", std::nullopt, std::nullopt});
  rows.push_back(testing::rest_row(5, "2026-04-01"));
  wishes.push_back({5, "2026-04-01", "time", 600, 900});
  p.allWishes = wishes;
  p.staff[4].timeWishes[0] = std::array<std::int64_t, 2>{600, 900};
  p.staff[5].availableDays[0] = false;
  p.staff[6].staff.availableFrom = 600;
  // 8: wrong role, unavailable, outside hours: 190. 1 worked the last 3 days of March and works the
  // 2nd and 3rd: a run of 6 at its own limit of 6 costs nothing; person 4 has a limit of 5 and works
  // the 2nd to the 6th: 6 > 5 (5 more).
  p.staff[7].availableDays[0] = false;
  p.staff[7].staff.availableFrom = 600;
  for (const char* d : {"2026-03-29", "2026-03-30", "2026-03-31"}) p.adjacentAssignments.push_back(testing::pattern_shift(1, d, 1));
  for (const char* d : {"2026-04-02", "2026-04-03"}) rows.push_back(testing::pattern_shift(1, d, 1));
  p.staff[3].staff.maxConsecutive = 5;
  for (const char* d : {"2026-04-02", "2026-04-03", "2026-04-04", "2026-04-05", "2026-04-06"}) {
    rows.push_back(testing::pattern_shift(4, d, 1));
  }

  const auto ranked = rank_replacement_candidates(p, rows, wishes, day, 1, {3});
  std::vector<std::pair<model::Id, std::int64_t>> order;
  for (const auto& c : ranked) order.emplace_back(c.staffId, c.runIfPlaced);
  EXPECT_EQ(order, (std::vector<std::pair<model::Id, std::int64_t>>{
                       {1, 6}, {4, 6}, {3, 1}, {7, 1}, {2, 1}, {5, 1}, {6, 1}, {8, 1}}));
  const auto& five = *std::find_if(ranked.begin(), ranked.end(), [](const auto& c) { return c.staffId == 5; });
  EXPECT_EQ(five.now, "rest");
  EXPECT_EQ(five.wish, std::optional<std::string>("time"));
  EXPECT_FALSE(five.timeOk);
  const auto& three = *std::find_if(ranked.begin(), ranked.end(), [](const auto& c) { return c.staffId == 3; });
  EXPECT_EQ(three.now, "working");
  EXPECT_EQ(three.nowPatternId, std::optional<model::Id>(1));
  // No roles asked: everybody can; a pattern that does not exist: every time fits.
  for (const auto& c : rank_replacement_candidates(p, rows, wishes, day, 77, {})) {
    EXPECT_TRUE(c.canRole);
    EXPECT_TRUE(c.timeOk);
  }
}

}  // namespace
}  // namespace harvo::commands
