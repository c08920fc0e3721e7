/*
 * Checks the json::Value forms of a person, an actual day, a duty and a role. In each, object keys
 * come in byte order rather than declared order, and fields that are none are kept as null instead
 * of being dropped.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "company/records.hpp"
#include "json/write.hpp"
#include "object_keys.hpp"

namespace harvo::company {
namespace {

TEST(CompanyRecordValues, ListKeysInByteOrderWithNullsKept) {
  Person p;
  p.staff.id = 7;
  p.staff.name = "佐藤";
  p.homeStoreId = 1;
  p.memberships = {{1, {2}}};
  const json::Value person = person_to_value(p);
  // In byte order, "conditionsConfirmed" comes before "homeStoreId", and "staff" comes last, after
  // "memberships".
  EXPECT_EQ(keys(person), (std::vector<std::string>{"conditionsConfirmed", "homeStoreId", "maxEarlyCount",
                                                    "maxMonthMinutes", "memberships", "staff"}));
  EXPECT_TRUE(person.find("maxEarlyCount")->is_null());
  const std::vector<std::string> staff = keys(*person.find("staff"));
  // Even a mostly default staff record carries all 20 keys, from "allowance" to "weeklyHours".
  ASSERT_EQ(staff.size(), 20u);
  EXPECT_EQ(staff.front(), "allowance");
  EXPECT_EQ(staff.back(), "weeklyHours");
  EXPECT_EQ(json::to_text(person.find("memberships")->as_array()[0]), R"({"roleIds":[2],"storeId":1})");

  const json::Value day = actual_day_to_value({5, "2026-04-01", {{1, "実績", 540, 1020, 60, 720}}, ""});
  EXPECT_EQ(keys(day), (std::vector<std::string>{"blocks", "date", "note", "personId"}));
  EXPECT_EQ(keys(day.find("blocks")->as_array()[0]),
            (std::vector<std::string>{"breakMin", "breakStartMin", "fromMin", "label", "storeId", "toMin"}));

  Duty d;
  const json::Value duty = serialize_duty(d);
  // A default duty gives all 14 keys, and both of its optional ones are null.
  EXPECT_EQ(keys(duty).size(), 14u);
  EXPECT_TRUE(duty.find("lateTask")->is_null());
  EXPECT_TRUE(duty.find("patternId")->is_null());
  // The role's fields are given in the order id, name, sortOrder, active, and the text lists them
  // in byte order instead.
  EXPECT_EQ(json::to_text(role_to_value({3, "レジ", 2, false})), R"({"active":false,"id":3,"name":"レジ","sortOrder":2})");
}

}  // namespace
}  // namespace harvo::company
