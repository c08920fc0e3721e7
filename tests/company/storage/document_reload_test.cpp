#include <gtest/gtest.h>

#include <string>

#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/store_file.hpp"

namespace harvo::company {
namespace {

using testing::small_company;
using testing::StoreFile;

// Loading the same stored text again skips reading it; these are the ways a second load could
// go wrong if it handed back the wrong record.
TEST(CompanyDocumentReload, EachLoadGivesWhatItsOwnStoredTextSays) {
  StoreFile a, b;
  Company c = small_company();
  ASSERT_TRUE(save_company_state(a.conn, c, 0, kCompanyStartLabel));
  const std::string body = *a.conn.query_value<std::string>("SELECT body FROM company_state");
  ASSERT_TRUE(save_company_state(b.conn, c, 0, kCompanyStartLabel));
  ASSERT_TRUE(b.conn.execute("UPDATE company_state SET revision=9"));

  auto load = [](StoreFile& f) {
    auto loaded = load_company_state(f.conn);
    EXPECT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error());
    return loaded && *loaded ? **loaded : Company{};
  };
  Company first = load(a);
  EXPECT_EQ(first, c);
  // The same text in another file: its own revision column still wins.
  EXPECT_EQ(load(b).revision, 9);
  EXPECT_EQ(load(a).revision, 1);

  // What a caller does to its copy is not seen by the next load.
  first.people.clear();
  first.duties[0].fromMin = 0;
  EXPECT_EQ(load(a), c);

  // A text that differs in one character only, then the old text back, then an unreadable one.
  auto set_body = [&](const std::string& text) { ASSERT_TRUE(a.conn.execute("UPDATE company_state SET body=?1", text)); };
  std::string edited = body;
  const std::string from = "\"defaultTravelMinutes\":30";
  ASSERT_NE(edited.find(from), std::string::npos);
  edited.replace(edited.find(from), from.size(), "\"defaultTravelMinutes\":31");
  set_body(edited);
  EXPECT_EQ(load(a).defaultTravelMinutes, 31);
  set_body(body);
  EXPECT_EQ(load(a).defaultTravelMinutes, 30);
  set_body(body.substr(0, body.size() - 1));
  EXPECT_EQ(load_company_state(a.conn), std::unexpected(std::string(kCompanyUnreadable)));
  set_body(body);
  EXPECT_EQ(load(a), c);

  // A save is loaded as saved.
  Company next = load(a);
  next.defaultTravelMinutes = 50;
  ASSERT_TRUE(save_company_state(a.conn, next, 1, "移動時間を変更"));
  EXPECT_EQ(load(a), next);
}

// A save keeps the record it wrote for the next load; that load must give what reading the stored
// text gives, for every kind of value a document holds.
TEST(CompanyDocumentReload, ALoadAfterASaveGivesWhatTheStoredTextReadsAs) {
  StoreFile f;
  Company c = small_company();
  c.format = 2;
  c.stores[0].tables[0].rows[0][1] = json::Value("本店\n\"駅前\"\t\u3000");
  Table extra;
  extra.name = "extra";
  extra.columns = {"a", "b", "c", "d"};
  extra.rows = {{json::Value(2.0), json::Value(-0.5), json::Value(std::uint64_t{9223372036854775808u}), json::Value()},
                {json::Value(std::int64_t{-9223372036854775807 - 1}), json::Value(1e300), json::Value(""),
                 json::Value(-0.0)}};
  c.stores[0].tables.push_back(extra);
  c.people[0].staff.weeklyHours = model::WeekOfRanges(7, std::vector<model::TimeRange>{{540, 1020}});
  c.people[0].maxMonthMinutes = 9600;
  c.people[0].conditionsConfirmed = true;
  c.duties[0].patternId = 1;
  c.duties[0].lateTask = "closing";
  c.duties[0].restAfter = "after_end";
  c.duties[0].early = true;
  c.wishes.push_back({1, "2026-04-03", "must_rest", {}, {}});
  c.defaultTravelMinutes = 45;

  ASSERT_TRUE(save_company_state(f.conn, c, 0, kCompanyStartLabel));
  auto loaded = load_company_state(f.conn);
  ASSERT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error());
  auto read_back = read_company_json(*f.conn.query_value<std::string>("SELECT body FROM company_state"));
  ASSERT_TRUE(read_back) << read_back.error();
  read_back->revision = *f.conn.query_value<std::int64_t>("SELECT revision FROM company_state");
  EXPECT_EQ(**loaded, *read_back);
  EXPECT_EQ(write_company_json(**loaded), write_company_json(*read_back));
  EXPECT_EQ(**loaded, c);
}

}  // namespace
}  // namespace harvo::company
