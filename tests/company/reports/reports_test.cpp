// The two month reports on a small company whose stores are real store databases carried as
// snapshots: two stores with different settings, three people, duties and recorded days.

#include <gtest/gtest.h>

#include <limits>

#include "company/commands/operation.hpp"
#include "company/reports/cost_report.hpp"
#include "company/reports/work_report.hpp"
#include "company/storage/company_fixture.hpp"
#include "db/cost_pin.hpp"
#include "json/parse.hpp"
#include "report_fixture.hpp"

namespace harvo::company {
namespace {

using testing::block;
using testing::duty;

// Store 1: default settings. Store 2: its own night window and no night premium.
Company small_company() {
  // The company has two stores, three people, four duties and three recorded days, and most tests
  // below change only one part of it.
  Company c;
  c.format = 2;
  c.revision = 12;
  auto one = testing::seeded_store("UPDATE store SET name = '本店' WHERE id = 1");
  // Store 2 starts its night window at 1200 minutes and has a night premium rate of 0. That is why
  // the cost report lists "night" in ratesUnset for person 10, whose home store is store 2.
  auto two = testing::seeded_store(
      "UPDATE store SET name = '駅前店' WHERE id = 1;"
      "UPDATE legal_setting SET value = '1200' WHERE key = 'night_from_min';"
      "UPDATE legal_setting SET value = '0' WHERE key = 'rate_night';");
  c.stores = {testing::branch_of(one, 1), testing::branch_of(two, 2)};
  Person sato = testing::person(3, "佐藤", 1, 1000);
  sato.staff.commuteFee = 301;
  // The order of the people list is 10, 3, 4, and the legal month rows and each store's staff list
  // follow it. Person 10 has no hourly wage.
  c.people = {testing::person(10, "田中", 2, std::nullopt), sato, testing::person(4, "鈴木", 1)};
  // On 1 April person 3 works 300 minutes at store 1 and 150 at store 2, 450 in all. On 2 April
  // person 10 is planned for 120 minutes at store 2. Duty 4 falls in May and never counts toward
  // April.
  c.duties = {duty(1, 3, 2, "2026-04-01", 900, 1050), duty(2, 3, 1, "2026-04-01", 540, 840),
              duty(3, 10, 2, "2026-04-02", 600, 720), duty(4, 3, 1, "2026-05-01", 540, 600)};
  // In April, person 10's 2 April record replaces the plan with one hour at store 1, and person 3
  // records a day off with no duty. The May record is outside April, which gives the actualDays
  // count of 2.
  c.actualDays = std::vector<ActualDay>{
      {10, "2026-04-02", {block(1, 600, 660)}, "早退"},
      {3, "2026-04-02", {}, "休み"},
      {3, "2026-05-02", {}, ""},
  };
  return c;
}

// Parses the literal payloads written in these tests; each of them is valid JSON.
json::Value payload(const char* text) { return *json::parse(text); }

std::string text_of(const json::Value& v) { return json::to_json_text(v); }

// A missing key is recorded as a test failure and a shared null value is returned, so the checks
// that follow still run without reading through a null pointer.
const json::Value& at(const json::Value& v, std::string_view key) {
  const json::Value* m = v.find(key);
  EXPECT_TRUE(m) << key;
  static const json::Value null_value;
  return m ? *m : null_value;
}

// The expected key lists below are alphabetical, so these checks hold only if as_object yields its
// keys in that order.
std::vector<std::string> keys_of(const json::Value& v) {
  std::vector<std::string> out;
  for (const auto& [k, _] : v.as_object()) out.push_back(k);
  return out;
}

TEST(CompanyWorkReport, DaysOfTheMonthPlannedCountedAndRecorded) {
  const Company c = small_company();
  auto plan = company_work_report(c, payload(R"({"basis":"plan"})"), 2026, 4);
  ASSERT_TRUE(plan) << plan.error();
  EXPECT_EQ(keys_of(*plan), (std::vector<std::string>{"actualDays", "basis", "days", "legal", "revision", "warnings"}));
  EXPECT_EQ(text_of(at(*plan, "revision")), "12");
  EXPECT_EQ(text_of(at(*plan, "basis")), "\"plan\"");
  // Only the two April records are counted here; the record of 2 May is not.
  EXPECT_EQ(text_of(at(*plan, "actualDays")), "2");
  EXPECT_EQ(text_of(at(*plan, "warnings")), "[]");

  const json::Array& days = at(*plan, "days").as_array();
  ASSERT_EQ(days.size(), 3u);
  // Person 3 before person 10; planned keeps the duty order, blocks go by start.
  EXPECT_EQ(text_of(days[0]),
            R"({"actual":null,"blocks":[)"
            R"({"breakMin":0,"breakStartMin":540,"fromMin":540,"label":"勤務2","storeId":1,"toMin":840},)"
            R"({"breakMin":0,"breakStartMin":900,"fromMin":900,"label":"勤務1","storeId":2,"toMin":1050}],)"
            R"("date":"2026-04-01","note":"","personId":3,"planned":[)"
            R"({"breakMin":0,"breakStartMin":900,"fromMin":900,"label":"勤務1","storeId":2,"toMin":1050},)"
            R"({"breakMin":0,"breakStartMin":540,"fromMin":540,"label":"勤務2","storeId":1,"toMin":840}],)"
            R"("recorded":false})");
  // A recorded day off without any duty.
  EXPECT_EQ(text_of(days[1]),
            R"({"actual":{"blocks":[],"date":"2026-04-02","note":"休み","personId":3},"blocks":[],)"
            R"("date":"2026-04-02","note":"休み","personId":3,"planned":[],"recorded":true})");
  // On the plan basis a recorded day still reports its planned duties as its blocks.
  EXPECT_EQ(text_of(at(days[2], "recorded")), "true");
  EXPECT_EQ(text_of(at(days[2], "note")), "\"早退\"");
  EXPECT_EQ(at(days[2], "blocks"), at(days[2], "planned"));

  auto actual = company_work_report(c, payload(R"({"basis":"actual"})"), 2026, 4);
  ASSERT_TRUE(actual) << actual.error();
  const json::Array& adays = at(*actual, "days").as_array();
  ASSERT_EQ(adays.size(), 3u);
  // On the actual basis, person 10's blocks become the one recorded hour at store 1, while planned
  // stays as it was.
  EXPECT_EQ(text_of(at(adays[2], "blocks")),
            R"([{"breakMin":0,"breakStartMin":600,"fromMin":600,"label":"勤務","storeId":1,"toMin":660}])");
  EXPECT_EQ(text_of(at(adays[2], "planned")), text_of(at(days[2], "planned")));

  // The labour-law part: one month row per person in the people list's order, all stores summed.
  const json::Value& legal = at(*plan, "legal");
  EXPECT_EQ(keys_of(legal), (std::vector<std::string>{"avgDetail", "findings", "flexSkipped", "month", "no36"}));
  const json::Array& month = at(legal, "month").as_array();
  ASSERT_EQ(month.size(), 3u);
  // The month rows follow the people list (10, 3, 4). Person 3 has 300 + 150 = 450 minutes, and
  // person 4, who has no duty, has 0 days.
  EXPECT_EQ(text_of(at(month[0], "staffId")), "10");
  EXPECT_EQ(text_of(at(month[1], "workMin")), "450");
  EXPECT_EQ(text_of(at(month[2], "days")), "0");
  EXPECT_EQ(keys_of(month[0]), (std::vector<std::string>{"days", "holidayWorkMin", "overCount", "overtimeMin", "staffId",
                                                         "totalMin", "workMin", "yearOvertimeMin"}));
}

TEST(CompanyWorkReport, WarningsThatTouchTheMonthAndTheBasisArgument) {
  Company c = small_company();
  // Duty 5 runs from 22:00 on 31 March to 1:00 on 1 April (1320 to 1500 minutes), so it overlaps
  // duty 6, which runs from 0:00 to 1:00 on 1 April.
  c.duties.push_back(duty(5, 3, 1, "2026-03-31", 1320, 1500));  // into the 1st of April
  c.duties.push_back(duty(6, 3, 2, "2026-04-01", 0, 60));
  c.duties.push_back(duty(7, 4, 1, "2026-02-10", 540, 600));  // both in February
  c.duties.push_back(duty(8, 4, 2, "2026-02-10", 580, 700));

  const std::string across = "佐藤さんの2026-03-31と2026-04-01の勤務時刻が重なっています。勤務の記録を確認してください。";
  // This one overlap is reported in both the March and the April report, because it touches both
  // months. The February overlap of person 4 is not among March's warnings, although the cost
  // report for March refuses because of it.
  for (std::uint32_t month : {3u, 4u}) {
    auto r = company_work_report(c, payload(R"({"basis":"plan"})"), 2026, month);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(at(*r, "warnings"), json::Value(json::Array{across})) << month;
    // The night duty of 31 March runs into April but is a March day.
    for (const json::Value& d : at(*r, "days").as_array()) {
      EXPECT_EQ(at(d, "date").as_string().substr(0, 8), month == 3 ? "2026-03-" : "2026-04-");
    }
  }
  auto may = company_work_report(c, payload(R"({"basis":"plan"})"), 2026, 5);
  ASSERT_TRUE(may);
  EXPECT_EQ(text_of(at(*may, "warnings")), "[]");

  // A basis in the wrong case, a number, a missing basis and a payload that is not an object are
  // all refused with the same kChooseBasis message.
  for (const char* bad : {R"({"basis":"Plan"})", R"({"basis":1})", R"({})", "[]"}) {
    auto r = company_work_report(c, payload(bad), 2026, 4);
    ASSERT_FALSE(r) << bad;
    EXPECT_EQ(r.error(), kChooseBasis);
  }
  // A document without actualDays still gives an actual-basis report, with an actualDays count of
  // 0.
  c.actualDays.reset();
  auto old = company_work_report(c, payload(R"({"basis":"actual"})"), 2026, 4);
  ASSERT_TRUE(old);
  EXPECT_EQ(text_of(at(*old, "actualDays")), "0");
}

TEST(CompanyCostReport, EachPersonCostsOnceAndFallsOnTheStoresByMinutes) {
  const Company c = small_company();
  auto r = company_cost_report(c, 2026, 4, payload(R"({"basis":"plan"})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(keys_of(*r),
            (std::vector<std::string>{"basis", "ratesUnset", "revision", "staff", "stores", "total", "wagesUnset"}));
  // Person 3: 450 minutes at 1000 an hour plus one day's commute of 301, shared 300 : 150 with
  // the leftover unit on the larger remainder. Person 10 has no wage; person 4 did not work. A
  // store lists its people in the order of the people list.
  EXPECT_EQ(text_of(at(*r, "total")), "7801");
  // Person 10 is listed here because his wage is unset; his minutes count toward store 2, but at a
  // cost of 0.
  EXPECT_EQ(text_of(at(*r, "wagesUnset")), "[10]");
  EXPECT_EQ(text_of(at(*r, "ratesUnset")), R"(["night"])");  // person 10's home store
  const json::Array& staff = at(*r, "staff").as_array();
  ASSERT_EQ(staff.size(), 3u);
  EXPECT_EQ(text_of(staff[1]),
            R"({"allowance":0,"base":7500,"commute":301,"days":1,"holidayExtra":0,"holidayMin":0,"monthly":0,)"
            R"("nightExtra":0,"nightMin":0,"overtimeExtra":0,"overtimeMin":0,"overtimeOverExtra":0,)"
            R"("overtimeOverMin":0,"staffId":3,"total":7801,"workMin":450})");
  EXPECT_EQ(text_of(at(staff[2], "days")), "0");
  // Person 3's 7801 is shared 300 : 150 between the stores. 7801 × 2/3 = 5200.67 becomes 5201 at
  // store 1, and 2600.33 becomes 2600 at store 2. Store 2's 270 minutes are person 10's 120 plus
  // person 3's 150.
  EXPECT_EQ(text_of(at(*r, "stores")),
            R"([{"minutes":300,"staff":[{"days":1,"minutes":300,"personId":3,"total":5201}],"storeId":1,"total":5201},)"
            R"({"minutes":270,"staff":[{"days":1,"minutes":120,"personId":10,"total":0},)"
            R"({"days":1,"minutes":150,"personId":3,"total":2600}],"storeId":2,"total":2600}])");

  // On the actual basis person 10's recorded hour moves to store 1.
  auto a = company_cost_report(c, 2026, 4, payload(R"({"basis":"actual"})"));
  ASSERT_TRUE(a) << a.error();
  const json::Array& stores = at(*a, "stores").as_array();
  // Store 1 now has 300 + 60 minutes and store 2 only person 3's 150.
  EXPECT_EQ(text_of(at(stores[0], "minutes")), "360");
  EXPECT_EQ(text_of(at(stores[1], "minutes")), "150");
}

TEST(CompanyCostReport, RefusedForOverlapsNearTheMonthMissingPinsAndNoBasis) {
  Company c = small_company();
  const std::string sentence = "二重計上を防ぐため、人件費は重複を直してから表示します。";
  c.duties.push_back(duty(7, 4, 1, "2026-02-10", 540, 600));  // two months before April: no matter
  c.duties.push_back(duty(8, 4, 2, "2026-02-10", 580, 700));
  EXPECT_TRUE(company_cost_report(c, 2026, 4, payload(R"({"basis":"plan"})")));
  // For March the guard looks back to February, so the overlap on the 10th refuses the report. The
  // error is the warning text, a space, and then the sentence.
  auto march = company_cost_report(c, 2026, 3, payload(R"({"basis":"plan"})"));
  ASSERT_FALSE(march);
  EXPECT_EQ(march.error(),
            "鈴木さんの2026-02-10と2026-02-10の勤務時刻が重なっています。勤務の記録を確認してください。 " + sentence);

  auto no_basis = company_cost_report(c, 2026, 4, payload(R"({"basis":"both"})"));
  ASSERT_FALSE(no_basis);
  EXPECT_EQ(no_basis.error(), kChooseBasis);

  // Store 2 is replaced by a store database locked with a PIN. Without pins the report names that
  // store; with a pins object keyed by the store id as text, the report goes through.
  auto locked = testing::seeded_store("UPDATE store SET name = '駅前店' WHERE id = 1");
  ASSERT_TRUE(db::write_cost_lock(locked, true, "2468"));
  c.stores[1] = testing::branch_of(locked, 2);
  auto refused = company_cost_report(c, 2026, 4, payload(R"({"basis":"plan"})"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "駅前店の暗証番号を確認してください");
  EXPECT_TRUE(company_cost_report(c, 2026, 4, payload(R"({"basis":"plan","pins":{"2":"2468"}})")));
}

TEST(CompanyCostReport, TheOverlapGuardLooksFromTheMonthBeforeToTheMonthAfter) {
  struct Case {
    const char* date;
    bool refused;
  };
  // January 2024: from 1 December 2023 to 29 February 2024.
  for (const Case& k : {Case{"2023-11-30", false}, Case{"2023-12-01", true}, Case{"2024-02-29", true},
                        Case{"2024-03-01", false}}) {
    Company c = small_company();
    // The two duties overlap by ten minutes (590 < 600) at different stores on the same day. Each
    // case starts from a fresh company.
    c.duties.push_back(duty(20, 4, 1, k.date, 540, 600));
    c.duties.push_back(duty(21, 4, 2, k.date, 590, 700));
    auto r = company_cost_report(c, 2024, 1, payload(R"({"basis":"plan"})"));
    EXPECT_EQ(!r, k.refused) << k.date;
  }
}

TEST(CompanyCostReport, AStoreWithoutWorkIsListedEmptyAndARecordedDayOffCountsNothing) {
  Company c = small_company();
  auto third = testing::seeded_store();
  c.stores.push_back(testing::branch_of(third, 3));
  // This recorded day off removes all 450 of person 3's planned minutes. Store 1 keeps only person
  // 10's recorded hour, and stores 2 and 3 are listed with no staff.
  c.actualDays->push_back({3, "2026-04-01", {}, ""});  // person 3's two duties of the 1st did not happen
  auto r = company_cost_report(c, 2026, 4, payload(R"({"basis":"actual"})"));
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(text_of(at(*r, "stores")),
            R"([{"minutes":60,"staff":[{"days":1,"minutes":60,"personId":10,"total":0}],"storeId":1,"total":0},)"
            R"({"minutes":0,"staff":[],"storeId":2,"total":0},{"minutes":0,"staff":[],"storeId":3,"total":0}])");
  // The total is 0 because the only minutes left belong to person 10, whose wage is unset.
  EXPECT_EQ(text_of(at(*r, "total")), "0");
  EXPECT_EQ(text_of(at(at(*r, "staff").as_array()[1], "days")), "0");
}

TEST(CompanyCostReport, HalfUnitsRoundAwayFromZeroAHugeWageSaturatesAndTheStoresStillAddUp) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t hourly;
    std::int64_t total, store1, store2;
  };
  // Person 3 works 450 minutes (300 at store 1, 150 at store 2) and has a commute of 301;
  // 7.5 hours at 1003 is 7522.5.
  for (const Case& k : {Case{1003, 7523 + 301, 5216, 2608},
                        Case{4'000'000'000'000'000'000, kMax, kMax / 3 * 2 + 1, kMax / 3}}) {
    Company c = small_company();
    c.people[1].staff.hourlyWage = k.hourly;
    auto r = company_cost_report(c, 2026, 4, payload(R"({"basis":"plan"})"));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(text_of(at(*r, "total")), std::to_string(k.total)) << k.hourly;
    const json::Array& stores = at(*r, "stores").as_array();
    EXPECT_EQ(text_of(at(stores[0], "total")), std::to_string(k.store1)) << k.hourly;
    EXPECT_EQ(text_of(at(stores[1], "total")), std::to_string(k.store2)) << k.hourly;
  }
}

}  // namespace
}  // namespace harvo::company

namespace harvo::company {
namespace {

TEST(CompanyReportOperations, BothReportsAreRowsThatSaveNothing) {
  Company c = small_company();
  const Company before = c;
  auto conn = testing::seeded_store();
  const json::Value p = payload(R"({"basis":"plan"})");
  for (std::string_view name : {"work_report", "cost_report"}) {
    // Each operation is looked up by name; it must offer a report and have no change step.
    const Operation* op = find_operation(name);
    ASSERT_TRUE(op) << name;
    ASSERT_TRUE(op->report) << name;
    EXPECT_FALSE(op->change) << name;
    // The context carries the store connection, the company, April 2026 and the plan payload.
    OpContext ctx{conn, c, 2026, 4, p};
    auto r = op->report(ctx);
    ASSERT_TRUE(r) << name << ": " << r.error();
    EXPECT_EQ(text_of(at(*r, "revision")), "12") << name;
  }
  // The company is compared with the copy taken before the loop, to show that neither report
  // altered it.
  EXPECT_EQ(c, before);
}

}  // namespace
}  // namespace harvo::company
