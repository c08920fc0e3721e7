/*
 * Tests how legal settings are stored and loaded. Each setting is a row of the legal_setting table
 * holding a key and a text value. load_legal_settings parses each value into a LegalSettings
 * field, falling back to that field's default when the text is malformed. store_legal_settings
 * writes key/value pairs as given, all in one transaction. The JSON writers emit every field in a
 * fixed order. The helpers below change a single row or load the settings, so that a failure is
 * reported without stopping the test.
 */
#include "db/legal_settings.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "db/store_file.hpp"
#include "json/parse.hpp"

namespace harvo::db {
namespace {

using model::LegalSettings;
using testing::StoreFile;

// Asserts that exactly one row changed, so the key must already be seeded; an unknown key would
// fail here instead of being inserted.
void set_value(StoreFile& f, const std::string& key, std::optional<std::string> value) {
  auto r = f.conn.execute("UPDATE legal_setting SET value = ?1 WHERE key = ?2", value, key);
  ASSERT_TRUE(r) << r.error().message;
  ASSERT_EQ(*r, 1) << key;
}

// On a load error the test fails and a default record is returned, so later comparisons still run.
LegalSettings load(StoreFile& f) {
  auto s = load_legal_settings(f.conn);
  EXPECT_TRUE(s) << s.error().message;
  return s ? *s : LegalSettings{};
}

TEST(LegalSettingsStore, FreshStoreAndEmptyTableBothLoadTheDefaults) {
  StoreFile f;
  EXPECT_EQ(load(f), LegalSettings{});
  ASSERT_TRUE(f.conn.execute("DELETE FROM legal_setting"));
  EXPECT_EQ(load(f), LegalSettings{});
  // The defaults are the seed values: every seeded key is a key of the record.
  StoreFile g;
  // A fresh store seeds 29 rows, and each key in kLegalSettingKeys has exactly one of them.
  EXPECT_EQ(g.count("SELECT COUNT(*) FROM legal_setting"), 29);
  for (const auto& k : model::kLegalSettingKeys) {
    EXPECT_EQ(g.count("SELECT COUNT(*) FROM legal_setting WHERE key = '" + std::string(k.table) + "'"), 1) << k.table;
  }
}

// One stored text and what the record then holds. Malformed values give the default; odd but
// well-formed ones load as stored, the unsigned fields with the integer's bits.
struct LoadCase {
  // Table key, not the camel-case JSON name.
  const char* key;
  std::optional<std::string> stored;
  // Predicate on the loaded record, because each case checks only the field it changed.
  std::function<bool(const LegalSettings&)> holds;
  const char* what;
};

// Integers accept an optional '+' but no spaces, fractions or second sign. Unsigned fields keep
// the two's-complement bits of a 64-bit parse: "-1" for week_start gives UINT64_MAX, while
// "18446744073709551615" does not fit i64 and falls back to 0. ot_year_start_month keeps 32 bits,
// so -4294967295 wraps to 1. A negative legal_holiday_weekday loads as no weekday rather than
// wrapping. Flags are true for any nonzero integer. Rates accept "+.5" and exponents but not inf,
// NaN, overflow or hex.
TEST(LegalSettingsStore, LoadsMalformedValuesAsDefaultsAndOddOnesAsStored) {
  const std::vector<LoadCase> cases = {
      {"daily_limit_min", "8h", [](auto& s) { return s.dailyLimitMin == 480; }, "text"},
      {"daily_limit_min", " 480", [](auto& s) { return s.dailyLimitMin == 480; }, "leading space"},
      {"daily_limit_min", "600.5", [](auto& s) { return s.dailyLimitMin == 480; }, "fraction"},
      {"daily_limit_min", "+500", [](auto& s) { return s.dailyLimitMin == 500; }, "plus sign"},
      {"daily_limit_min", "+-5", [](auto& s) { return s.dailyLimitMin == 480; }, "two signs"},
      {"daily_limit_min", "", [](auto& s) { return s.dailyLimitMin == 480; }, "empty"},
      {"daily_limit_min", std::nullopt, [](auto& s) { return s.dailyLimitMin == 480; }, "NULL"},
      {"daily_limit_min", "-30", [](auto& s) { return s.dailyLimitMin == -30; }, "negative limit"},
      {"daily_limit_min", "99999999999999999999", [](auto& s) { return s.dailyLimitMin == 480; }, "beyond i64"},
      {"ot_year_limit_min", "9223372036854775807",
       [](auto& s) { return s.otYearLimitMin == std::numeric_limits<std::int64_t>::max(); }, "huge limit"},
      {"ot_year_limit_min", "-9223372036854775808",
       [](auto& s) { return s.otYearLimitMin == std::numeric_limits<std::int64_t>::min(); }, "least limit"},
      {"holiday_per_week", "-1", [](auto& s) { return s.holidayPerWeek == -1; }, "negative count"},
      {"minor_age", "-18", [](auto& s) { return s.minorAge == -18; }, "negative age"},
      {"night_to_min", "1500", [](auto& s) { return s.nightToMin == 1500; }, "night window kept"},
      {"week_start", "3", [](auto& s) { return s.weekStart == 3u; }, "week start"},
      {"week_start", "7", [](auto& s) { return s.weekStart == 7u; }, "week start past Saturday"},
      {"week_start", "-1", [](auto& s) { return s.weekStart == std::numeric_limits<std::uint64_t>::max(); }, "week start negative"},
      {"week_start", "18446744073709551615", [](auto& s) { return s.weekStart == 0u; }, "week start beyond i64"},
      {"ot_year_start_month", "0", [](auto& s) { return s.otYearStartMonth == 0u; }, "month zero"},
      {"ot_year_start_month", "13", [](auto& s) { return s.otYearStartMonth == 13u; }, "month 13"},
      {"ot_year_start_month", "-4294967295", [](auto& s) { return s.otYearStartMonth == 1u; }, "month kept in 32 bits"},
      {"ot_year_start_month", "1", [](auto& s) { return s.otYearStartMonth == 1u; }, "January"},
      {"total_avg_months", "0", [](auto& s) { return s.totalAvgMonths == 0u; }, "no averaging months"},
      {"total_avg_months", "4000000000", [](auto& s) { return s.totalAvgMonths == 4'000'000'000u; }, "absurd months"},
      {"total_avg_months", "3", [](auto& s) { return s.totalAvgMonths == 3u; }, "three months"},
      {"has_36", std::nullopt, [](auto& s) { return !s.has36; }, "flag NULL"},
      {"has_36", "2", [](auto& s) { return s.has36; }, "flag 2"},
      {"has_36", "yes", [](auto& s) { return !s.has36; }, "flag text"},
      {"legal_holiday_weekday", "0", [](auto& s) { return s.legalHolidayWeekday == 0u; }, "Sunday"},
      {"legal_holiday_weekday", "+6", [](auto& s) { return s.legalHolidayWeekday == 6u; }, "plus Saturday"},
      {"legal_holiday_weekday", "-1", [](auto& s) { return !s.legalHolidayWeekday; }, "weekday negative"},
      {"legal_holiday_weekday", "", [](auto& s) { return !s.legalHolidayWeekday; }, "weekday empty"},
      {"legal_holiday_weekday", "9", [](auto& s) { return s.legalHolidayWeekday == 9u; }, "weekday unmatched"},
      {"rate_night", "abc", [](auto& s) { return s.rateNight == 0.25; }, "rate text"},
      {"rate_night", "0", [](auto& s) { return s.rateNight == 0.0; }, "rate zero"},
      {"rate_night", "+.5", [](auto& s) { return s.rateNight == 0.5; }, "rate short form"},
      {"rate_overtime", "1.3e0", [](auto& s) { return s.rateOvertime == 1.3; }, "rate exponent"},
      {"rate_overtime", "inf", [](auto& s) { return s.rateOvertime == 1.25; }, "rate infinite"},
      {"rate_overtime", "NaN", [](auto& s) { return s.rateOvertime == 1.25; }, "rate not a number"},
      {"rate_overtime", "1e999", [](auto& s) { return s.rateOvertime == 1.25; }, "rate beyond double"},
      {"rate_overtime", "0x10", [](auto& s) { return s.rateOvertime == 1.25; }, "rate hex"},
  };
  StoreFile f;
  for (const LoadCase& c : cases) {
    auto seed = f.conn.query_value<std::optional<std::string>>("SELECT value FROM legal_setting WHERE key = ?1", c.key);
    ASSERT_TRUE(seed);
    set_value(f, c.key, c.stored);
    LegalSettings s = load(f);
    EXPECT_TRUE(c.holds(s)) << c.key << " = " << c.stored.value_or("NULL") << " (" << c.what << ")";
    set_value(f, c.key, *seed);
  }
  // Every case restored its row, so the whole record equals the defaults again.
  EXPECT_EQ(load(f), LegalSettings{});
}

// The reply lists all 29 members in a fixed order, with an unset weekday written as null.
TEST(LegalSettingsStore, FreshStoreRepliesWithEveryKeyInOrder) {
  StoreFile f;
  std::string text = model::legal_settings_to_json(load(f));
  EXPECT_EQ(text,
            R"({"dailyLimitMin":480,"weeklyLimitMin":2400,"specialWorkplace":false,"weekStart":0,"breakTh1Min":360,)"
            R"("breakNeed1Min":45,"breakTh2Min":480,"breakNeed2Min":60,"holidayPerWeek":1,"legalHolidayWeekday":null,)"
            R"("nightFromMin":1320,"nightToMin":1740,"has36":false,"otMonthLimitMin":2700,"otYearLimitMin":21600,)"
            R"("otMonthOverCount":6,"otYearStartMonth":4,"specialClause":false,"otYearSpecialMin":43200,)"
            R"("totalMonthLimitMin":6000,"totalAvgLimitMin":4800,"totalAvgMonths":6,"otOverThresholdMin":3600,)"
            R"("rateOvertime":1.25,"rateOvertimeOver":1.5,"rateNight":0.25,"rateHoliday":1.35,"minorAge":18,)"
            R"("flexWork":false})");
  // The in-memory form holds the same members in the same order.
  EXPECT_EQ(json::to_text(model::serialize_legal_settings(load(f))), text);
  // Camel-case keys follow from the table keys.
  for (const auto& k : model::kLegalSettingKeys) {
    // Builds camel case from the table key: "daily_limit_min" becomes "dailyLimitMin", and
    // "has_36" becomes "has36" because upper-casing '3' leaves it unchanged. A trailing '_' would
    // be kept as is, because of the i + 1 bound.
    std::string camel;
    for (std::size_t i = 0; i < k.table.size(); ++i) {
      if (k.table[i] == '_' && i + 1 < k.table.size()) {
        camel.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(k.table[++i]))));
      } else {
        camel.push_back(k.table[i]);
      }
    }
    EXPECT_EQ(camel, k.json);
  }
}

// An infinite rate becomes null both in the JSON text and in the serialized tree.
TEST(LegalSettingsStore, NonFiniteRateIsWrittenAsNull) {
  LegalSettings s;
  s.rateHoliday = std::numeric_limits<double>::infinity();
  auto parsed = json::parse(model::legal_settings_to_json(s));
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->find("rateHoliday")->is_null());
  EXPECT_TRUE(model::serialize_legal_settings(s).find("rateHoliday")->is_null());
}

// Existing keys are updated in place, so this call adds no rows.
TEST(LegalSettingsStore, SavesPairsTogetherAndReloads) {
  StoreFile f;
  auto before = f.count("SELECT COUNT(*) FROM legal_setting");
  ASSERT_TRUE(store_legal_settings(f.conn, {{"has_36", "1"}, {"ot_month_limit_min", "3000"}}));
  LegalSettings expected;
  expected.has36 = true;
  expected.otMonthLimitMin = 3000;
  EXPECT_EQ(load(f), expected);

  // Null stores NULL and loads as the default; a key outside the 29 is kept and ignored.
  ASSERT_TRUE(store_legal_settings(f.conn, {{"ot_month_limit_min", std::nullopt}, {"someday_key", "5"}}));
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM legal_setting WHERE key='ot_month_limit_min' AND value IS NULL"), 1);
  // An unknown key is inserted with an empty note, which adds one row; loading then ignores it.
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM legal_setting WHERE key='someday_key' AND note=''"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM legal_setting"), before + 1);
  expected.otMonthLimitMin = 2700;
  EXPECT_EQ(load(f), expected);
}

// The trigger aborts only the insert of the new key "boom", yet the earlier has_36 update is
// rolled back too, and no transaction remains open. This shows all pairs of one call are written
// together.
TEST(LegalSettingsStore, AFailingPairStoresNothingOfTheCall) {
  StoreFile f;
  ASSERT_TRUE(f.conn.exec(
      "CREATE TRIGGER refuse_boom BEFORE INSERT ON legal_setting WHEN NEW.key = 'boom' "
      "BEGIN SELECT RAISE(ABORT, 'boom refused'); END;"));
  auto r = store_legal_settings(f.conn, {{"has_36", "1"}, {"boom", "1"}});
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("boom refused"), std::string::npos);
  EXPECT_FALSE(load(f).has36);
  EXPECT_FALSE(f.conn.in_transaction());
}

// Storing does no range checks: the negative limit, the week start past Saturday and the negative
// age all load back as sent.
TEST(LegalSettingsStore, StoresEveryPairAsSentWithoutJudgingIt) {
  StoreFile f;
  ASSERT_TRUE(store_legal_settings(f.conn, {{"daily_limit_min", "-30"}, {"week_start", "7"}, {"minor_age", "-5"}}));
  const LegalSettings s = load(f);
  EXPECT_EQ(s.dailyLimitMin, -30);
  EXPECT_EQ(s.weekStart, 7u);
  EXPECT_EQ(s.minorAge, -5);
}

}  // namespace
}  // namespace harvo::db
