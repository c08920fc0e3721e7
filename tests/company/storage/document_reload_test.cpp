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

}  // namespace
}  // namespace harvo::company
