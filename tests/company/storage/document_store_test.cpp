/*
 * Drives the company document store on a real store file. save_company_state takes a document only
 * when the caller's expected revision equals the stored one, writes the new revision into the
 * caller's object, and keeps replaced texts in company_history. load_company_state reads the
 * document back, and validate_company decides what a save or load may accept. stored_body reads
 * the saved text so tests can compare or rewrite it.
 */
#include "company/storage/document_store.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "company/storage/company_fixture.hpp"
#include "db/store_file.hpp"

namespace harvo::company {
namespace {

using testing::small_company;
using testing::StoreFile;

// Reads the saved text of row 1, so a test can tell whether a refused save changed it.
std::string stored_body(StoreFile& f) {
  auto v = f.conn.query_value<std::string>("SELECT body FROM company_state WHERE id=1");
  return v ? *v : "";
}

TEST(CompanyDocumentStore, SavesRaiseTheRevisionAndKeepTheTwentyNewestReplacedVersions) {
  StoreFile f;
  // Before any save the mode is off, and a load succeeds with no document rather than with an
  // error.
  EXPECT_EQ(company_mode_enabled(f.conn), false);
  auto none = load_company_state(f.conn);
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);

  Company c = small_company();
  // No document yet: only revision 0 may be replaced.
  EXPECT_EQ(save_company_state(f.conn, c, 3, "x"), std::unexpected(std::string(kCompanyRevisionConflict)));
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM company_state"), 0);
  ASSERT_TRUE(save_company_state(f.conn, c, 0, kCompanyStartLabel));
  // The save writes the new revision into c itself, which is why c.revision can serve as the
  // expected value in the loop below.
  EXPECT_EQ(c.revision, 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM company_history"), 0);
  EXPECT_EQ(company_mode_enabled(f.conn), true);

  auto loaded = load_company_state(f.conn);
  ASSERT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error());
  EXPECT_EQ(**loaded, c);

  std::string first_body = stored_body(f);
  c.defaultTravelMinutes = 45;
  // Expected 1 matches the stored 1, so the first text moves to history under this save's label
  // and the stored revision becomes 2.
  ASSERT_TRUE(save_company_state(f.conn, c, 1, "移動時間を変更"));
  EXPECT_EQ(c.revision, 2);
  EXPECT_EQ(f.count("SELECT revision FROM company_state"), 2);
  auto history = list_company_history(f.conn);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 1u);
  EXPECT_EQ((*history)[0].label, "移動時間を変更");
  EXPECT_EQ((*history)[0].madeAt.size(), 19u);
  EXPECT_EQ(f.conn.query_value<std::string>("SELECT body FROM company_history"), first_body);
  // The stored text carries the same revision as the column.
  EXPECT_NE(stored_body(f).find("\"revision\":2"), std::string::npos);

  // A stale page changes nothing.
  Company stale = c;
  stale.defaultTravelMinutes = 10;
  // Expected 1 while 2 is stored; the two counts below show nothing was written.
  EXPECT_EQ(save_company_state(f.conn, stale, 1, "x"), std::unexpected(std::string(kCompanyRevisionConflict)));
  EXPECT_EQ(f.count("SELECT revision FROM company_state"), 2);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM company_history"), 1);

  // Twenty-five saves take the revision from 2 to 27 and would make 26 replaced texts. Only the
  // newest 20 stay, labelled 変更5 to 変更24, listed newest first by falling id.
  for (int i = 0; i < 25; ++i) {
    ASSERT_TRUE(save_company_state(f.conn, c, c.revision, "変更" + std::to_string(i)));
  }
  EXPECT_EQ(c.revision, 27);
  history = list_company_history(f.conn);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 20u);
  EXPECT_EQ(history->front().label, "変更24");
  EXPECT_EQ(history->back().label, "変更5");
  for (std::size_t i = 1; i < history->size(); ++i) EXPECT_GT((*history)[i - 1].id, (*history)[i].id);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM company_history"), 20);
}

TEST(CompanyDocumentStore, AFailedSaveStoresNothing) {
  StoreFile f;
  Company c = small_company();
  ASSERT_TRUE(save_company_state(f.conn, c, 0, kCompanyStartLabel));
  std::string body = stored_body(f);

  // Refused before the database is touched.
  Company bad = c;
  // A break as long as the whole duty makes validation refuse the document.
  bad.duties[0].breakMin = bad.duties[0].toMin - bad.duties[0].fromMin;
  EXPECT_EQ(save_company_state(f.conn, bad, 1, "x"), std::unexpected(std::string(kCompanyInconsistent)));

  // Refused by the database after the history row went in: both roll back together.
  ASSERT_TRUE(f.conn.exec(
      "CREATE TRIGGER refuse BEFORE UPDATE ON company_state BEGIN SELECT RAISE(ABORT,'database or disk is full'); END"));
  // The trigger aborts every update of company_state with SQLite's disk-full text, so this
  // otherwise valid save fails at its last write.
  Company next = c;
  next.defaultTravelMinutes = 60;
  auto r = save_company_state(f.conn, next, 1, "x");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().find("空き容量"), std::string::npos) << r.error();
  // A failed save leaves the caller's revision at 1, so a retry can pass the same expected value.
  EXPECT_EQ(next.revision, 1);
  EXPECT_FALSE(f.conn.in_transaction());
  EXPECT_EQ(stored_body(f), body);
  EXPECT_EQ(f.count("SELECT revision FROM company_state"), 1);
  EXPECT_EQ(f.count("SELECT COUNT(*) FROM company_history"), 0);
}

TEST(CompanyDocumentStore, LoadTrustsTheRevisionColumnAndRefusesUnusableTexts) {
  StoreFile f;
  Company c = small_company();
  ASSERT_TRUE(save_company_state(f.conn, c, 0, kCompanyStartLabel));
  std::string good = stored_body(f);
  // The body still says revision 1, yet the load reports 7, so the column overrides the text.
  ASSERT_TRUE(f.conn.execute("UPDATE company_state SET revision=7"));
  auto loaded = load_company_state(f.conn);
  ASSERT_TRUE(loaded && *loaded);
  EXPECT_EQ((*loaded)->revision, 7);

  auto replace = [&](std::string from, std::string to) {
    std::string body = good;
    std::size_t at = body.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return body.replace(at, from.size(), to);
  };
  struct Case {
    std::string body;
    std::string_view text;
  };
  // Any format but 2, including 0 and negatives, gets the too-new text. Extra text after the
  // document, or a bare object, is unreadable, and a null actualDays has its own text. A travel
  // time of 181 parses but fails validation on load.
  const Case cases[] = {
      {replace("\"format\":2", "\"format\":3"), kCompanyTooNew},
      {replace("\"format\":2", "\"format\":0"), kCompanyTooNew},
      {replace("\"format\":2", "\"format\":-1"), kCompanyTooNew},
      {good + " x", kCompanyUnreadable},
      {good + "{}", kCompanyUnreadable},
      {"{}", kCompanyUnreadable},
      {replace("\"actualDays\":[]", "\"actualDays\":null"), "勤務実績のデータを読み込めません。控えから戻してください"},
      {replace("\"defaultTravelMinutes\":30", "\"defaultTravelMinutes\":181"), kCompanyInconsistent},
  };
  for (const Case& k : cases) {
    ASSERT_TRUE(f.conn.execute("UPDATE company_state SET body=?1", k.body));
    EXPECT_EQ(load_company_state(f.conn), std::unexpected(std::string(k.text))) << k.body.substr(0, 80);
  }
  // Trailing whitespace after the document, unlike trailing text, still loads.
  ASSERT_TRUE(f.conn.execute("UPDATE company_state SET body=?1", good + " \n\t"));
  EXPECT_TRUE(load_company_state(f.conn));
}

TEST(CompanyDocumentStore, ValidationChecksEveryReference) {
  using Change = std::function<void(Company&)>;
  const std::string ok;
  const std::string bad(kCompanyInconsistent);
  auto duty_times = [](std::int64_t from, std::int64_t to, std::int64_t brk, std::int64_t start) {
    return [=](Company& c) {
      c.duties[0].fromMin = from;
      c.duties[0].toMin = to;
      c.duties[0].breakMin = brk;
      c.duties[0].breakStartMin = start;
    };
  };
  struct Case {
    const char* what;
    Change change;
    std::string want;
  };
  // Travel must lie in 0..180. A break must start no earlier than the duty and end no later: 975 +
  // 45 = 1020 passes, 980 + 45 = 1025 fails, and a break filling all 480 minutes fails. An end may
  // reach 2880 but not 2881, and a start of 1440 fails. With nextId 1, person 1 is no longer below
  // it; the duties are cleared so that duty 2 is not what trips the check.
  const Case cases[] = {
      {"as built", [](Company&) {}, ok},
      {"travel 180", [](Company& c) { c.defaultTravelMinutes = 180; }, ok},
      {"travel 181", [](Company& c) { c.defaultTravelMinutes = 181; }, bad},
      {"travel -1", [](Company& c) { c.defaultTravelMinutes = -1; }, bad},
      {"break as long as the duty", duty_times(540, 1020, 480, 540), bad},
      {"break ends at the end", duty_times(540, 1020, 45, 975), ok},
      {"break ends after the end", duty_times(540, 1020, 45, 980), bad},
      {"break starts before the start", duty_times(540, 1020, 0, 539), bad},
      {"ends at 2880", duty_times(540, 2880, 60, 780), ok},
      {"ends at 2881", duty_times(540, 2881, 60, 780), bad},
      {"starts at 1440", duty_times(1440, 1500, 0, 1440), bad},
      {"rest rule unknown", [](Company& c) { c.duties[0].restAfter = "later"; }, bad},
      {"duty date not real", [](Company& c) { c.duties[0].date = "2026-02-30"; }, bad},
      {"duty of no person", [](Company& c) { c.duties[0].personId = 9; }, bad},
      {"two duties, one id", [](Company& c) { c.duties.push_back(c.duties[0]); }, bad},
      {"person id equals nextId", [](Company& c) { c.nextId = 1; c.duties.clear(); }, bad},
      {"home store not a membership",
       [](Company& c) {
         // The copy under id 2 makes the home store a real store, so the only fault left is that
         // person 1's memberships name store 1 alone.
         c.stores.push_back(c.stores[0]);
         c.stores[1].id = 2;
         c.people[0].homeStoreId = 2;
       },
       bad},
      {"no stores", [](Company& c) { c.stores.clear(); c.people.clear(); c.duties.clear(); c.sources.clear(); }, bad},
      {"link to no person", [](Company& c) { c.sources[0].personId = 5; }, bad},
      {"wish of no person", [](Company& c) { c.wishes.push_back({7, "2026-04-02", "must_rest", {}, {}}); }, bad},
      {"wish with a bad date", [](Company& c) { c.wishes.push_back({1, "2026-4-2", "must_rest", {}, {}}); }, bad},
      // The actual days and the policy are checked first, with their own texts.
      {"policy limits", [](Company& c) { c.planningPolicy.maxConsecutive = 32; c.stores.clear(); },
       "休日・連勤の上限を確認してください"},
      {"two actual days of one person and date",
       [](Company& c) {
         c.actualDays->push_back({1, "2026-04-01", {}, ""});
         c.actualDays->push_back({1, "2026-04-01", {}, ""});
         // Without stores the company would be inconsistent anyway. Getting the duplicate text
         // instead shows the actual days are checked before the stores.
         c.stores.clear();
       },
       "同じ職員・日付の実績が重複しています"},
  };
  for (const Case& k : cases) {
    Company c = small_company();
    k.change(c);
    auto r = validate_company(c);
    EXPECT_EQ(r ? std::string() : r.error(), k.want) << k.what;
  }
}

}  // namespace
}  // namespace harvo::company
