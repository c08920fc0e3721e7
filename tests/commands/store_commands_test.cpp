/*
 * Tests of the staff, role and store commands, each run against a freshly served store whose
 * replies are plain strings: "ok " followed by the value, or the refusal text alone. Each test
 * sends commands in a fixed order, and later steps rely on rows left by earlier ones. Row counts
 * taken before and after a call show that a refusal writes nothing. Company mode is switched on
 * only near the end of a test, to show which checks run before its guard and that reads still
 * answer. The last test uses a StartedProgram, because it needs a real data folder and a restart.
 */
#include <gtest/gtest.h>

#include "commands/served_store.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/profiles.hpp"
#include "db/store_fixture.hpp"
#include "files/read_only_mount.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;

// Refusal texts shared by several tests and compared against the whole reply.
const std::string kName = "名前を入れてください";
const std::string kEndBeforeStart = "終わりの時間が、始まりの時間より前になっています";
const std::string kCompany = "この操作は複数店舗の管理画面から行ってください";
const std::string kNoRow = "見つかりませんでした。一覧から選び直してください。";

using Served = testing::ServedStore;

// A staff argument: the given fields, and defaults for the required ones not given.
std::string staff(const std::string& fields) {
  // For example, fields `"name":"a"` becomes
  // {"input":{"name":"a","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[]}}.
  std::string out = R"({"input":{)" + fields;
  for (const char* kv : {R"("employment":"part")", R"("status":"active")", R"("availableWeekdays":127)",
                         R"("fixedWeekdays":0)", R"("roleIds":[])"}) {
    // The key keeps its quotes, e.g. "employment" with quotes. A default is skipped whenever that
    // quoted text appears anywhere in `fields`.
    std::string key = std::string(kv).substr(0, std::string(kv).find(':'));
    if (fields.find(key) == std::string::npos) out += std::string(",") + kv;
  }
  return out + "}}";
}

TEST(StaffCommands, SaveStaffChecksInOrderAndWritesNothingOnRefusal) {
  Served s;
  const std::string kWeek = "曜日の設定を7日分そろえてください";
  struct Case {
    std::string fields;
    std::string expected;  // "" when saved
  };
  // Together the cases show the check order: the first failing check names the reply. The second
  // case breaks the name, the hours and desiredDays, yet gets kName. Equal from and to (600, 600)
  // counts as ending before the start. Six weekly entries are refused, while none or seven are
  // saved. Days are checked in order: an overlap on day 1 wins over the off-step 610 on day 6, and
  // that 610 on day 0 wins over the overlap on day 6.
  const std::vector<Case> cases = {
      {R"("name":"　\t ")", kName},
      {R"("name":"","availableFrom":600,"availableTo":500,"desiredDays":-1)", kName},
      {R"("name":"a","availableFrom":600,"availableTo":600)", kEndBeforeStart},
      {R"("name":"a","availableFrom":600)", ""},
      {R"("name":"a","availableFrom":700,"availableTo":600,"weeklyHours":[null])", kEndBeforeStart},
      {R"("name":"a","weeklyHours":[null,null,null,null,null,null])", kWeek},
      {R"("name":"a","weeklyHours":[])", ""},
      {R"("name":"a","weeklyHours":[null,null,null,null,null,null,null])", ""},
      {R"("name":"a","weeklyHours":[null,[[540,600],[570,660]],null,null,null,null,[[600,610]]])",
       "時間帯が重なっています"},
      {R"("name":"a","weeklyHours":[[[600,610]],null,null,null,null,null,[[540,600],[570,660]]])",
       "時間は0:00〜24:00の15分刻みで、始まりより後に終わるようにしてください。日をまたぐ場合は翌曜日にも入力してください"},
      {R"("name":"a","weeklyHours":[[[540,600],[570,660]],null,null,null,null,null,null],"desiredDays":-1)",
       "時間帯が重なっています"},
      {R"("name":"a","desiredDays":-1,"hourlyWage":-1)", "希望の勤務日数に、0より小さい数は入れられません"},
      {R"("name":"a","desiredHours":-1)", "希望の勤務時間に、0より小さい数は入れられません"},
      {R"("name":"a","maxConsecutive":-1)", "続けて出られる日数に、0より小さい数は入れられません"},
      {R"("name":"a","hourlyWage":-1)", "時給に、0より小さい数は入れられません"},
      {R"("name":"a","monthlyWage":-1)", "月給に、0より小さい数は入れられません"},
      {R"("name":"a","commuteFee":-1)", "交通費に、0より小さい数は入れられません"},
      {R"("name":"a","allowance":-1)", "手当に、0より小さい数は入れられません"},
      {R"("name":"a","allowance":0,"desiredDays":0)", ""},
      {R"("name":"a","id":999)", kNoRow},
  };
  for (const Case& c : cases) {
    // The count taken before each call proves that a save adds exactly one row and that a refusal
    // adds none.
    std::int64_t before = s.count("SELECT COUNT(*) FROM staff");
    std::string got = s.call("save_staff", staff(c.fields));
    if (c.expected.empty()) {
      // A save answers "ok " followed by the member's id.
      EXPECT_TRUE(got.starts_with("ok ")) << c.fields << ": " << got;
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff"), before + 1);
    } else {
      EXPECT_EQ(got, c.expected) << c.fields;
      EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff"), before) << c.fields;
    }
  }
}

TEST(StaffCommands, SavedMembersKeepTheirNameAndLowWeekdayBits) {
  Served s;
  // The name keeps its outer ASCII and full-width spaces. Weekday bits are cut to the low seven,
  // so 255 and -1 are both stored as 127.
  EXPECT_EQ(s.call("save_staff", staff(R"("name":" 花子　","availableWeekdays":255,"fixedWeekdays":-1,"roleIds":[3,3,99])")),
            "ok 1");
  EXPECT_EQ(s.text("SELECT name || '|' || available_weekdays || '|' || fixed_weekdays FROM staff"), " 花子　|127|127");
  // Giving id 1 rewrites that row rather than adding one, and its role list is replaced by [2].
  EXPECT_EQ(s.call("save_staff", staff(R"("id":1,"name":"花子","status":"retired","roleIds":[2])")), "ok 1");
  EXPECT_EQ(s.call("list_staff", R"({"includeRetired":false})"), "ok []");
  std::string all = s.call("list_staff", R"({"includeRetired":true})");
  EXPECT_NE(all.find(R"("status":"retired")"), std::string::npos) << all;
  EXPECT_NE(all.find(R"("sortOrder":1,"roleIds":[2]})"), std::string::npos) << all;
  EXPECT_EQ(s.call("storage_info", "{}"), "ok \"v14 / staff 1\"");
  // Clearing the sample staff removes nothing here: the saved member is not counted as a sample.
  EXPECT_EQ(s.call("clear_sample_staff", "{}"), "ok 0");

  // Checks without the database come before the company-mode guard.
  s.company_mode_on();
  // An empty name is still refused under company mode, while a valid one meets the guard. The
  // final count of 1 shows that neither call wrote.
  EXPECT_EQ(s.call("save_staff", staff(R"("name":"")")), kName);
  EXPECT_EQ(s.call("save_staff", staff(R"("name":"b")")), kCompany);
  EXPECT_EQ(s.call("clear_sample_staff", "{}"), kCompany);
  EXPECT_EQ(s.count("SELECT COUNT(*) FROM staff"), 1);
}

TEST(RoleCommands, NamesActiveRolesAndUses) {
  Served s;
  // This text is twenty characters, so one more is refused. Full-width spaces around it are
  // trimmed before the length is checked, so it is added as id 5.
  const std::string twenty = "あいうえおかきくけこさしすせそたちつてと";
  struct Step {
    const char* command;
    std::string args;
    std::string expected;
  };
  // The steps run in order against the seeded roles 1 to 4, so each one depends on those before
  // it. The name clash at set_role_active is checked only against active roles, which lets
  // inactive role 3 lose its name "ホール" to role 6.
  const std::vector<Step> steps = {
      {"add_role", R"({"name":"　ホール　"})", "「ホール」は、もうあります"},
      {"add_role", R"({"name":" \u3000 "})", kName},
      {"add_role", R"({"name":")" + twenty + "と\"}", "仕事の名前は20文字までにしてください"},
      {"add_role", R"({"name":"　)" + twenty + "　\"}", "ok 5"},
      {"add_role", R"({"name":"　レジ　"})", "ok 6"},
      {"rename_role", R"({"id":6,"name":"レジ"})", "ok null"},  // its own name
      {"rename_role", R"({"id":6,"name":"キッチン"})", "「キッチン」は、もうあります"},
      {"rename_role", R"({"id":99,"name":"新"})", "その仕事は見つかりませんでした"},
      {"set_role_active", R"({"id":3,"active":false})", "ok null"},
      {"rename_role", R"({"id":6,"name":"ホール"})", "ok null"},  // only an inactive role had it
      {"set_role_active", R"({"id":3,"active":true})", "「ホール」は、もうあります。名前を変えてから戻してください"},
      {"set_role_active", R"({"id":99,"active":true})", kNoRow},
      {"set_role_active", R"({"id":99,"active":false})", "その仕事は見つかりませんでした"},
      {"role_usage", R"({"id":99})", R"(ok {"staff":0,"needs":0,"dayNeeds":0,"coverage":0})"},
      {"role_usage", R"({"id":1})", R"(ok {"staff":0,"needs":0,"dayNeeds":0,"coverage":1})"},
      {"delete_role", R"({"id":1})", "この仕事は最低これだけは出す人で使われているので、消せません。「これからは使わない」にしてください"},
      {"save_staff", staff(R"("name":"a","roleIds":[1])"), "ok 1"},
      {"save_staff", staff(R"("name":"b","roleIds":[1,2])"), "ok 2"},
      {"delete_role", R"({"id":1})",
       "この仕事はスタッフ2人・最低これだけは出す人で使われているので、消せません。「これからは使わない」にしてください"},
      {"save_scheduling_rules", R"({"rules":{"profiles":[{"id":"p","name":"土日","needs":[[540,600,1,[[5,0]]]]}]}})",
       "ok null"},
      {"delete_role", R"({"id":5})",
       "この仕事は必要な人数で使われているので、消せません。「これからは使わない」にしてください"},
      {"save_scheduling_rules", R"({"rules":{"dateNeeds":[{"date":"2025-05-03","needs":[[540,600,1,[[5,1]]]]}]}})",
       "ok null"},
      {"delete_role", R"({"id":5})",
       "この仕事はその日だけの人数で使われているので、消せません。「これからは使わない」にしてください"},
      {"delete_role", R"({"id":3})", "この仕事は必要な人数で使われているので、消せません。「これからは使わない」にしてください"},
      {"delete_role", R"({"id":99})", "その仕事は見つかりませんでした"},
      {"delete_role", R"({"id":6})", "ok null"},
  };
  for (const Step& st : steps) EXPECT_EQ(s.call(st.command, st.args), st.expected) << st.command << " " << st.args;
  std::string roles = s.call("list_roles", "{}");
  // Active roles come first by sortOrder, then inactive ones, so role 3 is listed last. Role 6 was
  // deleted.
  EXPECT_EQ(roles,
            R"(ok [{"id":1,"name":"店長","sortOrder":1,"active":true},{"id":2,"name":"責任者","sortOrder":2,"active":true},)"
            R"({"id":4,"name":"キッチン","sortOrder":4,"active":true},{"id":5,"name":")" +
                twenty + R"(","sortOrder":5,"active":true},{"id":3,"name":"ホール","sortOrder":3,"active":false}])");

  // At least one role stays active.
  ASSERT_TRUE(s.db.conn.exec(
      "DELETE FROM staff_role; DELETE FROM coverage_group_role; DELETE FROM need_default; DELETE FROM scheduling_rules"));
  // This leaves role 5 as the only active role; role 3 stayed inactive after its refused
  // reactivation.
  for (int id : {1, 2, 4}) s.call("set_role_active", R"({"id":)" + std::to_string(id) + R"(,"active":false})");
  EXPECT_EQ(s.call("set_role_active", R"({"id":5,"active":false})"), "仕事は、少なくともひとつは残してください");
  // Deactivating role 3, which is already inactive, is accepted because role 5 stays active.
  EXPECT_EQ(s.call("set_role_active", R"({"id":3,"active":false})"), "ok null");  // another stays active
  EXPECT_EQ(s.call("delete_role", R"({"id":5})"), "仕事は、少なくともひとつは残してください");
  // Role 1 is inactive, so deleting it leaves role 5 active and is allowed.
  EXPECT_EQ(s.call("delete_role", R"({"id":1})"), "ok null");

  s.company_mode_on();
  EXPECT_EQ(s.call("add_role", R"({"name":""})"), kName);
  // The same arguments fit every role write, and each one meets the company guard. Role usage is a
  // read, so it still answers.
  for (const char* cmd : {"add_role", "rename_role", "set_role_active", "delete_role"}) {
    EXPECT_EQ(s.call(cmd, R"({"id":5,"name":"x","active":true})"), kCompany) << cmd;
  }
  EXPECT_TRUE(s.call("role_usage", R"({"id":5})").starts_with("ok "));
}

TEST(StoreCommands, StoreRowAndTheProfileName) {
  Served s;
  ASSERT_TRUE(db::rename_current_profile(s.db.data_dir, "前の名前"));
  // costLocked, setupStep and hasPin are sent as true, 9 and true, yet get_store answers false, 0
  // and false. save_store takes none of them from its input, and it keeps openWeekdays 255 without
  // masking.
  const std::string store = R"({"store":{"name":"","openWeekdays":255,"openFrom":600,"openTo":1320,"costLocked":true,"setupStep":9,"hasPin":true}})";
  EXPECT_EQ(s.call("save_store", R"({"store":["x",127,1320,600,false,0,false]})"), kEndBeforeStart);
  // Equal open and close times are refused just as for staff hours.
  EXPECT_EQ(s.call("save_store", R"({"store":["x",127,600,600,false,0,false]})"), kEndBeforeStart);
  EXPECT_EQ(s.call("save_store", store), "ok null");
  EXPECT_EQ(s.call("get_store", "{}"),
            R"(ok {"name":"","openWeekdays":255,"openFrom":600,"openTo":1320,"costLocked":false,"setupStep":0,"hasPin":false})");
  auto profiles = db::read_store_profiles(s.db.data_dir);
  ASSERT_TRUE(profiles);
  // The store list's name follows the store row, even when that name is empty.
  EXPECT_EQ(profiles->stores.front().name, "");
  EXPECT_EQ(s.call("set_setup_step", R"({"step":4})"), "ok null");
  EXPECT_EQ(s.count("SELECT setup_step FROM store"), 4);
  s.company_mode_on();
  EXPECT_EQ(s.call("save_store", store), kCompany);
  EXPECT_EQ(s.call("set_setup_step", R"({"step":9})"), kCompany);
  EXPECT_TRUE(s.call("get_store", "{}").starts_with("ok "));
}

// The store's row is saved while the store list cannot take its name: the user is told that the
// name was saved and the list is not yet, and the next start brings the list in line.
TEST(StoreCommands, ANameSavedWhileTheStoreListCannotBeWrittenIsToldSaved) {
  // A started program on a real folder is used here, because the test mounts the store list and
  // then restarts.
  testing::StartedProgram p;
  ASSERT_TRUE(db::rename_current_profile(p.dir(), "前の名前"));
  const fs::path registry = p.dir() / "stores.sqlite";
  {
    testing::ReadOnlyMount read_only(registry);
    // Without the right to mount, the store list stays writable and the case cannot be made.
    if (!read_only.read_only()) GTEST_SKIP() << "no right to mount a file read-only";
    EXPECT_EQ(p.call("save_store",
                     R"({"store":{"name":"新しい名前","openWeekdays":127,"openFrom":600,"openTo":1320,)"
                     R"("costLocked":false,"setupStep":0,"hasPin":false}})"),
              R"({"err":"店の情報は保存しました。ただ、店舗の一覧に出る名前は、まだ前のままです。)"
              R"(次にソフトを開いたときに、もう一度変えます。"})");
    // The store row holds the new values even though the reply is a refusal.
    EXPECT_EQ(*p.conn().query_value<std::string>("SELECT name FROM store"), "新しい名前");
    EXPECT_EQ(*p.conn().query_value<std::int64_t>("SELECT open_from FROM store"), 600);
  }
  auto before = db::read_store_profiles(p.dir());
  ASSERT_TRUE(before) << before.error().message;
  // Once the mount is gone, the list still shows the old name until the next start.
  EXPECT_EQ(before->stores.front().name, "前の名前");
  p.restart();
  auto after = db::read_store_profiles(p.dir());
  ASSERT_TRUE(after) << after.error().message;
  EXPECT_EQ(after->stores.front().name, "新しい名前");
}

}  // namespace
}  // namespace harvo::commands
