#include <gtest/gtest.h>

#include <string>

#include "commands/store_commands_fixture.hpp"

namespace harvo::commands {
namespace {

using harvo::testing::StartedProgram;

struct LegalStore : StartedProgram {
  void exec(const std::string& sql) { ASSERT_TRUE(conn().exec(sql)) << sql; }

  std::int64_t add_staff(const std::string& name, const char* status = "active", const char* birthday = nullptr) {
    auto r = conn().execute("INSERT INTO staff (name, status, birthday) VALUES (?1, ?2, ?3)", name, status,
                            birthday ? std::optional<std::string>(birthday) : std::nullopt);
    EXPECT_TRUE(r) << r.error().message;
    return conn().last_insert_rowid();
  }

  void custom(std::int64_t staff, const std::string& date, int from, int to, int brk) {
    auto r = conn().execute(
        "INSERT INTO shift_assignment (staff_id, date, kind, from_min, to_min, break_min) VALUES (?1, ?2, 'custom', ?3, ?4, ?5)",
        staff, date, from, to, brk);
    ASSERT_TRUE(r) << r.error().message;
  }

  std::string setting(const std::string& key) {
    auto v = conn().query_optional<std::optional<std::string>>("SELECT value FROM legal_setting WHERE key = ?1", key);
    EXPECT_TRUE(v);
    if (!v || !*v) return "(none)";
    return (**v).value_or("NULL");
  }
};

TEST(LegalSettingsCommands, ReadDefaultsAndSaveWhatPassesTheCheck) {
  LegalStore s;
  const std::string defaults = s.call("get_legal_settings");
  EXPECT_TRUE(defaults.starts_with(R"({"ok":{"dailyLimitMin":480,"weeklyLimitMin":2400,)")) << defaults;
  EXPECT_NE(defaults.find(R"("rateNight":0.25,"rateHoliday":1.35,"minorAge":18,"flexWork":false}})"), std::string::npos)
      << defaults;

  const std::string weekly_before = s.setting("weekly_limit_min");
  EXPECT_EQ(s.call("save_legal_settings", R"({"pairs":[["weekly_limit_min","2000"],["daily_limit_min","-1"]]})"),
            R"({"err":"0より小さい数は入れられません"})");
  EXPECT_EQ(s.setting("weekly_limit_min"), weekly_before);  // nothing of a refused list is stored

  EXPECT_EQ(s.call("save_legal_settings",
                   R"({"pairs":[["daily_limit_min","-0"],["weekly_limit_min","abc"],["has_36","1"],["ot_month_limit_min",null],["some_new_key","x"]]})"),
            R"({"ok":null})");
  EXPECT_EQ(s.setting("daily_limit_min"), "-0");
  EXPECT_EQ(s.setting("weekly_limit_min"), "abc");
  EXPECT_EQ(s.setting("ot_month_limit_min"), "NULL");
  EXPECT_EQ(s.setting("some_new_key"), "x");
  const std::string saved = s.call("get_legal_settings");
  EXPECT_TRUE(saved.starts_with(R"({"ok":{"dailyLimitMin":0,"weeklyLimitMin":2400,)")) << saved;
  EXPECT_NE(saved.find(R"("has36":true,"otMonthLimitMin":2700,)"), std::string::npos) << saved;

  EXPECT_EQ(s.call("save_legal_settings", R"({"pairs":[]})"), R"({"ok":null})");
  const std::string bad_shape = s.call("save_legal_settings", R"({"pairs":[["daily_limit_min"]]})");
  EXPECT_TRUE(bad_shape.starts_with(R"({"err":)")) << bad_shape;
  EXPECT_NE(bad_shape.find("pairs"), std::string::npos) << bad_shape;
}

TEST(LegalReportCommand, ReadsTheWholeAgreementYearOnTheChosenBasis) {
  LegalStore s;
  s.exec("DELETE FROM staff");
  const auto a = s.add_staff("A");
  const auto retired = s.add_staff("R", "retired");
  const auto minor = s.add_staff("M", "active", "2010-06-01");
  s.exec("INSERT INTO legal_setting (key, value) VALUES ('has_36', '1'), ('ot_month_limit_min', '100') "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // A 600-minute day in May 2025 (the agreement year's second month) and in February 2026; a
  // minor's night shift in February.
  s.custom(a, "2025-05-14", 540, 1200, 60);
  s.custom(a, "2026-02-10", 540, 1200, 60);
  s.custom(minor, "2026-02-11", 1260, 1380, 0);
  s.custom(a, "2025-03-10", 540, 1200, 60);  // the agreement year before: not counted

  const std::string plan = s.call("legal_report", R"({"year":2026,"month":2,"basis":"plan"})");
  EXPECT_EQ(plan,
            std::string(R"({"ok":{"findings":[)") +
                R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"over","kind":"legal_ot_month_over","day":null,"date":null,"roleId":null,"staffId":)" +
                std::to_string(a) + R"(,"patternId":null,"groupId":null,"count":120,"count2":100,"months":null},)" +
                R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"over","kind":"legal_daily_over","day":9,"date":"2026-02-10","roleId":null,"staffId":)" +
                std::to_string(a) + R"(,"patternId":null,"groupId":null,"count":600,"count2":480,"months":null},)" +
                R"({"fromMin":null,"toMin":null,"otherStaffId":null,"severity":"check","kind":"legal_minor_night","day":10,"date":"2026-02-11","roleId":null,"staffId":)" +
                std::to_string(minor) + R"(,"patternId":null,"groupId":null,"count":15,"count2":18,"months":null}],)" +
                R"("month":[{"staffId":)" + std::to_string(a) +
                R"(,"overtimeMin":120,"holidayWorkMin":0,"totalMin":120,"workMin":600,"days":1,"yearOvertimeMin":240,"overCount":2},)" +
                R"({"staffId":)" + std::to_string(retired) +
                R"(,"overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":0,"days":0,"yearOvertimeMin":0,"overCount":0},)" +
                R"({"staffId":)" + std::to_string(minor) +
                R"(,"overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":120,"days":1,"yearOvertimeMin":0,"overCount":0}],)" +
                R"("avgDetail":[],"flexSkipped":false,"no36":false}})");

  // On the actual basis, a record that says the February day was not worked removes its findings;
  // any basis text other than "actual" is the plan.
  ASSERT_EQ(s.call("set_actual", R"({"actual":{"staffId":)" + std::to_string(a) +
                                     R"(,"date":"2026-02-10","worked":false,"note":""}})"),
            R"({"ok":null})");
  EXPECT_EQ(s.call("legal_report", R"({"year":2026,"month":2,"basis":"ACTUAL"})"), plan);
  const std::string actual = s.call("legal_report", R"({"year":2026,"month":2,"basis":"actual"})");
  EXPECT_EQ(actual.find("legal_daily_over"), std::string::npos) << actual;
  EXPECT_NE(actual.find(R"("overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":0,"days":0,"yearOvertimeMin":120,"overCount":1})"),
            std::string::npos)
      << actual;

  EXPECT_EQ(s.call("legal_report", R"({"year":2101,"month":2,"basis":"plan"})"),
            R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})");
}

}  // namespace
}  // namespace harvo::commands
