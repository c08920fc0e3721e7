// The two reports through the company_command command, on a company started from a real store
// file: the stored document is loaded, checked and reported on, and nothing is saved.

#include <gtest/gtest.h>

#include "commands/store_commands_fixture.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

using harvo::testing::StartedProgram;

// Builds the text a company_command call takes: the op name and the payload are spliced in
// unquoted, so the payload must already be JSON text, and every call here asks about April 2026
// with a null revision.
std::string command(std::string_view op, std::string_view payload) {
  return R"({"op":")" + std::string(op) + R"(","payload":)" + std::string(payload) +
         R"(,"year":2026,"month":4,"revision":null})";
}

// One person and one duty are saved into the store file before the commands run, so both reports
// must read them back from storage rather than from a document in memory.
TEST(CompanyReportCommand, ReportsAnswerFromTheStoredDocumentWithoutSaving) {
  StartedProgram p;
  ASSERT_EQ(p.call("company_enable"), R"({"ok":null})");
  auto loaded = load_company_state(p.conn());
  ASSERT_TRUE(loaded && *loaded);
  Company c = **loaded;
  ASSERT_FALSE(c.stores.empty());
  const std::int64_t store_id = c.stores[0].id;

  Person person;
  person.staff.id = c.nextId++;
  person.staff.name = "山田";
  person.staff.hourlyWage = 1200;
  person.homeStoreId = store_id;
  person.memberships.push_back({store_id, {}});
  c.people.push_back(person);
  Duty d;
  d.id = c.nextId++;
  d.personId = person.staff.id;
  d.storeId = store_id;
  d.date = "2026-04-06";
  d.label = "遅番";
  d.fromMin = 1020;
  d.toMin = 1440;  // 17:00 to midnight: two night hours
  d.breakMin = 60;
  // The break starts at 18:00, so the night hours are not shortened by it: 1440 - 1020 = 420
  // minutes less the 60-minute break gives the 360 work minutes checked below.
  d.breakStartMin = 1080;
  c.duties.push_back(d);
  ASSERT_TRUE(save_company_state(p.conn(), c, c.revision, "テスト"));
  // The revision after the save; the work report must answer with this same number.
  const std::string revision = std::to_string(c.revision);

  auto work = json::parse(p.call("company_command", command("work_report", R"({"basis":"plan"})")));
  ASSERT_TRUE(work);
  const json::Value* ok = work->find("ok");
  ASSERT_TRUE(ok) << json::to_json_text(*work);
  EXPECT_EQ(json::to_json_text(*ok->find("revision")), revision);
  ASSERT_EQ(ok->find("days")->as_array().size(), 1u);

  // No day is recorded for this duty, yet the actual basis still counts its 360 planned minutes,
  // as the expectations below show.
  auto cost = json::parse(p.call("company_command", command("cost_report", R"({"basis":"actual"})")));
  ASSERT_TRUE(cost);
  ok = cost->find("ok");
  ASSERT_TRUE(ok) << json::to_json_text(*cost);
  const json::Value* row = nullptr;
  for (const json::Value& r : ok->find("staff")->as_array()) {
    if (*r.find("staffId") == json::Value(person.staff.id)) row = &r;
  }
  ASSERT_TRUE(row);
  EXPECT_EQ(json::to_json_text(*row->find("workMin")), "360");
  EXPECT_EQ(json::to_json_text(*row->find("nightMin")), "120");
  // 6 hours at 1200, and the night premium of 0.25 on two of them.
  EXPECT_EQ(json::to_json_text(*row->find("total")), "7800");

  // A basis other than plan or actual is refused as an err object carrying the message, not as a
  // report.
  EXPECT_EQ(p.call("company_command", command("work_report", R"({"basis":"both"})")), R"({"err":"予定か実績を選んでください"})");
  // Reloading after the three calls shows an unchanged revision: the reports and the refusal saved
  // nothing.
  auto after = load_company_state(p.conn());
  ASSERT_TRUE(after && *after);
  EXPECT_EQ((*after)->revision, c.revision);
}

}  // namespace
}  // namespace harvo::company
