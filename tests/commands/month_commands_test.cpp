/*
 * Exercises the month's cell, wish and copy commands through the Dispatcher, on a store file that
 * holds one added person. Each command is checked for what it refuses and in which order: the
 * checks on a cell's or wish's own fields come before the company-mode refusal, and the month
 * range holds for the lists even in company mode. Stored rows are read back through the list
 * commands as exact JSON text, so field order and null fields are part of what is tested. A copy
 * is restored once and leaves behind a copy of what it replaced.
 */
#include <gtest/gtest.h>

#include "commands/dispatcher.hpp"
#include "commands/guards.hpp"
#include "db/store_file.hpp"
#include "error_text.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

constexpr const char* kEndBeforeStart = "終わりの時間が、始まりの時間より前になっています";
constexpr const char* kPickPattern = "勤務のしかたを選んでください";
constexpr const char* kNoSuchKind = "その入れ方はできません。もう一度選び直してください";
constexpr const char* kNeedTimes = "出られる時間を入れてください";

// A store file served through the command table, as the page reaches it.
struct Served {
  testing::StoreFile file;
  startup::Db db;
  Services services;
  Dispatcher dispatcher;
  std::int64_t staff = 0;

  // The connection is moved out of file into db, so after construction only db.conn reaches the
  // store; services keeps a pointer to db, so the Served must stay in place while calls are made.
  Served() {
    staff = file.add_staff("A");
    db.data_dir = file.folder.path();
    db.conn = std::move(file.conn);
    services.db = &db;
  }

  Reply call(std::string_view name, const std::string& args) {
    auto v = json::parse(args);
    EXPECT_TRUE(v) << args;
    return dispatcher.invoke(name, *v, services);
  }

  // A row with id 1 in company_state is what the commands below treat as company mode.
  void company_mode_on() {
    ASSERT_TRUE(db.conn.execute("INSERT INTO company_state (id, revision, body) VALUES (1, 1, '{}')"));
  }

  std::int64_t count(const std::string& sql) { return *db.conn.query_value<std::int64_t>(sql); }
};

// Every cell is for staffId 1 on 2026-04-01, so each stored case replaces the one before: four
// cases below are stored, yet the table ends with a single row.
std::string cell(const std::string& fields) {
  return R"({"assignment":{"staffId":1,"date":"2026-04-01",)" + fields + "}}";
}

TEST(MonthCommands, CellKindsAreCheckedBeforeCompanyMode) {
  struct Case {
    std::string fields;
    const char* refusal;  // null: stored
  };
  // A rest cell is stored whatever times or pattern come with it; a custom cell needs both ends
  // with the end after the start, and an end past 1440, as in 1320 to 1500, is taken; a pattern
  // cell needs a non-null patternId. Kinds match exactly, so Rest is refused, and so is must_rest,
  // which is a wish kind.
  const std::vector<Case> cases = {
      {R"("kind":"rest")", nullptr},
      {R"("kind":"rest","fromMin":1,"toMin":0,"patternId":null)", nullptr},
      {R"("kind":"custom","fromMin":600,"toMin":600)", kEndBeforeStart},
      {R"("kind":"custom","fromMin":600,"toMin":599)", kEndBeforeStart},
      {R"("kind":"custom","fromMin":600)", kEndBeforeStart},
      {R"("kind":"custom","toMin":600)", kEndBeforeStart},
      {R"("kind":"custom","fromMin":1320,"toMin":1500,"breakMin":15)", nullptr},
      {R"("kind":"pattern")", kPickPattern},
      {R"("kind":"pattern","patternId":null,"fromMin":1,"toMin":2)", kPickPattern},
      {R"("kind":"pattern","patternId":2)", nullptr},
      {R"("kind":"Rest")", kNoSuchKind},
      {R"("kind":"must_rest")", kNoSuchKind},
      {R"("kind":"")", kNoSuchKind},
  };
  // In company mode each field refusal still answers in its own words, and only the cells that
  // pass the checks meet kCompanyModeRefused, so nothing is stored.
  for (bool company : {false, true}) {
    Served s;
    if (company) s.company_mode_on();
    for (const Case& c : cases) {
      Reply r = s.call("set_assignment", cell(c.fields));
      if (c.refusal) {
        EXPECT_EQ(r, std::unexpected(std::string(c.refusal))) << c.fields;
      } else if (company) {
        EXPECT_EQ(r, std::unexpected(std::string(kCompanyModeRefused))) << c.fields;
      } else {
        EXPECT_EQ(r, std::string("null")) << c.fields;
      }
    }
    EXPECT_EQ(s.count("SELECT COUNT(*) FROM shift_assignment"), company ? 0 : 1);
  }
}

TEST(MonthCommands, CellsAreListedAsWrittenAndCleared) {
  Served s;
  // The first write sets overMustRest; the array form below leaves it false, as the listing shows.
  Reply first = s.call("set_assignment", cell(R"("kind":"pattern","patternId":1,"overMustRest":true)"));
  ASSERT_EQ(first, "null") << (first ? *first : first.error());
  // Array form with six elements: break null, over-must-rest false. Same cell: replaces.
  Reply second = s.call("set_assignment", R"({"assignment":[1,"2026-04-01","custom",3,540,1500]})");
  ASSERT_EQ(second, "null") << (second ? *second : second.error());
  // A May row, written to show that listing April leaves it out.
  ASSERT_EQ(s.call("set_assignment", R"({"assignment":{"staffId":1,"date":"2026-05-01","kind":"rest"}})"), "null");
  EXPECT_EQ(s.call("list_assignments", R"({"year":2026,"month":4})"),
            R"([{"staffId":1,"date":"2026-04-01","kind":"custom","patternId":3,"fromMin":540,"toMin":1500,)"
            R"("breakMin":null,"overMustRest":false}])");
  EXPECT_EQ(s.call("clear_assignment", R"({"staffId":1,"date":"2026-04-01"})"), "null");
  // Clearing a cell that is already empty also answers null.
  EXPECT_EQ(s.call("clear_assignment", R"({"staffId":1,"date":"2026-04-01"})"), "null");
  EXPECT_EQ(s.call("list_assignments", R"({"year":2026,"month":4})"), "[]");
  // A person that does not exist: the database refuses, the user reads a sentence.
  Reply missing = s.call("set_assignment", R"({"assignment":{"staffId":77,"date":"2026-04-02","kind":"rest"}})");
  ASSERT_FALSE(missing);
  // The refusal must not carry the database's constraint text.
  EXPECT_EQ(missing.error().find("FOREIGN"), std::string::npos) << missing.error();
}

TEST(MonthCommands, ListsRefuseMonthsOutsideTheRangeEvenInCompanyMode) {
  Served s;
  s.company_mode_on();
  const std::string refused(kMonthRefused);
  for (const char* name : {"list_assignments", "list_wishes", "list_shift_backups"}) {
    // Month 0 and month 13, a negative year, and the months just outside 2000-01 to 2100-12 are
    // refused; both edges of that range answer an empty list.
    for (const char* args : {R"({"year":1999,"month":12})", R"({"year":2101,"month":1})", R"({"year":2026,"month":0})",
                             R"({"year":2026,"month":13})", R"({"year":-2000,"month":1})"}) {
      EXPECT_EQ(s.call(name, args), std::unexpected(refused)) << name << " " << args;
    }
    EXPECT_EQ(s.call(name, R"({"year":2000,"month":1})"), "[]") << name;
    EXPECT_EQ(s.call(name, R"({"year":2100,"month":12})"), "[]") << name;
  }
}

TEST(MonthCommands, WishesAreCheckedStoredAndCleared) {
  Served s;
  auto wish = [](const std::string& fields) {
    return R"({"wish":{"staffId":1,"date":"2026-04-03",)" + fields + "}}";
  };
  // A time wish needs both ends: if one is missing the answer is kNeedTimes, and only with both
  // present does the order check give kEndBeforeStart.
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"time","fromMin":600)")), std::unexpected(std::string(kNeedTimes)));
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"time","toMin":600)")), std::unexpected(std::string(kNeedTimes)));
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"time","fromMin":600,"toMin":600)")),
            std::unexpected(std::string(kEndBeforeStart)));
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"time","fromMin":600,"toMin":900)")), "null");
  // A must_rest wish keeps its times unchecked, even reversed ones, and replaces the time wish on
  // the same day, as the listing shows.
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"must_rest","fromMin":5,"toMin":1)")), "null");
  EXPECT_EQ(s.call("list_wishes", R"({"year":2026,"month":4})"),
            R"([{"staffId":1,"date":"2026-04-03","kind":"must_rest","fromMin":5,"toMin":1}])");
  EXPECT_EQ(s.call("clear_wish", R"({"staffId":1,"date":"2026-04-03"})"), "null");
  EXPECT_EQ(s.call("clear_wish", R"({"staffId":1,"date":"2026-04-03"})"), "null");
  EXPECT_EQ(s.call("list_wishes", R"({"year":2026,"month":4})"), "[]");

  s.company_mode_on();
  // In company mode the field check still comes first; only a wish that passes it, and each clear,
  // is refused for company mode.
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"time","fromMin":600)")), std::unexpected(std::string(kNeedTimes)));
  EXPECT_EQ(s.call("set_wish", wish(R"("kind":"prefer_rest")")), std::unexpected(std::string(kCompanyModeRefused)));
  EXPECT_EQ(s.call("clear_wish", R"({"staffId":1,"date":"2026-04-03"})"),
            std::unexpected(std::string(kCompanyModeRefused)));
  EXPECT_EQ(s.call("clear_assignment", R"({"staffId":1,"date":"2026-04-03"})"),
            std::unexpected(std::string(kCompanyModeRefused)));
  EXPECT_EQ(s.call("restore_shift_backup", R"({"backupId":1})"), std::unexpected(std::string(kCompanyModeRefused)));
}

TEST(MonthCommands, ACopyIsRestoredOnceAndListedNewestFirst) {
  Served s;
  ASSERT_EQ(s.call("set_assignment", cell(R"("kind":"rest")")), "null");
  // The inserted copy is expected to take id 1, the id that the list and restore calls below use.
  ASSERT_TRUE(s.db.conn.exec(
      "INSERT INTO shift_backup (year, month, note) VALUES (2026, 4, 'シフトを作る');"
      "INSERT INTO shift_backup_row (backup_id, staff_id, date, kind, pattern_id) VALUES (1, 1, '2026-04-09', "
      "'pattern', 2);"));
  Reply list = s.call("list_shift_backups", R"({"year":2026,"month":4})");
  ASSERT_TRUE(list);
  auto parsed = json::parse(*list);
  ASSERT_TRUE(parsed && parsed->as_array().size() == 1);
  const json::Value& copy = parsed->as_array()[0];
  // The first 30 characters pin the field order: id, year, month.
  EXPECT_EQ(json::to_text(copy).substr(0, 30), R"({"id":1,"year":2026,"month":4,)");
  EXPECT_EQ(copy.find("note")->as_string(), "シフトを作る");
  EXPECT_EQ(*copy.find("rows")->if_int64(), 1);

  // Restoring replaces April's rest row on the 1st with the copy's pattern row on the 9th.
  EXPECT_EQ(s.call("restore_shift_backup", R"({"backupId":1})"), "null");
  EXPECT_EQ(s.call("list_assignments", R"({"year":2026,"month":4})"),
            R"([{"staffId":1,"date":"2026-04-09","kind":"pattern","patternId":2,"fromMin":null,"toMin":null,)"
            R"("breakMin":null,"overMustRest":false}])");
  Reply again = s.call("restore_shift_backup", R"({"backupId":1})");
  // The copy is gone after one restore, so a second attempt answers the no-rows error in the
  // user's words.
  EXPECT_EQ(again, std::unexpected(user_error_text(Error::no_rows())));
  // The rows the restore replaced are the one copy left.
  parsed = json::parse(*s.call("list_shift_backups", R"({"year":2026,"month":4})"));
  ASSERT_TRUE(parsed && parsed->as_array().size() == 1);
  EXPECT_EQ(*parsed->as_array()[0].find("rows")->if_int64(), 1);
  // A new id shows that this is not copy 1 come back.
  EXPECT_NE(*parsed->as_array()[0].find("id")->if_int64(), 1);
}

}  // namespace
}  // namespace harvo::commands
