#include "company/storage/backup_counts.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/open_store.hpp"
#include "json/write.hpp"

namespace harvo::company {
namespace {

// A store file holding a company document of two people and three duties, or the given body.
std::filesystem::path company_file(const std::filesystem::path& path, std::optional<std::string> body = {}) {
  auto conn = db::open_and_migrate(path);
  EXPECT_TRUE(conn);
  Company c = testing::small_company();
  Person second = c.people[0];
  second.staff.id = 3;
  c.people.push_back(second);
  c.duties.push_back(c.duties[0]);
  c.duties.back().id = 4;
  c.duties.push_back(c.duties[0]);
  c.duties.back().id = 5;
  c.nextId = 6;
  EXPECT_TRUE(save_company_state(*conn, c, 0, kCompanyStartLabel));
  if (body) {
    EXPECT_TRUE(conn->execute("UPDATE company_state SET body=?1", *body));
  }
  EXPECT_TRUE(conn->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  return path;
}

TEST(CompanyBackupCheck, CountsPeopleAndDutiesOfAUsableDocumentOnly) {
  testing::StartedProgram p;
  auto good = company_file(p.dir() / "good.hrvbk");
  auto broken = company_file(p.dir() / "broken.hrvbk", R"({"format":2})");
  // Reads as a document, but a store copy lost a table: no plan can be built from it.
  std::string body = *db::open_and_migrate(good)->query_value<std::string>("SELECT body FROM company_state");
  std::size_t at = body.find("{\"name\":\"scheduling_rules\"");
  ASSERT_NE(at, std::string::npos);
  body.replace(at, std::string_view("{\"name\":\"scheduling_rules\"").size(), "{\"name\":\"gone\"");
  auto no_plans = company_file(p.dir() / "no_plans.hrvbk", body);
  auto call = [&](const char* command, const std::filesystem::path& file) {
    return p.call(command, "{\"path\":" + testing::StartedProgram::quoted(file.string()) + "}");
  };
  EXPECT_EQ(call("check_backup", good), R"({"ok":{"kind":"ok","version":14,"staff":2,"shifts":3}})");
  EXPECT_EQ(call("check_backup", broken), R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
  EXPECT_EQ(call("check_backup", no_plans), R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
  EXPECT_EQ(call("restore_backup", broken), R"({"err":"not_ours"})");
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":false}})");
}

// What the commands write, the restore takes: a store name larger than any limit on one value
// would let through, which company mode carries into its document. The copy is checked and
// restored as it was made.
TEST(CompanyBackupCheck, AHugeDocumentTheCommandsWroteIsTaken) {
  constexpr std::int64_t kNameBytes = std::int64_t{65} << 20;
  testing::StartedProgram p;
  std::string store = R"({"store":{"name":)";
  json::append_string(store, std::string(kNameBytes, 'n'));
  store += R"(,"openWeekdays":127,"openFrom":600,"openTo":1320,"costLocked":false,"setupStep":9,"hasPin":false}})";
  ASSERT_EQ(p.call("save_store", store), R"({"ok":null})");
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
  testing::TempFolder user;
  const std::string path = "{\"path\":" + testing::StartedProgram::quoted((user / "made.hrvbk").string()) + "}";
  ASSERT_EQ(p.call("make_backup", path), R"({"ok":null})");
  ASSERT_TRUE(p.conn().exec("UPDATE store SET name = 'いまの店'"));

  EXPECT_EQ(p.call("check_backup", path), R"({"ok":{"kind":"ok","version":14,"staff":0,"shifts":0}})");
  EXPECT_EQ(p.call("restore_backup", path), R"({"ok":null})");
  EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT length(name) FROM store"), kNameBytes);
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":true}})");
}

}  // namespace
}  // namespace harvo::company
