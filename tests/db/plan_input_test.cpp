#include "db/plan_input.hpp"

#include <gtest/gtest.h>

#include "db/conditions.hpp"
#include "db/scheduling.hpp"
#include "db/shift.hpp"
#include "db/staff.hpp"
#include "db/store_fixture.hpp"
#include "db/wishes.hpp"
#include "model/time_checks.hpp"

namespace harvo::db {
namespace {

class PlanInputLoad : public ::testing::Test {
 protected:
  void SetUp() override {
    model::Store s;
    s.name = "店";
    s.openWeekdays = 0x7E;  // Sunday closed
    ASSERT_TRUE(update_store_row(conn(), s));
  }
  Connection& conn() { return store.conn; }
  model::Id staff(const std::string& name, const std::string& status, std::optional<std::string> started = {},
                  std::int64_t fixed = 0) {
    model::StaffInput in;
    in.name = name;
    in.employment = "part_time";
    in.status = status;
    in.startedOn = started;
    in.availableWeekdays = 0x7F;
    in.fixedWeekdays = fixed;
    auto id = upsert_staff(conn(), in, false);
    EXPECT_TRUE(id) << id.error().message;
    return id ? *id : 0;
  }
  void wish(model::Id who, const char* date, const char* kind, model::OptInt from = {}, model::OptInt to = {}) {
    ASSERT_TRUE(upsert_day_wish(conn(), {who, date, kind, from, to}));
  }
  void row(model::Id who, const char* date) {
    model::Assignment a;
    a.staffId = who;
    a.date = date;
    a.kind = "rest";
    ASSERT_TRUE(set_month_assignment(conn(), a));
  }

  harvo::testing::StoreDb store;
};

// April 2026 begins on a Wednesday.
TEST_F(PlanInputLoad, DaysNeedsAndStaffOfAMonth) {
  model::SchedulingRules rules;
  rules.openingHours.assign(7, std::nullopt);
  rules.openingHours[1] = std::vector<model::TimeRange>{};  // Mondays closed by the rules
  rules.weekdayNeeds.assign(7, std::nullopt);
  rules.weekdayNeeds[6] = std::vector<model::TimeNeed>{};   // Saturdays planned by time
  rules.dateNeeds.push_back({"2026-04-08", std::nullopt, std::nullopt, {}});
  auto saved = save_scheduling_rules_body(conn(), rules);
  ASSERT_TRUE(saved) << saved.error();
  ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-05", "open", ""));
  ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-09", "closed", "棚卸"));
  ASSERT_TRUE(upsert_calendar_day(conn(), "2026-04-10", "busy", ""));
  ASSERT_TRUE(replace_need_override(conn(), "2026-04-01", {{3, 1, 0}, {1, 3, 2}}));

  model::Id late = staff("途中から", "active", "2026-04-15");
  model::Id away = staff("休職", "leave");
  model::Id fixed = staff("木曜固定", "active", std::nullopt, 1 << 4);
  wish(away, "2026-04-03", "must_rest");
  wish(fixed, "2026-04-09", "prefer_rest");
  wish(fixed, "2026-04-16", "must_rest");
  wish(fixed, "2026-04-17", "time", 600, 900);
  wish(fixed, "2026-03-31", "prefer_rest");
  row(late, "2026-03-30");
  row(fixed, "2026-05-01");
  row(late, "2026-04-02");

  auto p = load_plan_input(conn(), 2026, 4);
  ASSERT_TRUE(p) << p.error().message;
  ASSERT_EQ(p->days.size(), 30u);
  struct DayCase {
    int index;
    bool open;
    const char* kind;
    const char* note;
  } days[] = {{0, true, "normal", ""}, {4, true, "normal", ""},       {5, false, "normal", ""},
              {7, true, "normal", ""}, {8, false, "normal", "棚卸"}, {9, true, "busy", ""},
              {10, true, "normal", ""}, {11, false, "normal", ""}};
  for (const DayCase& d : days) {
    const model::PlanDay& day = p->days[d.index];
    EXPECT_EQ(day.index, static_cast<std::uint32_t>(d.index));
    EXPECT_EQ(day.open, d.open) << day.date;
    EXPECT_EQ(day.kind, d.kind) << day.date;
    EXPECT_EQ(day.note, d.note) << day.date;
  }
  EXPECT_EQ(p->days[4].date, "2026-04-05");
  EXPECT_EQ(p->days[4].weekday, 0u);

  auto needs_of = [&](std::uint32_t day) {
    std::vector<std::tuple<model::Id, model::Id, std::int64_t>> out;
    for (const model::PlanNeed& n : p->needs) {
      if (n.day == day) out.emplace_back(n.roleId, n.patternId, n.count);
    }
    return out;
  };
  using Cells = std::vector<std::tuple<model::Id, model::Id, std::int64_t>>;
  // An override of 0 removes a default cell; one without a default comes after the defaults.
  EXPECT_EQ(needs_of(0), (Cells{{3, 2, 1}, {4, 1, 1}, {4, 2, 1}, {1, 3, 2}}));
  EXPECT_EQ(needs_of(1), (Cells{{3, 1, 1}, {3, 2, 1}, {4, 1, 1}, {4, 2, 1}}));
  EXPECT_EQ(needs_of(4).size(), 4u);  // a closed weekday opened by the calendar
  EXPECT_TRUE(needs_of(5).empty());   // closed
  EXPECT_TRUE(needs_of(7).empty());   // the date has its own (empty) needs
  EXPECT_EQ(needs_of(9).size(), 5u);  // busy day
  EXPECT_TRUE(needs_of(10).empty());  // Saturday needs are set by time

  ASSERT_EQ(p->staff.size(), 2u);  // the person on leave is left out
  const model::PlanStaff& a = p->staff[0];
  const model::PlanStaff& c = p->staff[1];
  EXPECT_EQ(a.staff.id, late);
  EXPECT_EQ(c.staff.id, fixed);
  EXPECT_FALSE(a.availableDays[13]);
  EXPECT_TRUE(a.availableDays[14]);
  EXPECT_FALSE(a.availableDays[19]);  // Monday 20th: closed
  EXPECT_TRUE(c.preferRestDays[8]);   // on a closed day too
  EXPECT_FALSE(c.availableDays[8]);
  EXPECT_FALSE(c.fixedDays[8]);
  EXPECT_TRUE(c.fixedDays[15]);  // must rest on a fixed day: fixed, not available
  EXPECT_FALSE(c.availableDays[15]);
  EXPECT_EQ(c.timeWishes[16], (std::array<std::int64_t, 2>{600, 900}));
  EXPECT_FALSE(c.timeWishes[15]);

  ASSERT_EQ(p->allWishes.size(), 5u);  // the month's four (the absent person's too), then March's
  EXPECT_EQ(p->allWishes[0].staffId, away);
  EXPECT_EQ(p->allWishes[4].date, "2026-03-31");
  ASSERT_EQ(p->adjacentAssignments.size(), 2u);
  EXPECT_EQ(p->adjacentAssignments[0].date, "2026-03-30");
  EXPECT_EQ(p->adjacentAssignments[1].date, "2026-05-01");
}

// A store another program wrote may ask for more people than any save allows: each count is read
// as the most a save allows, so nothing that plans the month makes a seat for each of them.
TEST_F(PlanInputLoad, CountsBeyondTheSavesAreReadAsTheMost) {
  ASSERT_TRUE(conn().exec(
      "UPDATE need_default SET count = 1000000000000;"
      "INSERT INTO need_override (date, role_id, pattern_id, count) VALUES ('2026-04-01', 3, 1, 9223372036854775807);"
      "INSERT INTO scheduling_rules (id, body) VALUES (1, '{\"dateNeeds\":[{\"date\":\"2026-04-02\",\"needs\":"
      "[{\"startMin\":540,\"endMin\":600,\"total\":1000000000000,\"roles\":[{\"roleId\":3,\"count\":-5}]}]}]}');"));
  auto p = load_plan_input(conn(), 2026, 4);
  ASSERT_TRUE(p) << p.error().message;
  ASSERT_FALSE(p->needs.empty());
  for (const model::PlanNeed& n : p->needs) EXPECT_EQ(n.count, model::kMostNeedCount) << n.day;
  const model::TimeNeed& timed = p->rules.dateNeeds.at(0).needs.at(0);
  EXPECT_EQ(timed.total, model::kMaxHeadcount);
  EXPECT_EQ(timed.roles.at(0).count, 0);
}

TEST_F(PlanInputLoad, JanuaryReadsDecemberOfTheYearBefore) {
  model::Id who = staff("a", "active");
  row(who, "2026-12-31");
  row(who, "2027-02-01");
  auto p = load_plan_input(conn(), 2027, 1);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->adjacentAssignments.size(), 2u);
  EXPECT_EQ(p->adjacentAssignments[0].date, "2026-12-31");
  EXPECT_EQ(p->days.size(), 31u);
  EXPECT_FALSE(p->days[2].open);  // 2027-01-03 is a Sunday
}

}  // namespace
}  // namespace harvo::db
