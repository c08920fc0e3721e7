/*
 * Checks the JSON text of reply records: fields come out in declared order with defaults filled
 * in, so an empty result still carries every key and list.
 */
#include <gtest/gtest.h>

#include "json/record_write.hpp"
#include "model/replies.hpp"

namespace harvo::model {
namespace {

TEST(Replies, EmptyMonthKeepsEveryKeyAndList) {
  WorkReport report;
  report.cost.basis = "実績";  // echoed as the request sent it
  // A cost row with only staffId set writes every amount as 0.
  report.cost.staff.push_back(CostRow{.staffId = 5});
  EXPECT_EQ(json::to_json_text(report),
            R"({"records":[],"cost":{"basis":"実績","staff":[{"staffId":5,"days":0,"workMin":0,"nightMin":0,)"
            R"("overtimeMin":0,"overtimeOverMin":0,"holidayMin":0,"base":0,"nightExtra":0,"overtimeExtra":0,)"
            R"("overtimeOverExtra":0,"holidayExtra":0,"monthly":0,"commute":0,"allowance":0,"total":0}],"total":0,)"
            R"("ratesUnset":[],"actualDays":0}})");
  EXPECT_EQ(json::to_json_text(MakeShiftResult{}), R"({"before":[],"after":[],"filled":0,"total":0,"elapsedMs":0})");
}

TEST(Replies, RowsAndCandidatesInDeclaredOrder) {
  // Positional fields follow the key order, from staffId through isActual.
  WorkDayRow row{7, "2025-04-30", 29, true, 1320, 1800, 60, 420, 300, true};
  EXPECT_EQ(json::to_json_text(row),
            R"({"staffId":7,"date":"2025-04-30","day":29,"worked":true,"startMin":1320,"endMin":1800,)"
            R"("breakMin":60,"workMin":420,"nightMin":300,"isActual":true})");
  // Unset fields take their defaults: null for nowPatternId and wish, 0 for runIfPlaced and 6 for
  // maxConsecutive.
  ReplacementCandidate none{.staffId = 3, .available = true, .canRole = true, .timeOk = false, .now = "none"};
  EXPECT_EQ(json::to_json_text(std::vector{none}),
            R"([{"staffId":3,"available":true,"canRole":true,"timeOk":false,"now":"none","nowPatternId":null,)"
            R"("wish":null,"runIfPlaced":0,"maxConsecutive":6}])");
  EXPECT_EQ(json::to_json_text(CarryPreview{2024, 12, 40, 38}),
            R"({"fromYear":2024,"fromMonth":12,"lastCount":40,"draftCount":38})");
  EXPECT_EQ(json::to_json_text(RoleUsage{1, 2, 3, 4}), R"({"staff":1,"needs":2,"dayNeeds":3,"coverage":4})");
}

}  // namespace
}  // namespace harvo::model
