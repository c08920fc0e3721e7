/*
 * Tests drive the program's company_command entry through a fixture that builds the call's JSON
 * arguments, parses the reply into an ok value or an error text, and reads the company document
 * and its history straight from the store's connection to see what each call saved. Company mode
 * starts off in each test and is switched on by `enable()`. Calls that change the document must
 * carry its current revision, which `config()` reads afresh before each call. The tests cover the
 * order of the checks, store methods run against the store's copy inside the document, undo, the
 * month view, and the read-only reports.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "commands/store_commands_fixture.hpp"
#include "company/records.hpp"
#include "company/storage/document_store.hpp"
#include "json/parse.hpp"

namespace harvo::company {
namespace {

using harvo::testing::StartedProgram;

// The refusal for a year or month outside the range. The first test shows 2000-01 and 2100-12
// pass, while 1999-12, 2101-04 and months 0 and 13 are refused.
constexpr const char* kMonthText = "その年月は開けません。「前の月」「次の月」で移動してください。";

// The reply of a company_command call as a value, or the error text as a string value.
struct Answer {
  // `ok` is set only when the reply has an "ok" member, and `value` then holds that member as it
  // is. For config calls this is an object with "revision" and "value". Otherwise only `error` is
  // filled, from the reply's "err".
  bool ok = false;
  json::Value value;
  std::string error;
};

// Each test gets its own started program in `p`, so revisions and history start fresh every time.
class CompanyCommand : public ::testing::Test {
 protected:
  // After this the document exists at revision 1 with an empty history, as the first tests check.
  void enable() { ASSERT_EQ(p.call("company_enable"), R"({"ok":null})"); }

  // With no revision given, "revision" is sent as null, which is how the read-only ops are called.
  // Year and month default to April 2026.
  Answer run(std::string_view op, const std::string& payload = "{}", std::optional<std::int64_t> revision = {},
             int year = 2026, int month = 4) {
    // The payload is pasted in unquoted, so it must already be JSON text. For example, run("undo",
    // R"({"id":1})", 0) sends {"op":"undo","payload":{"id":1},"year":2026,"month":4,"revision":0}.
    std::string args = R"({"op":)" + StartedProgram::quoted(std::string(op)) + R"(,"payload":)" + payload +
                       R"(,"year":)" + std::to_string(year) + R"(,"month":)" + std::to_string(month) +
                       R"(,"revision":)" + (revision ? std::to_string(*revision) : "null") + "}";
    // The ok branch is tried first, and the error branch expects an "err" string in any other
    // reply.
    auto reply = json::parse(p.call("company_command", args));
    EXPECT_TRUE(reply);
    Answer a;
    if (const json::Value* ok = reply->find("ok")) {
      a.ok = true;
      a.value = *ok;
    } else {
      a.error = reply->find("err")->as_string();
    }
    return a;
  }

  // Runs a config method with the current revision; the reply's value.
  Answer config(std::string_view method, const std::string& args = "{}", std::int64_t store = 1) {
    // The revision is read from the stored document at the moment of each call. Successive config
    // calls therefore never fail as stale, and a refused call leaves the next one's revision
    // unchanged.
    return run("config",
               R"({"storeId":)" + std::to_string(store) + R"(,"method":")" + std::string(method) + R"(","args":)" +
                   args + "}",
               revision());
  }

  // The load must succeed and must find a document. The caller gets its own copy, which tests
  // change and save back with `save_company_state`.
  Company document() {
    auto loaded = load_company_state(p.conn());
    EXPECT_TRUE(loaded && *loaded);
    return **loaded;
  }
  // Each saving call raises the revision by one; reads and refusals leave it alone.
  std::int64_t revision() { return document().revision; }
  // Tests treat index 0 as the newest entry: after an undo, `at(0)` carries the undo's label.
  std::vector<CompanyHistoryRow> history() { return *list_company_history(p.conn()); }

  StartedProgram p;
};

// The cases before `enable()` pin down the order of the checks. An invalid month gets the month
// text, while a valid one reaches the company-mode refusal, so the month is checked before the
// mode.
TEST_F(CompanyCommand, MonthIsCheckedFirstThenCompanyModeThenTheRevision) {
  struct Case {
    int year, month;
    const char* op;
    bool month_ok;
  };
  for (auto [year, month, op, month_ok] : {Case{2101, 4, "snapshot", false}, Case{2026, 0, "snapshot", false},
                                           Case{1999, 12, "undo", false}, Case{2026, 13, "undo", false},
                                           Case{2000, 1, "snapshot", true}, Case{2100, 12, "undo", true}}) {
    // A snapshot with no revision is used so that only the month and the mode can cause the
    // refusal.
    auto a = run(op, "{}", std::nullopt, year, month);
    ASSERT_FALSE(a.ok);
    EXPECT_EQ(a.error, month_ok ? "複数店舗の管理を先に開始してください" : kMonthText) << year << "-" << month;
  }

  enable();
  // After enabling, a snapshot in the last allowed month passes without a revision and reports
  // revision 1.
  auto snap = run("snapshot", "{}", std::nullopt, 2100, 12);
  ASSERT_TRUE(snap.ok) << snap.error;
  EXPECT_EQ(*snap.value.find("revision"), json::Value(1));
  EXPECT_EQ(run("snapshot", "{}", std::nullopt, 1999, 12).error, kMonthText);

  // Without a revision every changing op, known or not, is sent back to reload first.
  for (const char* op : {"undo", "config", "Duty", "", "save_staff"})
    EXPECT_EQ(run(op, "{}", std::nullopt).error, "画面を読み直してから操作してください") << op;
  // Revision 0 against the stored 1 is refused as changed by another operation, before the undo's
  // id is looked at.
  EXPECT_EQ(run("undo", R"({"id":1})", 0).error, "別の操作で内容が変わりました。画面を読み直してください");
  // With the correct revision, an unknown op is refused, whether it is misspelled, empty, or the
  // name of a single-store command. The two checks after the loop show none of these calls saved
  // anything.
  for (const char* op : {"Duty", "duties", "", "save_staff", "snapshots"})
    EXPECT_EQ(run(op, "{}", 1).error, "その操作は使用できません") << op;
  EXPECT_EQ(revision(), 1);
  EXPECT_TRUE(history().empty());
}

// Company commands are taken only while the first profile's database is open.
TEST_F(CompanyCommand, OnlyProfileOnesDatabaseTakesCompanyCommands) {
  // The new profile gets id 2, and switching to it makes the next calls run against its database.
  ASSERT_EQ(p.call("create_store_profile", R"({"name":"駅前店"})"), R"({"ok":2})");
  ASSERT_EQ(p.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
  // Even the op "nothing" gets the reopen refusal here, so the profile check comes before the op
  // check.
  for (const char* op : {"snapshot", "undo", "nothing"})
    EXPECT_EQ(run(op, "{}", 1).error, "複数店舗の管理画面を開き直してください") << op;
  // The payload must be sent, null included.
  EXPECT_NE(p.call("company_command", R"({"op":"snapshot","year":2026,"month":4,"revision":null})").find("payload"),
            std::string::npos);
  // Back on profile 1 the reply is the company-mode refusal. This shows that a null payload passes
  // the argument check when it is present.
  ASSERT_EQ(p.call("switch_store_profile", R"({"id":1})"), R"({"ok":null})");
  EXPECT_EQ(run("snapshot", "null").error, "複数店舗の管理を先に開始してください");
}

TEST_F(CompanyCommand, AStoreMethodReadsWithoutSavingAndAWriteSavesOnceIntoTheStoresCopy) {
  enable();
  // A read through config reports the current revision 1 and adds no history entry.
  auto read = config("get_store");
  ASSERT_TRUE(read.ok) << read.error;
  EXPECT_EQ(*read.value.find("revision"), json::Value(1));
  EXPECT_TRUE(read.value.find("value")->find("openWeekdays"));
  EXPECT_TRUE(history().empty());

  // A write saves once: the revision goes to 2 and one history entry is added.
  auto added = config("add_role", R"({"name":"レジ"})");
  ASSERT_TRUE(added.ok) << added.error;
  EXPECT_EQ(*added.value.find("revision"), json::Value(2));
  ASSERT_EQ(history().size(), 1u);
  EXPECT_EQ(history()[0].label, "店舗の条件を変更");

  // The role lives in the store's copy inside the document: a new call sees it, and so does the view.
  auto roles = config("list_roles");
  ASSERT_TRUE(roles.ok);
  bool found = false;
  // Scans every role, since the new role's position in the list is not fixed.
  for (const auto& r : roles.value.find("value")->as_array()) found |= *r.find("name") == json::Value("レジ");
  EXPECT_TRUE(found);
  // The default-month view shows the same revision and the single history entry.
  auto view = run("snapshot");
  ASSERT_TRUE(view.ok) << view.error;
  EXPECT_EQ(*view.value.find("revision"), json::Value(2));
  EXPECT_EQ(view.value.find("history")->as_array().size(), 1u);

  // Renaming the store row renames the member store of the company.
  ASSERT_TRUE(config("save_store", R"({"store":{"name":"本店","openWeekdays":127,"costLocked":false,"setupStep":9,"hasPin":false}})").ok);
  EXPECT_EQ(document().stores.at(0).name, "本店");
  EXPECT_EQ(revision(), 3);
}

TEST_F(CompanyCommand, AStoreMethodThatFailsStoresNothing) {
  enable();
  struct Case {
    const char* method;
    const char* args;
    const char* error;
  };
  // The cases sit on the edges of the ranges. Compare them with the next test: a startMin of 1440
  // is refused but 1439 with endMin 2880 passes, an endMin of 2881 is refused, and a 100-minute
  // break fills a 100-minute shift and is refused. A count of 301 is refused while 300 passes for
  // a coverage group. A PIN of "123" is refused, and so is "  12  " though it is six characters
  // long, while four full-width digits pass.
  const Case cases[] = {
      {"save_staff", "{}", "この操作は複数店舗の画面から行ってください"},
      {"Get_store", "{}", "この操作は複数店舗の画面から行ってください"},
      {"save_store", "[]", "入力内容を確認してください（store）"},
      {"save_store", R"({"store":{"name":"　 ","openWeekdays":127,"costLocked":false,"setupStep":9,"hasPin":false}})",
       "店舗名を入力してください"},
      {"save_store", R"({"store":{"name":"本店","openWeekdays":127,"costLocked":false,"setupStep":9}})",
       "入力内容を確認してください（store）"},
      {"add_role", R"({"name":"　"})", "役割名を入力してください"},
      {"save_pattern", R"({"pattern":{"name":"夜","startMin":1440,"endMin":1500,"breakMin":0}})",
       "勤務パターンの名前・時刻・休憩を確認してください"},
      {"save_pattern", R"({"pattern":{"name":"夜","startMin":600,"endMin":2881,"breakMin":0}})",
       "勤務パターンの名前・時刻・休憩を確認してください"},
      {"save_pattern", R"({"pattern":{"name":"夜","startMin":600,"endMin":700,"breakMin":100}})",
       "勤務パターンの名前・時刻・休憩を確認してください"},
      {"save_needs", R"({"cells":[{"roleId":1,"patternId":1,"count":301}]})", "必要人数・役割・勤務パターンを確認してください"},
      {"save_needs", R"({"cells":[{"roleId":1,"patternId":1,"count":-1}],"dayKind":"normal"})",
       "必要人数・役割・勤務パターンを確認してください"},
      {"save_needs", R"({"cells":[{"roleId":1,"patternId":1,"count":2.0}],"dayKind":"normal"})",
       "入力内容を確認してください（cells）"},
      {"save_needs", R"({"cells":[],"date":"2026-04-01"})", "入力内容を確認してください（dayKind）"},
      {"save_need_override", R"({"cells":[{"roleId":1,"patternId":1,"count":301}]})",
       "必要人数・役割・勤務パターンを確認してください"},
      {"save_need_override", R"({"cells":[],"dayKind":"normal"})", "入力内容を確認してください（date）"},
      {"save_calendar_day", R"({"date":"2026-02-30","kind":"busy","note":""})", "日付と営業区分を確認してください"},
      {"save_calendar_day", R"({"date":"2026-02-10","kind":"holiday","note":""})", "日付と営業区分を確認してください"},
      {"save_coverage_group", R"({"group":{"name":"朝","roleIds":[],"normal":301,"busy":0,"quiet":0}})",
       "最低配置の名前と人数を確認してください"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","480.5"]]})", "時間・回数の設定は整数で入力してください"},
      {"save_legal_settings", R"({"pairs":[["rate_overtime","11"]]})", "割増率を確認してください"},
      {"save_legal_settings", R"({"pairs":[["week_start","7"]]})", "曜日を確認してください"},
      {"save_legal_settings", R"({"pairs":[["has_36","2"]]})", "働き方の選択肢を確認してください"},
      {"save_legal_settings", R"({"pairs":[["total_avg_months","0"]]})", "集計する月を確認してください"},
      {"save_legal_settings", R"({"pairs":[["no_such_key","1"]]})", "働き方の設定項目を確認してください"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min"," 480"]]})", "働き方の設定は数値で入力してください"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","-1"]]})", "働き方の設定値を確認してください"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","nan"]]})", "働き方の設定値を確認してください"},
      {"save_legal_settings", R"({"pairs":[["daily_limit_min","1",3]]})", "入力内容を確認してください（pairs）"},
      {"save_legal_settings", R"({"pairs":[["night_from_min","1320"],["night_to_min","1320"]]})",
       "夜の勤務とみなす時間を確認してください"},
      {"set_cost_lock", R"({"on":true,"pin":"123"})", "暗証番号は4〜200文字で入力してください"},
      {"set_cost_lock", R"({"on":true})", "暗証番号は4〜200文字で入力してください"},
      {"set_cost_lock", R"({"on":true,"pin":"  12  "})", "暗証番号は4〜200文字で入力してください"},
      {"save_scheduling_rules", R"({"rules":{"pairs":[{"staffA":999,"staffB":998,"sameDay":true}]}})",
       "この組み合わせは、元からこの店舗に登録されている職員を選んでください"},
      {"save_scheduling_rules", R"({"rules":null})", "入力内容を確認してください（rules）"},
  };
  // The whole document is serialised before the calls so that the check after the loop compares it
  // text for text.
  const std::string before = write_company_json(document());
  for (const Case& c : cases) {
    // Each call reads the revision anew. Because no failure saves, all of them run at revision 1.
    auto a = config(c.method, c.args);
    EXPECT_FALSE(a.ok) << c.method << " " << c.args;
    EXPECT_EQ(a.error, c.error) << c.method << " " << c.args;
  }
  EXPECT_EQ(config("get_store", "[]").ok, true);  // args that are no object only lack keys
  // Store 9 is not a member of the company, so the method is refused before it runs.
  EXPECT_EQ(run("config", R"({"storeId":9,"method":"get_store","args":{}})", 1).error, "店舗を選んでください");
  // A storeId given as a string is refused by type, with the key named in the text.
  EXPECT_EQ(run("config", R"({"storeId":"1","method":"get_store"})", 1).error, "入力内容を確認してください（storeId）");
  EXPECT_EQ(write_company_json(document()), before);
  EXPECT_TRUE(history().empty());
}

// Each of the seven calls passes and saves once.
TEST_F(CompanyCommand, StoreMethodsThatPass) {
  enable();
  struct Case {
    const char* method;
    const char* args;
  };
  for (auto [method, args] : {
           // A null value for night_to_min is accepted inside pairs. The rate_night given here is
           // read back as rateNight at the end of the test.
           Case{"save_legal_settings", R"({"pairs":[["rate_night","1.25"],["night_to_min",null],["has_36","1"]]})"},
           Case{"set_cost_lock", R"({"on":true,"pin":"１２３４"})"},
           Case{"set_cost_lock", R"({"on":false})"},
           Case{"save_pattern", R"({"pattern":{"name":"夜","startMin":1439,"endMin":2880,"breakMin":60}})"},
           Case{"save_coverage_group", R"({"group":{"name":"朝","roleIds":[999],"normal":300,"busy":0,"quiet":0}})"},
           Case{"save_needs", R"({"cells":[],"dayKind":"busy"})"},
           Case{"save_scheduling_rules", R"({"rules":{}})"},
       }) {
    auto a = config(method, args);
    EXPECT_TRUE(a.ok) << method << ": " << a.error;
  }
  // One save per case: 1 + 7 gives revision 8 and seven history entries.
  EXPECT_EQ(revision(), 8);
  EXPECT_EQ(history().size(), 7u);
  auto legal = config("get_legal_settings");
  ASSERT_TRUE(legal.ok);
  EXPECT_EQ(*legal.value.find("value")->find("rateNight"), json::Value(1.25));
}

TEST_F(CompanyCommand, StoreMethodsSeeTheCompanysDutiesPeopleAndWishes) {
  // The staff member is saved before enabling, so the company document starts with that person and
  // a membership in store 1.
  ASSERT_EQ(p.call("save_staff", R"({"input":{"name":"花子","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})")
                .find("err"),
            std::string::npos);
  enable();
  Company c = document();
  ASSERT_FALSE(c.people.empty());
  const std::int64_t person = c.people[0].staff.id;
  auto patterns = config("list_patterns");
  const std::int64_t pattern = *patterns.value.find("value")->as_array().at(0).find("id")->if_int64();
  // The duty is added to the document directly, taking its id from nextId, and saved at the
  // current revision under a label of its own. No company command is involved.
  Duty d;
  d.id = c.nextId++;
  d.personId = person;
  d.storeId = 1;
  d.date = "2025-04-01";  // a month long gone still counts
  d.patternId = pattern;
  d.fromMin = 540;
  d.toMin = 1020;
  d.breakStartMin = 540;
  c.duties.push_back(d);
  // Only the April wish should show in an April listing; the May one should not.
  c.wishes.push_back(DayWish{.staffId = person, .date = "2026-04-03", .kind = "must_rest"});
  c.wishes.push_back(DayWish{.staffId = person, .date = "2026-05-01", .kind = "must_rest"});
  ASSERT_TRUE(save_company_state(p.conn(), c, c.revision, "試験"));

  // The pattern counts as used once, by the duty from 2025, so deleting it is refused.
  EXPECT_EQ(*config("pattern_in_use", R"({"id":)" + std::to_string(pattern) + "}").value.find("value"), json::Value(1));
  EXPECT_EQ(config("delete_pattern", R"({"id":)" + std::to_string(pattern) + "}").error,
            "勤務に使っているパターンは削除できません。名前や時間を編集してください");
  // Of the two wishes, only the one dated in the asked month is listed.
  auto wishes = config("list_wishes", R"({"year":2026,"month":4})");
  ASSERT_EQ(wishes.value.find("value")->as_array().size(), 1u);
  auto staff = config("list_staff");
  ASSERT_TRUE(staff.ok);
  EXPECT_EQ(*staff.value.find("value")->as_array().at(0).find("id"), json::Value(person));
  // The person's membership keeps role 1 from the store's staff record, and list_staff reports
  // that same role. This is why deleting role 1 is refused.
  const auto& roles = c.people[0].memberships.at(0).roleIds;
  ASSERT_EQ(roles, std::vector<std::int64_t>{1});
  EXPECT_EQ(*staff.value.find("value")->as_array().at(0).find("roleIds"), json::Value(json::Array{json::Value(1)}));
  EXPECT_EQ(config("delete_role", R"({"id":1})").error, "職員に設定している役割は削除できません");
}

TEST_F(CompanyCommand, StoreMethodsRenameRetireAndDeleteARoleAnsweringNull) {
  enable();
  auto added = config("add_role", R"({"name":"レジ"})");
  ASSERT_TRUE(added.ok) << added.error;
  // The add call's value is the new role's id, kept as text to match against list_roles.
  const std::string id = std::to_string(*added.value.find("value")->if_int64());
  // Reads list_roles afresh each time and gives nullopt once the role is gone.
  auto role = [&]() -> std::optional<json::Value> {
    const Answer roles = config("list_roles");
    for (const auto& r : roles.value.find("value")->as_array())
      if (std::to_string(*r.find("id")->if_int64()) == id) return r;
    return std::nullopt;
  };
  // A role that is not there is no refusal on this path.
  for (const std::string& args : {R"({"id":)" + id + R"(,"name":"会計"})", std::string(R"({"id":999,"name":"会計"})")}) {
    auto a = config("rename_role", args);
    ASSERT_TRUE(a.ok) << args << ": " << a.error;
    EXPECT_TRUE(a.value.find("value")->is_null()) << args;
  }
  EXPECT_EQ(role()->find("name")->as_string(), "会計");

  auto retired = config("set_role_active", R"({"id":)" + id + R"(,"active":false})");
  ASSERT_TRUE(retired.ok) << retired.error;
  EXPECT_TRUE(retired.value.find("value")->is_null());
  // Retiring keeps the role in the list but marks it inactive.
  EXPECT_FALSE(role()->find("active")->as_bool());

  auto deleted = config("delete_role", R"({"id":)" + id + "}");
  ASSERT_TRUE(deleted.ok) << deleted.error;
  EXPECT_TRUE(deleted.value.find("value")->is_null());
  // Deleting removes the role from the list entirely.
  EXPECT_FALSE(role());
}

TEST_F(CompanyCommand, UndoPutsAKeptVersionBackAndCanItselfBeUndone) {
  enable();
  ASSERT_TRUE(config("add_role", R"({"name":"レジ"})").ok);
  auto names = [&] {
    std::vector<std::string> out;
    auto roles = config("list_roles");
    for (const auto& r : roles.value.find("value")->as_array()) out.push_back(r.find("name")->as_string());
    return out;
  };
  auto with_role = names();
  // The newest entry is the one made by add_role; undoing it brings back the document as it was
  // before the role was added.
  const std::int64_t newest = history().at(0).id;

  // Undo is itself a save: the revision goes from 2 to 3 and a new entry is added rather than the
  // old one removed.
  auto undone = run("undo", R"({"id":)" + std::to_string(newest) + "}", revision());
  ASSERT_TRUE(undone.ok) << undone.error;
  EXPECT_EQ(*undone.value.find("revision"), json::Value(3));
  EXPECT_EQ(history().at(0).label, "操作を取り消す");
  EXPECT_EQ(names().size() + 1, with_role.size());

  // Undoing the undo entry puts the role back, at revision 4.
  auto redone = run("undo", R"({"id":)" + std::to_string(history().at(0).id) + "}", revision());
  ASSERT_TRUE(redone.ok) << redone.error;
  EXPECT_EQ(names(), with_role);

  // An unknown id and an id given as a string are both refused without saving, so the revision
  // stays at 4.
  EXPECT_EQ(run("undo", R"({"id":999})", revision()).error, "その控えが見つかりません");
  EXPECT_EQ(run("undo", R"({"id":"1"})", revision()).error, "入力内容を確認してください（id）");
  EXPECT_EQ(revision(), 4);
}

TEST_F(CompanyCommand, UndoNeverHandsOutAnIdAgain) {
  enable();
  Company c = document();
  const std::int64_t low = c.nextId;
  c.nextId = low + 17;
  ASSERT_TRUE(save_company_state(p.conn(), c, c.revision, "試験"));
  // History entries keep the document as it was before their save. This one holds nextId at `low`,
  // while the current document holds `low + 17`.
  const std::int64_t kept = history().at(0).id;  // the version with the lower counter
  ASSERT_TRUE(run("undo", R"({"id":)" + std::to_string(kept) + "}", revision()).ok);
  // Restoring the older version keeps the higher counter, so ids already handed out up to `low +
  // 17` are not handed out again.
  EXPECT_EQ(document().nextId, low + 17);
}

}  // namespace
}  // namespace harvo::company

namespace harvo::company {
namespace {

TEST_F(CompanyCommand, TheViewShowsTheMonthOfEveryStore) {
  ASSERT_EQ(p.call("save_staff", R"({"input":{"name":"花子","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})")
                .find("err"),
            std::string::npos);
  // The closed day and the staff member are created in the single store before enabling, and so
  // are carried into the document.
  ASSERT_EQ(p.call("save_calendar_day", R"({"date":"2026-04-29","kind":"closed","note":"祝日"})"), R"({"ok":null})");
  enable();
  Company c = document();
  const std::int64_t person = c.people.at(0).staff.id;
  Duty d;
  d.id = c.nextId++;
  d.personId = person;
  d.storeId = 1;
  // The duty falls in April and the wish in May, so each month's view should show only one of
  // them.
  d.date = "2026-04-30";
  d.fromMin = 540;
  d.toMin = 1020;
  d.breakStartMin = 540;
  c.duties.push_back(d);
  c.wishes.push_back(DayWish{.staffId = person, .date = "2026-05-01", .kind = "must_rest"});
  ASSERT_TRUE(save_company_state(p.conn(), c, c.revision, "試験"));

  // Snapshots need no revision. Duties, wishes and the calendar are filtered by the asked month,
  // while people are not.
  auto april = run("snapshot", "{}", std::nullopt, 2026, 4);
  auto may = run("snapshot", "{}", std::nullopt, 2026, 5);
  ASSERT_TRUE(april.ok && may.ok) << april.error << may.error;
  EXPECT_EQ(april.value.find("duties")->as_array().size(), 1u);
  EXPECT_EQ(may.value.find("duties")->as_array().size(), 0u);
  EXPECT_EQ(april.value.find("wishes")->as_array().size(), 0u);
  EXPECT_EQ(may.value.find("wishes")->as_array().size(), 1u);
  EXPECT_EQ(may.value.find("people")->as_array().size(), 1u);

  const auto& store = april.value.find("stores")->as_array().at(0);
  EXPECT_EQ(*store.find("id"), json::Value(1));
  // Each store in the view carries its own calendar for that month only.
  EXPECT_EQ(json::to_text(*store.find("calendar")), R"([{"date":"2026-04-29","kind":"closed","note":"祝日"}])");
  EXPECT_TRUE(may.value.find("stores")->as_array().at(0).find("calendar")->as_array().empty());
  EXPECT_FALSE(store.find("roles")->as_array().empty());
  EXPECT_FALSE(store.find("patterns")->as_array().empty());
  // The history label comes from the direct save made above.
  EXPECT_EQ(april.value.find("history")->as_array().at(0).find("label")->as_string(), "試験");
}

}  // namespace
}  // namespace harvo::company

namespace harvo::company {
namespace {

// The stored rules keep the store's own staff ids; the store method road speaks in person ids both
// ways, and the view shows the stored form.
TEST_F(CompanyCommand, StaffPairsTravelInPersonIdsAndAreStoredInStaffIds) {
  // A template for save_staff, filled in with snprintf for each name. The results show staff ids
  // 1, 2 and 3.
  const char* staff = R"({"input":{"name":"%s","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})";
  char args[512];
  std::snprintf(args, sizeof args, staff, "花子");
  ASSERT_EQ(p.call("save_staff", args), R"({"ok":1})");
  std::snprintf(args, sizeof args, staff, "次郎");
  ASSERT_EQ(p.call("save_staff", args), R"({"ok":2})");
  std::snprintf(args, sizeof args, staff, "三郎");
  ASSERT_EQ(p.call("save_staff", args), R"({"ok":3})");
  // Without the first row the people's ids no longer match the store's staff ids.
  ASSERT_TRUE(p.conn().exec("DELETE FROM staff_role WHERE staff_id=1; DELETE FROM staff WHERE id=1"));
  // The rule is saved in the single store with its own staff ids 2 and 3, before the company
  // exists.
  ASSERT_EQ(p.call("save_scheduling_rules", R"({"rules":{"pairs":[{"staffA":2,"staffB":3,"sameDay":true}]}})"),
            R"({"ok":null})");
  enable();
  Company c = document();
  // Looks through the source links for store 1 to find the person made from a staff id, giving -1
  // when there is none.
  auto person_of = [&](std::int64_t staff_id) {
    for (const SourceLink& l : c.sources)
      if (l.storeId == 1 && l.staffId == staff_id) return l.personId;
    return std::int64_t{-1};
  };
  const std::int64_t a = person_of(2), b = person_of(3);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // The person id must differ from the staff id, or the test could not tell which form a reply
  // uses.
  ASSERT_NE(a, 2);

  const std::string person_pair = R"([{"sameDay":true,"staffA":)" + std::to_string(a) + R"(,"staffB":)" +
                                  std::to_string(b) + "}]";
  // Through config the pair comes back in person ids, while the view below shows the staff ids as
  // stored.
  auto rules = config("get_scheduling_rules");
  ASSERT_TRUE(rules.ok) << rules.error;
  EXPECT_EQ(json::to_text(*rules.value.find("value")->find("pairs")), person_pair);
  auto view = run("snapshot");
  EXPECT_EQ(json::to_text(*view.value.find("stores")->as_array().at(0).find("rules")->find("pairs")),
            R"([{"sameDay":true,"staffA":2,"staffB":3}])");

  // Saving what was read gives the same stored rules.
  ASSERT_TRUE(config("save_scheduling_rules", R"({"rules":{"pairs":)" + person_pair + "}}").ok);
  view = run("snapshot");
  EXPECT_EQ(json::to_text(*view.value.find("stores")->as_array().at(0).find("rules")->find("pairs")),
            R"([{"sameDay":true,"staffA":2,"staffB":3}])");

  // The plan input of the member store is the company's: its staff are the people.
  auto plan = config("build_plan_input", R"({"year":2026,"month":4})");
  ASSERT_TRUE(plan.ok) << plan.error;
  // April 2026 has 30 days, and the month range applies inside the args too.
  EXPECT_EQ(plan.value.find("value")->find("days")->as_array().size(), 30u);
  EXPECT_EQ(config("build_plan_input", R"({"year":2026,"month":13})").error, kMonthText);

  // The view's month results: one summary per person, one staffing list per store and day.
  EXPECT_EQ(view.value.find("summaries")->as_array().size(), 2u);
  ASSERT_EQ(view.value.find("coverage")->as_array().size(), 1u);
  EXPECT_EQ(view.value.find("coverage")->as_array()[0].find("days")->as_array().size(), 30u);
}

}  // namespace
}  // namespace harvo::company

namespace harvo::company {
namespace {

// The reports only read: they need no revision, even a stale one passes, and nothing is saved.
TEST_F(CompanyCommand, ReportsNeedNoRevisionAndSaveNothing) {
  // Before enabling, a report gets the company-mode refusal.
  EXPECT_EQ(run("work_report", "{}").error, "複数店舗の管理を先に開始してください");
  enable();
  for (const char* op : {"work_report", "cost_report"}) {
    // Both a missing revision and the stale revision 0 pass, since reports only read.
    for (std::optional<std::int64_t> rev : {std::optional<std::int64_t>{}, std::optional<std::int64_t>{0}}) {
      auto a = run(op, R"({"basis":"plan"})", rev);
      EXPECT_TRUE(a.ok) << op << ": " << a.error;
    }
    // The month range still applies to reports.
    EXPECT_EQ(run(op, "{}", std::nullopt, 2026, 13).error, kMonthText);
  }
  // Nothing was saved by any report, so the revision stays at 1 and the history stays empty.
  EXPECT_EQ(revision(), 1);
  EXPECT_TRUE(history().empty());
}

}  // namespace
}  // namespace harvo::company
