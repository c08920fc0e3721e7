#include "company/storage/backup_counts.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <chrono>

#include "commands/store_commands_fixture.hpp"
#include "company/storage/company_fixture.hpp"
#include "company/storage/document_store.hpp"
#include "db/open_store.hpp"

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

// A usable document with one name of tens of megabytes, larger than any document of ours: the
// check and the restore refuse it at once, with little memory, since no value so large is read.
TEST(CompanyBackupCheck, AHugeDocumentIsRefusedAtOnce) {
  testing::StartedProgram p;
  auto huge = company_file(p.dir() / "huge.hrvbk");
  ASSERT_TRUE(db::open_and_migrate(huge)->exec(
      "UPDATE company_state SET body = replace(body, '\"山田\"', '\"' || hex(zeroblob(36000000)) || '\"');"
      "PRAGMA wal_checkpoint(TRUNCATE)"));
  auto call = [&](const char* command) {
    return p.call(command, "{\"path\":" + testing::StartedProgram::quoted(huge.string()) + "}");
  };
  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(call("check_backup"), R"({"ok":{"kind":"not_ours","version":null,"staff":null,"shifts":null}})");
  EXPECT_EQ(call("restore_backup"), R"({"err":"not_ours"})");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
  rusage after{};
  ::getrusage(RUSAGE_SELF, &after);
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024);  // kilobytes
  EXPECT_EQ(p.call("company_status"), R"({"ok":{"enabled":false}})");
}

}  // namespace
}  // namespace harvo::company
