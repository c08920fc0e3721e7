// The planning helpers on a month read back from a real store database: the plan input, the
// staffing table, the conflict checks and the measures, and the two commands that serve them.

#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"
#include "db/conditions.hpp"
#include "db/plan_input.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store_fixture.hpp"
#include "db/wishes.hpp"
#include "engine/conflicts.hpp"
#include "engine/measures.hpp"
#include "engine/plan_fixture.hpp"
#include "engine/staffing_table.hpp"
#include "error_text.hpp"
#include "json/parse.hpp"
#include "startup/app_state.hpp"

namespace harvo::db {
namespace {

using model::Assignment;
using model::Placement;
using harvo::testing::custom_shift;
using harvo::testing::pattern_shift;
using harvo::testing::rest_row;

// Seeded roles: 3 ホール, 4 キッチン. Seeded patterns: 1 早番 9:00-17:00, 2 遅番 14:00-22:00,
// 3 通し 9:00-18:00 with 60 minutes of break. April 2026 begins on a Wednesday.
class PlanFromStore : public ::testing::Test {
 protected:
  void SetUp() override {
    model::Store s;
    s.name = "駅前店";
    s.openWeekdays = 0x7E;  // Sundays closed
    ASSERT_TRUE(update_store_row(conn(), s));
    night = add_pattern("夜勤", 1320, 1740);
    dawn = add_pattern("明け", 240, 600);
    a = add_staff("青木", {3});
    b = add_staff("馬場", {3, 4});
    c = add_staff("千葉", {4});

    model::SchedulingRules rules;
    rules.weekdayNeeds.assign(7, std::nullopt);
    rules.weekdayNeeds[3] = std::vector<model::TimeNeed>{{0, 540, 1, {}}, {540, 1080, 2, {{4, 1}}}};
    rules.dateNeeds.push_back({"2026-04-08", std::nullopt, "棚卸し前", {{540, 600, 1, {}}}});
    rules.patternRules = {{3, 720, "none"}, {night, std::nullopt, "after_end"}};
    rules.pairs = {{a, c, true}};
    auto saved = save_scheduling_rules_body(conn(), rules);
    ASSERT_TRUE(saved) << saved.error();

    ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-09", "busy", ""));
    ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-12", "open", "臨時"));
    ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-13", "closed", "休業"));
    ASSERT_TRUE(replace_need_override(conn(), "2026-04-16", {{3, 1, 0}, {3, 3, 2}}));
    ASSERT_TRUE(replace_need_override(conn(), "2026-04-13", {{3, 3, 2}}));  // a closed day
    ASSERT_TRUE(replace_need_override(conn(), "2026-04-15", {{3, 3, 2}}));  // a day planned by time
    ASSERT_TRUE(replace_need_override(conn(), "2026-05-01", {{3, 3, 9}}));  // another month
    ASSERT_TRUE(upsert_day_wish(conn(), {a, "2026-04-20", "must_rest", {}, {}}));

    for (const Assignment& row :
         {pattern_shift(a, "2026-03-31", night), pattern_shift(b, "2026-03-03", 1),
          custom_shift(c, "2026-03-03", 600, 900), rest_row(c, "2026-03-04"), pattern_shift(b, "2026-04-01", 3),
          custom_shift(c, "2026-04-01", 600, 1080), rest_row(a, "2026-04-01"), pattern_shift(a, "2026-04-10", 1),
          pattern_shift(c, "2026-04-10", 1), pattern_shift(a, "2026-04-30", night),
          pattern_shift(a, "2026-05-01", 1)}) {
      auto r = set_month_assignment(conn(), row);
      ASSERT_TRUE(r) << r.error().message;
    }
    auto p = load_plan_input(conn(), 2026, 4);
    ASSERT_TRUE(p) << p.error().message;
    plan = std::move(*p);
    auto rows = list_month_assignments(conn(), 2026, 4);
    ASSERT_TRUE(rows);
    month = std::move(*rows);
  }

  Connection& conn() { return store.conn; }
  model::Id add_pattern(const char* name, std::int64_t start, std::int64_t end) {
    auto id = save_shift_pattern(conn(), {std::nullopt, name, start, end, 0});
    EXPECT_TRUE(id) << id.error().message;
    return id ? *id : 0;
  }
  model::Id add_staff(const char* name, std::vector<model::Id> roles) {
    model::StaffInput in;
    in.name = name;
    in.employment = "part_time";
    in.status = "active";
    in.availableWeekdays = 0x7F;
    in.roleIds = std::move(roles);
    auto id = upsert_staff(conn(), in, false);
    EXPECT_TRUE(id) << id.error().message;
    return id ? *id : 0;
  }

  harvo::testing::StoreDb store;
  model::Id night = 0, dawn = 0, a = 0, b = 0, c = 0;
  model::PlanInput plan;
  std::vector<Assignment> month;
};

TEST_F(PlanFromStore, NeedsComeFromDateThenWeekdayThenLegacyCells) {
  struct Case {
    std::size_t day;
    std::int64_t peak;
  };
  // Wednesdays take their time needs (peak 2) but the 8th its own date needs (1); Thursday the
  // 9th is busy (2+2+1+1+1); the 16th's override drops one cell and adds two people; Sunday 12th
  // is opened by the calendar, Monday 13th closed.
  for (Case k : {Case{0, 2}, {7, 1}, {1, 4}, {8, 7}, {15, 5}, {4, 0}, {11, 4}, {12, 0}}) {
    EXPECT_EQ(model::day_need_peak(plan, k.day), k.peak) << plan.days[k.day].date;
  }
  for (const model::PlanNeed& n : plan.needs) {
    EXPECT_TRUE(n.day != 12 && n.day != 14 && n.count != 9) << n.day;
  }
  EXPECT_EQ(plan.days[11].note, "臨時");
  EXPECT_EQ(plan.days[12].note, "休業");
  // Wednesdays 4 x 2 + 1; Thursdays 4 + 7 + 5 + 4 + 4; Sunday 12th 4; Fri, Sat, Tue 4 x 4 each;
  // Mondays 3 x 4.
  EXPECT_EQ(engine::total_need(plan), 9 + 24 + 4 + 16 * 3 + 12);
  EXPECT_EQ(engine::engine_budget(plan), (engine::EngineBudget{400 + 6 * (97 * 3 / 10), 20000}));
  EXPECT_EQ(engine::adjacent_run(plan, a), (engine::AdjacentRun{1, 1}));
  EXPECT_EQ(engine::adjacent_run(plan, b), (engine::AdjacentRun{0, 0}));
}

TEST_F(PlanFromStore, StaffingCountsThePreviousMonthsNightFixedBreaksAndRoleSeats) {
  engine::DayStaffing t = engine::build_staffing_table(plan, month, 0);
  EXPECT_TRUE(t.timed);
  EXPECT_EQ(t.assigned, 2);
  struct Row {
    std::int64_t start, end, have, missing;
    std::vector<std::int64_t> kitchen;
  };
  // 0:00-5:00 the night shift from 31 March; 9:00-12:00 and 13:00-18:00 the all-day shift around
  // its fixed break; from 10:00 the custom shift, who holds the kitchen seat once both are there.
  const std::vector<Row> want = {{0, 300, 1, 0, {}},    {300, 540, 0, 1, {}},  {540, 600, 1, 1, {b}},
                                 {600, 720, 2, 0, {c}}, {720, 780, 1, 1, {c}}, {780, 1080, 2, 0, {c}}};
  ASSERT_EQ(t.rows.size(), want.size()) << json::to_json_text(t);
  for (std::size_t i = 0; i < want.size(); ++i) {
    const engine::TimeStaffing& r = t.rows[i];
    EXPECT_EQ((std::vector{r.startMin, r.endMin, r.have, r.missing}),
              (std::vector{want[i].start, want[i].end, want[i].have, want[i].missing}))
        << i;
    if (i >= 2) {
      EXPECT_EQ(r.roles.at(0).staffIds, want[i].kitchen) << i;
    }
  }
  EXPECT_EQ(t.need, 2);
  EXPECT_EQ(t.missing, 1);

  engine::DayStaffing dated = engine::build_staffing_table(plan, month, 7);
  EXPECT_EQ(dated.profileName, "棚卸し前");
  ASSERT_EQ(dated.rows.size(), 1u);
  EXPECT_EQ(dated.rows[0].missing, 1);

  // A legacy day: the early shifts of the 10th seat A in the hall and C in the kitchen.
  engine::DayStaffing legacy = engine::build_staffing_table(plan, month, 9);
  EXPECT_FALSE(legacy.timed);
  ASSERT_EQ(legacy.rows.size(), 2u);
  EXPECT_EQ(legacy.rows[0].patternId, 1);
  EXPECT_EQ(legacy.rows[0].have, 2);
  EXPECT_EQ(legacy.rows[1].missing, 2);
  EXPECT_EQ(legacy.missing, 2);
}

TEST_F(PlanFromStore, ConflictsOfRestRulesPairsAndOverlaps) {
  auto found = engine::collect_blocking_conflicts(plan, month);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, "staff_pair_conflict");
  EXPECT_EQ(found[0].date, "2026-04-10");
  EXPECT_EQ(found[0].staffId, a);
  EXPECT_EQ(found[0].otherStaffId, c);
  EXPECT_EQ(found[1].kind, "rest_after_shift");  // the night of the 30th against 1 May
  EXPECT_EQ(found[1].date, "2026-04-30");
  EXPECT_EQ(found[1].day, 29u);

  engine::ConflictChecker checker(plan);
  struct Case {
    Placement cand;
    std::vector<Placement> placed;
    bool want;
  };
  const Case cases[] = {
      {{a, 0, 1, 3}, {}, false},                 // 31 March's night shift asks for the 1st and 2nd free
      {{a, 1, 1, 3}, {}, false},
      {{a, 2, 1, 3}, {}, true},
      {{a, 14, dawn, 3}, {{a, 13, night, 3}}, false},  // 4:00 overlaps the night until 5:00
      {{b, 14, dawn, 3}, {{a, 13, night, 3}}, true},
      {{a, 9, 1, 3}, {{c, 9, 2, 4}}, false},     // a pair never on the same day
      {{a, 10, 1, 3}, {{c, 9, 2, 4}}, true},
      {{a, 18, night, 3}, {}, false},            // the night reaches the must-rest 20th
      {{a, 17, night, 3}, {}, true},
      {{a, 4, 1, 3}, {}, false},                 // a closed Sunday
  };
  for (const Case& k : cases) {
    EXPECT_EQ(engine::can_place_shift(plan, k.cand, k.placed), k.want) << k.cand.staffId << " day " << k.cand.day;
    EXPECT_EQ(checker.can_place(k.cand, k.placed), k.want) << k.cand.staffId << " day " << k.cand.day;
  }
  EXPECT_EQ(engine::pair_conflict(plan, engine::candidate_shift(plan, {a, 14, dawn, 3}),
                                  engine::candidate_shift(plan, {a, 13, night, 3})),
            engine::kOverlappingShift);
}

class PlanCommands : public PlanFromStore {
 protected:
  void SetUp() override {
    PlanFromStore::SetUp();
    db.conn = std::move(store.conn);
    services.db = &db;
  }
  commands::Reply call(const std::string& name, const std::string& args) {
    return dispatcher.invoke(name, *json::parse(args), services);
  }
  startup::Db db;
  commands::Services services;
  commands::Dispatcher dispatcher;
};

TEST_F(PlanCommands, BuildPlanInputAnswersTheMonthsInput) {
  auto reply = call("build_plan_input", R"({"year":2026,"month":4})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, model::plan_input_to_json(plan));
  EXPECT_TRUE(reply->starts_with("{\"rules\":{"));
  EXPECT_NE(reply->find("\"adjacentAssignments\":[{\"staffId\":" + std::to_string(b) + ",\"date\":\"2026-03-03\""),
            std::string::npos);
  for (const char* args : {R"({"year":1999,"month":4})", R"({"year":2026,"month":13})"}) {
    EXPECT_EQ(call("build_plan_input", args).error(), "その年月は開けません。「前の月」「次の月」で移動してください。");
    EXPECT_EQ(call("carry_preview", args).error(), "その年月は開けません。「前の月」「次の月」で移動してください。");
  }
}

TEST_F(PlanCommands, AStoredRulesTextThatNoLongerReadsFailsTheBuild) {
  ASSERT_TRUE(update_scheduling_rules_body(db.conn, "{\"openingHours\":"));
  auto reply = call("build_plan_input", R"({"year":2026,"month":4})");
  ASSERT_FALSE(reply);
  auto failed = load_plan_input(db.conn, 2026, 4);
  ASSERT_FALSE(failed);
  EXPECT_EQ(reply.error(), user_error_text(failed.error()));
  // The preview reads only last month's rows.
  EXPECT_TRUE(call("carry_preview", R"({"year":2026,"month":4})"));
}

TEST_F(PlanCommands, CarryPreviewCountsLastMonthAndItsDraft) {
  // March: a night on Tuesday 31st (a fifth Tuesday, carried nowhere), a pattern and a custom
  // shift on Tuesday 3rd (only the pattern moves, to Tuesday 7 April), and a rest.
  auto reply = call("carry_preview", R"({"year":2026,"month":4})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, R"({"fromYear":2026,"fromMonth":3,"lastCount":3,"draftCount":1})");
  reply = call("carry_preview", R"({"year":2026,"month":1})");
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, R"({"fromYear":2025,"fromMonth":12,"lastCount":0,"draftCount":0})");
}

}  // namespace
}  // namespace harvo::db
