/*
 * Fills one entry each into stores, issues, summaries, coverage and history of a CompanyView, then
 * compares the value it becomes with fixed key lists and exact texts. Every other list stays
 * empty, yet its key still has to appear.
 */
#include <gtest/gtest.h>

#include "company/records/view.hpp"
#include "json/write.hpp"
#include "object_keys.hpp"

namespace harvo::company {
namespace {

// The page reads the view as plain objects; every key is written, absent values as null, and the
// text lists keys in ascending byte order at every depth.
TEST(CompanyViewRecords, ReplyValueHasEveryKeySortedAtEveryDepth) {
  CompanyView view;
  view.revision = 7;
  // Only id and name are set here. The entry still carries eight keys, and a nested store object
  // with seven keys of its own.
  view.stores.push_back(StoreDetail{.id = 2, .name = "駅前店"});
  // dutyId and personId are not set, so they must come out as null in the issue's text.
  view.issues.push_back(CompanyIssue{.kind = "shortage", .message = "人が足りません", .date = "2026-04-01", .storeId = 2});
  // earlyCount and helpCount are not set, and they are written as 0.
  view.summaries.push_back(PersonSummary{.personId = 5, .minutes = 480, .days = 1});
  view.coverage.push_back(StoreDays{.storeId = 2});
  view.history.push_back(HistoryEntry{3, "操作を取り消す", "2026-04-01 09:00:00"});

  json::Value v = company_view_to_value(view);
  // There are thirteen top-level keys. duties, people, wishes, travel and the others are present
  // even though nothing was added to them.
  EXPECT_EQ(keys(v), (std::vector<std::string>{"coverage", "defaultTravelMinutes", "duties", "earlyPatterns",
                                               "history", "issues", "people", "planningPolicy", "revision", "stores",
                                               "summaries", "travel", "wishes"}));
  EXPECT_EQ(json::to_text(*v.find("issues")),
            R"([{"date":"2026-04-01","dutyId":null,"kind":"shortage","message":"人が足りません","personId":null,"storeId":2}])");
  EXPECT_EQ(json::to_text(*v.find("summaries")),
            R"([{"days":1,"earlyCount":0,"helpCount":0,"minutes":480,"personId":5}])");
  EXPECT_EQ(json::to_text(*v.find("history")), R"([{"id":3,"label":"操作を取り消す","madeAt":"2026-04-01 09:00:00"}])");
  EXPECT_EQ(keys(v.find("stores")->as_array()[0]),
            (std::vector<std::string>{"calendar", "id", "name", "needs", "patterns", "roles", "rules", "store"}));
  EXPECT_EQ(keys(*v.find("stores")->as_array()[0].find("store")),
            (std::vector<std::string>{"costLocked", "hasPin", "name", "openFrom", "openTo", "openWeekdays", "setupStep"}));
  EXPECT_EQ(json::to_text(*v.find("coverage")), R"([{"days":[],"storeId":2}])");
}

}  // namespace
}  // namespace harvo::company
