/*
 * Tests for the actual-work, work-report, wage-rate and cost-lock commands, sent through a started
 * program's `call` and checked against exact JSON replies or pieces of them. Each test builds its
 * own CostStore, which leaves one staff member in the store and offers helpers to plan custom
 * shifts and to send set_actual for 2 April 2026. Stored rows are read back by SQL to see what a
 * command kept. The last test turns on company mode and shows that argument checks still answer
 * first, while every listed command then meets the same refusal.
 */
#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"

namespace harvo::commands {
namespace {

using harvo::testing::StartedProgram;

// A started program with one staff member (hourly 1000, commute 300) and a month of cells.
struct CostStore : StartedProgram {
  // The id of the only staff member, set once the row is written and sent in every call that names
  // a person.
  std::int64_t staff = 0;

  CostStore() {
    // Emptied first so that report totals, such as commute and allowance, come from this one
    // member alone.
    exec("DELETE FROM staff");
    exec("INSERT INTO staff (name, hourly_wage, commute_fee, allowance, monthly_wage) VALUES ('A', 1000, 300, 5000, NULL)");
    staff = conn().last_insert_rowid();
  }

  // An ASSERT in a void helper returns only from the helper; the test goes on, but the failure is
  // still reported.
  void exec(const std::string& sql) { ASSERT_TRUE(conn().exec(sql)) << sql; }

  // Times are minutes from midnight; an end past 1440 runs into the next day, so 1320 to 1800 is
  // 22:00 to 6:00.
  void custom(const std::string& date, int from, int to, int brk) {
    auto r = conn().execute(
        "INSERT INTO shift_assignment (staff_id, date, kind, from_min, to_min, break_min) VALUES (?1, ?2, 'custom', ?3, ?4, ?5)",
        staff, date, from, to, brk);
    ASSERT_TRUE(r) << r.error().message;
  }

  // `fields` is a JSON fragment without braces, placed between the fixed date and the note.
  std::string actual(const std::string& fields) {
    return call("set_actual", R"({"actual":{"staffId":)" + std::to_string(staff) + R"(,"date":"2026-04-02",)" + fields +
                                  R"(,"note":"n"}})");
  }
};

TEST(ActualCommands, ChecksComeBeforeTheLockAndTheStoredRowIsTidied) {
  CostStore s;
  struct Case {
    const char* fields;
    const char* reply;
    const char* stored;  // worked|start|end|break, or null when nothing is stored
  };
  // The span 540 to 1020 is 480 minutes, so a break of 600 is stored as 480 and a negative break
  // as 0. A day not worked keeps no times, and an equal start and end is refused.
  const Case cases[] = {
      {R"("worked":true,"startMin":540,"endMin":1020,"breakMin":600)", R"({"ok":null})", "1|540|1020|480"},
      {R"("worked":true,"startMin":540,"endMin":1020,"breakMin":-5)", R"({"ok":null})", "1|540|1020|0"},
      {R"("worked":true,"startMin":540,"endMin":1020,"breakMin":null)", R"({"ok":null})", "1|540|1020|-"},
      {R"("worked":false,"startMin":540,"endMin":1020,"breakMin":30)", R"({"ok":null})", "0|-|-|-"},
      {R"("worked":true,"startMin":540,"endMin":540,"breakMin":0)",
       R"({"err":"終わりの時間が、始まりの時間より前になっています"})", nullptr},
      {R"("worked":true,"startMin":540,"endMin":null,"breakMin":0)", R"({"err":"働いた時間を入れてください"})", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    // Emptied for each case so that the row read back comes only from this call, and a refused
    // call leaves none.
    s.exec("DELETE FROM actual_work");
    EXPECT_EQ(s.actual(c.fields), c.reply);
    // An empty result means no row, shown as "none".
    auto row = s.conn().query_optional<std::string>(
        "SELECT worked || '|' || ifnull(start_min, '-') || '|' || ifnull(end_min, '-') || '|' || ifnull(break_min, '-') "
        "FROM actual_work");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value_or("none"), c.stored ? c.stored : "none");
  }
  // A day not worked needs no end time: the missing-time check applies only to days worked.
  ASSERT_EQ(s.actual(R"("worked":false,"startMin":1)"), R"({"ok":null})");
  EXPECT_EQ(s.call("list_actual", R"({"year":2026,"month":4})"),
            R"({"ok":[{"staffId":)" + std::to_string(s.staff) +
                R"(,"date":"2026-04-02","worked":false,"startMin":null,"endMin":null,"breakMin":null,"note":"n"}]})");
  EXPECT_EQ(s.call("list_actual", R"({"year":1999,"month":4})"),
            R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})");
  // Clearing the same day a second time also answers ok.
  EXPECT_EQ(s.call("clear_actual", R"({"staffId":)" + std::to_string(s.staff) + R"(,"date":"2026-04-02"})"),
            R"({"ok":null})");
  EXPECT_EQ(s.call("clear_actual", R"({"staffId":)" + std::to_string(s.staff) + R"(,"date":"2026-04-02"})"),
            R"({"ok":null})");
  EXPECT_EQ(s.call("list_actual", R"({"year":2026,"month":4})"), R"({"ok":[]})");
  // An unknown person fails on the foreign key and the user reads a sentence, not SQLite's words.
  auto unknown = s.call("set_actual", R"({"actual":{"staffId":999,"date":"2026-04-02","worked":false,"note":""}})");
  EXPECT_TRUE(unknown.starts_with(R"({"err":)")) << unknown;
  EXPECT_EQ(unknown.find("FOREIGN"), std::string::npos) << unknown;
}

TEST(WorkReport, PlanAndActualBasisWithTheCostOfTheMonth) {
  CostStore s;
  // Twenty 7.5-hour days in April 2026 (9000 minutes), one of them 22:00 to 6:00 with an hour's
  // break: 420 worked, all at night.
  for (int d = 1; d <= 19; ++d) s.custom("2026-04-" + std::string(d < 10 ? "0" : "") + std::to_string(d), 540, 1050, 60);
  s.custom("2026-04-20", 1320, 1800, 60);
  const std::string id = std::to_string(s.staff);

  // The basis is echoed as written, and with no actual rows yet actualDays is 0. At 1000 an hour,
  // 8970 minutes give a base of 149500; 420 night minutes at 0.25 give 1750; 1500 overtime minutes
  // at the extra 0.25 give 6250. Commute is 20 days × 300 = 6000, and adding the 5000 allowance
  // makes 168500.
  auto plan = s.call("work_report", R"({"year":2026,"month":4,"basis":"Actual"})");
  // 19 × 450 + 420 = 8970 minutes. The weeks from Sunday 5 and 12 April hold seven days of 450:
  // 750 minutes each beyond the weekly 2400; the daily limit is never passed.
  EXPECT_NE(plan.find(R"("cost":{"basis":"Actual","staff":[{"staffId":)" + id +
                      R"(,"days":20,"workMin":8970,"nightMin":420,"overtimeMin":1500,"overtimeOverMin":0,"holidayMin":0,)"
                      R"("base":149500,"nightExtra":1750,"overtimeExtra":6250,"overtimeOverExtra":0,"holidayExtra":0,)"
                      R"("monthly":0,"commute":6000,"allowance":5000,"total":168500}],"total":168500,"ratesUnset":[],"actualDays":0}})"),
            std::string::npos)
      << plan;
  // `day` counts from 0, so the 20th is 19.
  EXPECT_NE(plan.find(R"({"staffId":)" + id +
                      R"(,"date":"2026-04-20","day":19,"worked":true,"startMin":1320,"endMin":1800,"breakMin":60,"workMin":420,"nightMin":420,"isActual":false})"),
            std::string::npos)
      << plan;

  // On the actual basis: the 2nd not worked, the 25th worked without a plan, 11 hours on the 3rd.
  ASSERT_EQ(s.call("set_actual", R"({"actual":{"staffId":)" + id + R"(,"date":"2026-04-02","worked":false,"note":""}})"),
            R"({"ok":null})");
  ASSERT_EQ(s.call("set_actual", R"({"actual":{"staffId":)" + id +
                                     R"(,"date":"2026-04-25","worked":true,"startMin":600,"endMin":720,"note":""}})"),
            R"({"ok":null})");
  ASSERT_EQ(s.call("set_actual", R"({"actual":{"staffId":)" + id +
                                     R"(,"date":"2026-04-03","worked":true,"startMin":480,"endMin":1200,"breakMin":60,"note":""}})"),
            R"({"ok":null})");
  // A night rate of 0 makes nightExtra 0 and lists "night" in ratesUnset.
  s.exec("INSERT INTO legal_setting (key, value) VALUES ('rate_night', '0') ON CONFLICT(key) DO UPDATE SET value = '0'");
  // Days stay at 20: the 2nd is dropped and the 25th is added. 8850 minutes give a base of 147500,
  // and 1680 overtime minutes (28 hours × 250) give 7000.
  auto actual = s.call("work_report", R"({"year":2026,"month":4,"basis":"actual"})");
  // 8970 − 450 + 120 − 450 + 660 = 8850 minutes over 20 days; the 3rd adds 180 minutes of daily
  // overtime to the 1500 of the two long weeks.
  EXPECT_NE(actual.find(R"(,"days":20,"workMin":8850,"nightMin":420,"overtimeMin":1680,"overtimeOverMin":0,)"
                        R"("holidayMin":0,"base":147500,"nightExtra":0,"overtimeExtra":7000,)"),
            std::string::npos)
      << actual;
  EXPECT_NE(actual.find(R"("ratesUnset":["night"],"actualDays":2})"), std::string::npos) << actual;
  // The 25th has no plan and was set without a break, so it reports a break of 0 and is marked
  // actual.
  EXPECT_NE(actual.find(R"("date":"2026-04-25","day":24,"worked":true,"startMin":600,"endMin":720,"breakMin":0,"workMin":120,"nightMin":0,"isActual":true})"),
            std::string::npos)
      << actual;

  EXPECT_EQ(s.call("work_report", R"({"year":2026,"month":13,"basis":"plan"})"),
            R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})");
}

TEST(WorkReport, AWeekThatStartsInTheMonthBeforeCountsWhole) {
  CostStore s;
  // Sunday 29 March to Saturday 4 April 2026: three March days of 600 (120 daily excess each, all
  // March's) and four April days of 450. The week's 3600 minutes less the 360 daily excess pass
  // the weekly 2400 by 840, and the week belongs to April, the month of its seventh day.
  for (const char* d : {"2026-03-29", "2026-03-30", "2026-03-31"}) s.custom(d, 540, 1200, 60);
  for (const char* d : {"2026-04-01", "2026-04-02", "2026-04-03", "2026-04-04"}) s.custom(d, 540, 1050, 60);
  const std::string reply = s.call("work_report", R"({"year":2026,"month":4,"basis":"plan"})");
  // April's 840 is all weekly overtime; its own days of 450 pass no daily limit.
  EXPECT_NE(reply.find(R"("days":4,"workMin":1800,"nightMin":0,"overtimeMin":840,)"), std::string::npos) << reply;
  // March keeps the 360 minutes of daily excess from its three days, but not the week's 840, which
  // April counts.
  const std::string march = s.call("work_report", R"({"year":2026,"month":3,"basis":"plan"})");
  EXPECT_NE(march.find(R"("days":3,"workMin":1800,"nightMin":0,"overtimeMin":360,)"), std::string::npos) << march;
}

TEST(WageRatesAndCostLock, RatesPinsAndCompanyMode) {
  CostStore s;
  // The defaults, with no rates stored.
  EXPECT_EQ(s.call("get_wage_rates"),
            R"({"ok":[["overtime",1.25],["overtime_over",1.5],["night",0.25],["holiday",1.35]]})");
  s.exec("INSERT INTO legal_setting (key, value) VALUES ('rate_overtime', 'inf'), ('rate_holiday', '1.6') "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // The stored 'inf' is not taken and overtime stays at 1.25, while the stored holiday rate of 1.6
  // is.
  EXPECT_EQ(s.call("get_wage_rates"),
            R"({"ok":[["overtime",1.25],["overtime_over",1.5],["night",0.25],["holiday",1.6]]})");

  EXPECT_EQ(s.call("set_cost_lock", R"({"on":true})"), R"({"err":"暗証番号を決めてください"})");
  // This pin is four characters long yet refused as shorter than four, so the ideographic spaces
  // around it are not counted.
  EXPECT_EQ(s.call("set_cost_lock", R"({"on":true,"pin":"\u3000ab\u3000"})"),
            R"({"err":"暗証番号は4文字以上にしてください"})");
  // With the lock off, any pin is answered true.
  EXPECT_EQ(s.call("check_pin", R"({"pin":"anything"})"), R"({"ok":true})");
  EXPECT_EQ(s.call("set_cost_lock", R"({"on":true,"pin":"暗証番号"})"), R"({"ok":null})");
  EXPECT_EQ(s.call("check_pin", R"({"pin":"暗証番号"})"), R"({"ok":true})");
  // A pin with a trailing space does not match.
  EXPECT_EQ(s.call("check_pin", R"({"pin":"暗証番号 "})"), R"({"ok":false})");
  // The lock is turned off with "x", which is not the pin that was set.
  EXPECT_EQ(s.call("set_cost_lock", R"({"on":false,"pin":"x"})"), R"({"ok":null})");
  EXPECT_EQ(s.call("check_pin", R"({"pin":"x"})"), R"({"ok":true})");

  // A row in company_state puts the store in company mode.
  s.exec("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')");
  const std::string refused = R"({"err":"この操作は複数店舗の管理画面から行ってください"})";
  // Argument checks come first; everything else meets the company-mode guard.
  EXPECT_EQ(s.call("set_cost_lock", R"({"on":true})"), R"({"err":"暗証番号を決めてください"})");
  EXPECT_EQ(s.actual(R"("worked":true,"startMin":5,"endMin":1)"),
            R"({"err":"終わりの時間が、始まりの時間より前になっています"})");
  EXPECT_EQ(s.call("list_actual", R"({"year":1999,"month":1})"),
            R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})");
  // Each command, given valid arguments, gets the same refusal, including reads such as
  // get_wage_rates and check_pin.
  for (auto [name, args] : std::initializer_list<std::pair<const char*, const char*>>{
           {"list_actual", R"({"year":2026,"month":4})"},
           {"set_actual", R"({"actual":{"staffId":1,"date":"2026-04-02","worked":false,"note":""}})"},
           {"clear_actual", R"({"staffId":1,"date":"2026-04-02"})"},
           {"work_report", R"({"year":2026,"month":4,"basis":"plan"})"},
           {"get_wage_rates", "{}"},
           {"set_cost_lock", R"({"on":false})"},
           {"check_pin", R"({"pin":"1234"})"},
           {"get_legal_settings", "{}"},
           {"save_legal_settings", R"({"pairs":[]})"},
           {"legal_report", R"({"year":2026,"month":4,"basis":"plan"})"},
       }) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.call(name, args), refused);
  }
}

}  // namespace
}  // namespace harvo::commands
