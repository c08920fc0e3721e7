/*
 * Drives the labour-law commands end to end through a started program, and compares the JSON reply
 * texts. Commands covered are `get_legal_settings`, `save_legal_settings`, `legal_report`,
 * `work_report` and `set_actual`. Staff, shifts, actual records and settings are written straight
 * into the store with SQL, so a test can plant values that saving would refuse. Saving must refuse
 * only negative numbers for time, limit and rest-day keys, and otherwise store the text as sent.
 * Reading must turn that text into usable values: booleans, unsigned week starts and wrapped
 * months. The reports must answer the same way whatever extreme value a setting holds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "model/legal_settings.hpp"

namespace harvo::commands {
namespace {

using harvo::testing::StartedProgram;

// Helpers over the fixture's connection. Each asserts its statement succeeded, so a broken setup
// fails at its own line instead of in a later comparison.
struct LegalStore : StartedProgram {
  void exec(const std::string& sql) { ASSERT_TRUE(conn().exec(sql)) << sql; }

  // A null `birthday` binds SQL NULL. The returned row id is needed to build expected JSON,
  // because ids depend on the table.
  std::int64_t add_staff(const std::string& name, const char* status = "active", const char* birthday = nullptr) {
    auto r = conn().execute("INSERT INTO staff (name, status, birthday) VALUES (?1, ?2, ?3)", name, status,
                            birthday ? std::optional<std::string>(birthday) : std::nullopt);
    EXPECT_TRUE(r) << r.error().message;
    return conn().last_insert_rowid();
  }

  // `from` and `to` are minutes of the day. For example, 540..1200 with a 60 break is 660 − 60 =
  // 600 worked minutes, the 600-minute day the reports show.
  void custom(std::int64_t staff, const std::string& date, int from, int to, int brk) {
    auto r = conn().execute(
        "INSERT INTO shift_assignment (staff_id, date, kind, from_min, to_min, break_min) VALUES (?1, ?2, 'custom', ?3, ?4, ?5)",
        staff, date, from, to, brk);
    ASSERT_TRUE(r) << r.error().message;
  }

  // Requires exactly one changed row, so the key must already exist in `legal_setting`. It
  // bypasses the check that `save_legal_settings` applies.
  void store_value(const std::string& key, const std::optional<std::string>& value) {
    auto r = conn().execute("UPDATE legal_setting SET value = ?1 WHERE key = ?2", value, key);
    ASSERT_TRUE(r) << r.error().message;
    ASSERT_EQ(*r, 1) << key;
  }

  // "(none)" means no row and "NULL" means a row with a NULL value, so these two states and any
  // stored text all compare differently.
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

  // One negative value refuses the whole list, so the valid weekly limit in the same call must not
  // be stored either.
  const std::string weekly_before = s.setting("weekly_limit_min");
  EXPECT_EQ(s.call("save_legal_settings", R"({"pairs":[["weekly_limit_min","2000"],["daily_limit_min","-1"]]})"),
            R"({"err":"0より小さい数は入れられません"})");
  EXPECT_EQ(s.setting("weekly_limit_min"), weekly_before);  // nothing of a refused list is stored

  // "-0" is not below zero and is stored as typed. Non-numeric text, a null and an unknown key are
  // stored too.
  EXPECT_EQ(s.call("save_legal_settings",
                   R"({"pairs":[["daily_limit_min","-0"],["weekly_limit_min","abc"],["has_36","1"],["ot_month_limit_min",null],["some_new_key","x"]]})"),
            R"({"ok":null})");
  EXPECT_EQ(s.setting("daily_limit_min"), "-0");
  EXPECT_EQ(s.setting("weekly_limit_min"), "abc");
  EXPECT_EQ(s.setting("ot_month_limit_min"), "NULL");
  EXPECT_EQ(s.setting("some_new_key"), "x");
  const std::string saved = s.call("get_legal_settings");
  // On reading, "-0" becomes 0, "abc" falls back to 2400, and the NULL monthly limit falls back to
  // 2700.
  EXPECT_TRUE(saved.starts_with(R"({"ok":{"dailyLimitMin":0,"weeklyLimitMin":2400,)")) << saved;
  EXPECT_NE(saved.find(R"("has36":true,"otMonthLimitMin":2700,)"), std::string::npos) << saved;

  EXPECT_EQ(s.call("save_legal_settings", R"({"pairs":[]})"), R"({"ok":null})");
  // A pair without a value is a shape error whose message names `pairs`.
  const std::string bad_shape = s.call("save_legal_settings", R"({"pairs":[["daily_limit_min"]]})");
  EXPECT_TRUE(bad_shape.starts_with(R"({"err":)")) << bad_shape;
  EXPECT_NE(bad_shape.find("pairs"), std::string::npos) << bad_shape;
}

TEST(LegalReportCommand, ReadsTheWholeAgreementYearOnTheChosenBasis) {
  LegalStore s;
  // Emptying staff first makes the month rows exactly these three people, in insertion order.
  s.exec("DELETE FROM staff");
  const auto a = s.add_staff("A");
  const auto retired = s.add_staff("R", "retired");
  const auto minor = s.add_staff("M", "active", "2010-06-01");
  s.exec("INSERT INTO legal_setting (key, value) VALUES ('has_36', '1'), ('ot_month_limit_min', '100') "
         "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  // A 600-minute day in May 2025 (the agreement year's second month) and in February 2026; a
  // minor's night shift in February.
  s.custom(a, "2025-05-14", 540, 1200, 60);
  // Each 600-minute day is 120 minutes of overtime against the 100 limit. Yearly overtime is May
  // plus February, 240, with overCount 2.
  s.custom(a, "2026-02-10", 540, 1200, 60);
  // 1260..1380 is 120 minutes late at night, which gives the minor's night finding and workMin
  // 120.
  s.custom(minor, "2026-02-11", 1260, 1380, 0);
  s.custom(a, "2025-03-10", 540, 1200, 60);  // the agreement year before: not counted

  // The retired person still gets a month row of zeros. Findings of severity "over" come before
  // "check".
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
  // "ACTUAL" in capitals does not match, so it yields the same reply as the plan.
  EXPECT_EQ(s.call("legal_report", R"({"year":2026,"month":2,"basis":"ACTUAL"})"), plan);
  const std::string actual = s.call("legal_report", R"({"year":2026,"month":2,"basis":"actual"})");
  EXPECT_EQ(actual.find("legal_daily_over"), std::string::npos) << actual;
  // With February unworked, only May's 120 minutes and its one over-limit month remain in the
  // year.
  EXPECT_NE(actual.find(R"("overtimeMin":0,"holidayWorkMin":0,"totalMin":0,"workMin":0,"days":0,"yearOvertimeMin":120,"overCount":1})"),
            std::string::npos)
      << actual;

  // A year this far out is refused with a message instead of a report.
  EXPECT_EQ(s.call("legal_report", R"({"year":2101,"month":2,"basis":"plan"})"),
            R"({"err":"その年月は開けません。「前の月」「次の月」で移動してください。"})");
}

// A stored start month beyond December names the month it is modulo 12: 17 and 29 are May, so a
// February report still counts the overtime of May of the year before.
TEST(LegalReportCommand, AStartMonthBeyondDecemberReadsTheSameAgreementYear) {
  // Each start value must give the same yearly overtime of 240, with May 2025 inside the year.
  for (const char* start : {"5", "17", "29"}) {
    SCOPED_TRACE(start);
    LegalStore s;
    s.exec("DELETE FROM staff");
    const auto a = s.add_staff("A");
    s.exec("INSERT INTO legal_setting (key, value) VALUES ('has_36', '1'), ('ot_month_limit_min', '100') "
           "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.store_value("ot_year_start_month", start);
    s.custom(a, "2025-05-14", 540, 1200, 60);
    s.custom(a, "2026-02-10", 540, 1200, 60);
    const std::string report = s.call("legal_report", R"({"year":2026,"month":2,"basis":"plan"})");
    EXPECT_NE(report.find(R"("overtimeMin":120,"holidayWorkMin":0,"totalMin":120,"workMin":600,"days":1,"yearOvertimeMin":240,"overCount":2})"),
              std::string::npos)
        << report;
  }
}

// `custom_limit` is no known setting, yet a negative value for it is still refused. NaN is stored
// and reads as the default 480.
TEST(LegalSettingsCommands, RefusesOnlyNegativeTimesLimitsAndRestDaysAndStoresTheRestAsSent) {
  struct Case {
    const char* key;
    const char* value;
    const char* shown;  // the get_legal_settings member afterwards, or null when refused
  };
  const Case cases[] = {
      {"daily_limit_min", "-1", nullptr},
      {"daily_limit_min", "-0.5", nullptr},
      {"daily_limit_min", "-inf", nullptr},
      {"holiday_per_week", "-1", nullptr},
      {"custom_limit", "-3", nullptr},
      {"daily_limit_min", "NaN", R"("dailyLimitMin":480)"},
      {"minor_age", "-5", R"("minorAge":-5)"},
      {"ot_month_over_count", "-2", R"("otMonthOverCount":-2)"},
      {"total_avg_months", "0", R"("totalAvgMonths":0)"},
      {"ot_year_start_month", "13", R"("otYearStartMonth":13)"},
      {"week_start", "7", R"("weekStart":7)"},
      {"week_start", "-1", R"("weekStart":18446744073709551615)"},
      {"legal_holiday_weekday", "9", R"("legalHolidayWeekday":9)"},
      {"rate_night", "-0.25", R"("rateNight":-0.25)"},
      {"ot_year_limit_min", "9223372036854775807", R"("otYearLimitMin":9223372036854775807)"},
  };
  LegalStore s;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const std::string before = s.setting(c.key);
    const std::string reply =
        s.call("save_legal_settings", R"({"pairs":[[)" + LegalStore::quoted(c.key) + "," + LegalStore::quoted(c.value) + "]]}");
    if (!c.shown) {
      EXPECT_EQ(reply, R"({"err":"0より小さい数は入れられません"})");
      EXPECT_EQ(s.setting(c.key), before);
      continue;
    }
    EXPECT_EQ(reply, R"({"ok":null})");
    EXPECT_EQ(s.setting(c.key), c.value);
    const std::string read = s.call("get_legal_settings");
    EXPECT_NE(read.find(c.shown), std::string::npos) << read;
    // Restores the earlier text directly, so the next case starts from the same store.
    s.store_value(c.key, before);
  }
}

// A store with a month of long days, night work, work on the legal holiday, a minor, an actual
// record and earlier months, so that every rule of the check and every cost figure has work to do.
struct BusyStore : LegalStore {
  std::int64_t a = 0;
  std::int64_t minor = 0;

  BusyStore() {
    exec("DELETE FROM staff");
    a = add_staff("A");
    minor = add_staff("M", "active", "2010-06-01");
    // Wages for both people, so the cost rows in `work_report` carry non-zero figures.
    exec("UPDATE staff SET hourly_wage = 1200, monthly_wage = 1000");
    // February 1–7 is a week of long days with no rest day. January to November add earlier
    // agreement-year months for the yearly and average rules. 2025-03-10 falls before the year
    // starts.
    for (const char* date : {"2026-02-01", "2026-02-02", "2026-02-03", "2026-02-04", "2026-02-05", "2026-02-06",
                             "2026-02-07", "2026-01-13", "2025-12-09", "2025-11-11", "2025-03-10"}) {
      // 540..1260 with a 60 break is 660 worked minutes, 180 beyond the daily 480.
      custom(a, date, 540, 1260, 60);
    }
    // 1200..1740 runs past midnight (1440), so the day has night minutes.
    custom(a, "2026-02-10", 1200, 1740, 30);
    custom(minor, "2026-02-03", 1260, 1380, 0);
    // 2026-02-08 is a Sunday, the legal holiday set below, and 540..1140 less 45 is 555 minutes:
    // long holiday work by a minor.
    custom(minor, "2026-02-08", 540, 1140, 45);
    // This actual record only matters to `work_report`, which reads the actual basis. The legal
    // report reads the plan.
    exec("INSERT INTO actual_work (staff_id, date, worked, start_min, end_min, break_min, note) "
         "VALUES (" + std::to_string(a) + ", '2026-02-02', 1, 480, 1380, 0, '')");
    // `store_value` works here because these keys already have rows.
    store_value("has_36", "1");
    store_value("special_clause", "1");
    store_value("legal_holiday_weekday", "0");
  }

  // The labour-law report and the work report with its cost rows, both answered, as one text.
  std::string reports() {
    std::string legal = call("legal_report", R"({"year":2026,"month":2,"basis":"plan"})");
    std::string work = call("work_report", R"({"year":2026,"month":2,"basis":"actual"})");
    EXPECT_TRUE(legal.starts_with(R"({"ok":{"findings":[)")) << legal;
    EXPECT_TRUE(work.starts_with(R"({"ok":{"records":[{)")) << work;
    // Joined, so one string comparison covers both replies.
    return legal + "\n" + work;
  }
};

// Whatever a store file holds for a setting, the reports answer as usual: each of the 29 keys at
// the ends of the 64-bit range, at 0 and at a huge value (a sanitizer build shows any overflow).
TEST(LegalReportCommand, AnswersWithEveryStoredSettingAtItsExtremes) {
  struct Extreme {
    const char* stored;
    // For example, −2^63 read as unsigned is 9223372036854775808.
    const char* as_unsigned;  // the week start and averaging months keep the bits unsigned
    // Only the low 32 bits are kept: 10^12 − 232 × 2^32 = 3567587328, and −2^63 leaves 0.
    const char* as_month;     // the agreement year's month keeps 32 of them
  };
  const Extreme extremes[] = {
      {"9223372036854775807", "9223372036854775807", "4294967295"},
      {"-9223372036854775808", "9223372036854775808", "0"},
      {"0", "0", "0"},
      {"1000000000000", "1000000000000", "3567587328"},
  };
  BusyStore s;
  const std::string usual = s.reports();
  for (const auto& key : model::kLegalSettingKeys) {
    const std::string table(key.table);
    // The store's own value is kept and put back after the four extremes, so each key is tried
    // against the busy store's usual settings.
    const std::string seed = s.setting(table);
    for (const Extreme& e : extremes) {
      SCOPED_TRACE(table + "=" + e.stored);
      s.store_value(table, e.stored);
      const std::string stored(e.stored);
      std::string shown = stored;
      if (table == "week_start" || table == "total_avg_months") shown = e.as_unsigned;
      if (table == "ot_year_start_month") shown = e.as_month;
      if (table == "special_workplace" || table == "has_36" || table == "special_clause" || table == "flex_work") {
        shown = stored == "0" ? "false" : "true";
      }
      // A negative legal-holiday weekday reads back as no weekday at all.
      if (table == "legal_holiday_weekday" && stored.starts_with('-')) shown = "null";
      const std::string read = s.call("get_legal_settings");
      // Rate keys are not checked for their read-back form; only the reports below must still
      // answer.
      if (!table.starts_with("rate_")) {
        const std::string member = "\"" + std::string(key.json) + "\":" + shown;
        const std::size_t at = read.find(member);
        ASSERT_NE(at, std::string::npos) << read;
        // The next character must end the member, so "…:0" cannot pass by matching the start of a
        // longer number.
        EXPECT_TRUE(read[at + member.size()] == ',' || read[at + member.size()] == '}') << read;
      }
      // `reports` itself asserts that both replies succeed.
      s.reports();
    }
    s.store_value(table, seed);
  }
  // With every seed restored, the reports must match the first ones, so no extreme value leaves
  // anything behind.
  EXPECT_EQ(s.reports(), usual);
}

TEST(LegalReportCommand, OddWeekAndYearSettingsCountAsTheirPlaceInTheWeekOrYear) {
  struct Same {
    const char* key;
    const char* odd;
    const char* plain;
  };
  const Same cases[] = {
      {"week_start", "7", "0"},
      {"week_start", "-1", "1"},  // 2^64 - 1 is a Monday
      {"week_start", "9223372036854775807", "0"},
      {"ot_year_start_month", "13", "1"},
      {"total_avg_months", "1000000000000", "12"},
      {"total_avg_months", "-1", "12"},
  };
  BusyStore s;
  for (const Same& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.odd);
    // The plain value is stored and reported first, then the odd one must give identical text.
    s.store_value(c.key, c.plain);
    const std::string plain = s.reports();
    s.store_value(c.key, c.odd);
    EXPECT_EQ(s.reports(), plain);
  }
}

TEST(LegalReportCommand, SumsStopAtTheLargestNumber) {
  BusyStore s;
  // The smallest daily limit turns every worked minute into overtime. The month sum and the cost
  // total must both stop at the largest 64-bit value instead of wrapping.
  s.store_value("daily_limit_min", "-9223372036854775808");
  const std::string reports = s.reports();
  const std::string a = std::to_string(s.a);
  EXPECT_NE(reports.find(R"({"staffId":)" + a + R"(,"overtimeMin":9223372036854775807,)"), std::string::npos) << reports;
  EXPECT_NE(reports.find(R"("total":9223372036854775807)"), std::string::npos) << reports;
}

}  // namespace
}  // namespace harvo::commands
