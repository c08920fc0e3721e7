/*
 * Checks the JSON text plan_input_to_json writes for a fixture month cut to two days and one staff
 * member.
 */
#include <gtest/gtest.h>

#include "model/plan_input.hpp"
#include "output/month_fixture.hpp"

namespace harvo::model {
namespace {

// Keys in declared order, per-day lists as arrays, an unset time wish as null.
TEST(PlanInputJson, WritesKeysInOrder) {
  PlanInput p = output::testing::month(2026, 2, 0x3E);
  // Two days keep the expected day array short; each staff day list below holds one value per day.
  p.days.resize(2);
  output::testing::add_staff(p, 7, "山田");
  p.staff[0].availableDays = {true, false};
  p.staff[0].fixedDays = {false, false};
  p.staff[0].preferRestDays = {false, true};
  p.staff[0].timeWishes = {std::nullopt, std::array<std::int64_t, 2>{540, 1020}};
  p.needs = {{1, 2, 3, 4}};
  std::string text = plan_input_to_json(p);
  // The text opens with the rules, exactly as scheduling_rules_serialize writes them, and then an
  // empty allWishes before year.
  EXPECT_EQ(text.substr(0, text.find("\"year\"")), "{\"rules\":" + scheduling_rules_serialize(p.rules) + ",\"allWishes\":[],");
  EXPECT_NE(text.find("\"year\":2026,\"month\":2,\"days\":[{\"index\":0,\"date\":\"2026-02-01\",\"weekday\":0,\"open\":false,"
                      "\"kind\":\"normal\",\"note\":\"\"},{\"index\":1,\"date\":\"2026-02-02\",\"weekday\":1,\"open\":true,"
                      "\"kind\":\"normal\",\"note\":\"\"}],\"roles\":[],\"patterns\":[],\"staff\":[{\"staff\":{\"id\":7,"),
            std::string::npos)
      << text;
  // needs are written as objects, and empty coverage and adjacentAssignments lists close the
  // document.
  EXPECT_NE(text.find("\"availableDays\":[true,false],\"fixedDays\":[false,false],\"preferRestDays\":[false,true],"
                      "\"timeWishes\":[null,[540,1020]]}],\"needs\":[{\"day\":1,\"roleId\":2,\"patternId\":3,\"count\":4}],"
                      "\"coverage\":[],\"adjacentAssignments\":[]}"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace harvo::model
