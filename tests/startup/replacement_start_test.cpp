// The store that a start put in place of one that could not serve holds nothing of the shop's:
// until the user enters something or restores a copy, every start tells it ("broken", whose way
// out is the newest copy), and no automatic copy of it pushes the shop's own copies out of their
// keep. Each case is a data folder as a failing disk leaves it, started and served for real.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/backups.hpp"
#include "db/child_process.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "db/store_swap.hpp"
#include "db/temp_folder.hpp"
#include "text/text_pattern.hpp"

namespace harvo::startup {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::path_arg;
using testing::query_int;
using testing::StartedProgram;

using Names = std::vector<std::string>;

constexpr const char* kBroken = R"({"ok":"broken"})";
constexpr const char* kNoTrouble = R"({"ok":null})";
constexpr const char* kFirstStepShop =
    R"({"store":{"name":"駅前店","openWeekdays":119,"openFrom":540,"openTo":1560,"costLocked":false,)"
    R"("setupStep":1,"hasPin":false}})";
constexpr const char* kOnePerson =
    R"({"input":{"name":"新しい人","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})";

// The daily copy's name of the local day `shift` away from today, as SQLite counts days.
std::string daily_copy(const char* shift) {
  auto clock = db::Connection::open_memory();
  auto day = clock ? clock->query_value<std::string>("SELECT date('now', 'localtime', ?1)", shift)
                   : db::Result<std::string>(std::unexpected(clock.error()));
  return "auto-" + day.value_or("unknown") + "_0000.hrvbk";
}
std::string yesterdays_copy() { return daily_copy("-1 day"); }
std::string todays_copy() { return daily_copy("+0 days"); }

// Five people and yesterday's copy of them, then the store spoiled by the disk.
void five_people_copied_yesterday_then_damaged(const fs::path& dir) {
  {
    auto store = db::open_and_migrate(dir / "shift.db");
    ASSERT_TRUE(store && store->exec("INSERT INTO staff (name) VALUES ('一'), ('二'), ('三'), ('四'), ('五')"));
    ASSERT_TRUE(db::make_auto_backup_file(*store, dir / "backup" / yesterdays_copy()));
  }
  testing::damage(dir / "shift.db");
}

// What a start answers and finds: the trouble, the people of the store it works on, and the
// automatic copies there are.
std::string told(StartedProgram& p) {
  std::string out = p.call("startup_trouble") + " " +
                    std::to_string(*p.conn().query_value<std::int64_t>("SELECT COUNT(*) FROM staff")) + " people;";
  for (const std::string& name : names_in(p.dir() / "backup")) out += " " + name;
  return out;
}

std::string said(const char* trouble, int people, const Names& copies) {
  std::string out = std::string(trouble) + " " + std::to_string(people) + " people;";
  for (const std::string& name : copies) out += " " + name;
  return out;
}

// The copy the page lists first, which the trouble screen asks the user to restore.
fs::path newest_listed_copy(StartedProgram& p) {
  const std::optional<testing::Match> first =
      testing::Pattern(R"re("path":"([^"]*)")re").search(p.call("list_auto_backups"));
  if (!first) return {};
  return (*first)[1];
}

TEST(ReplacementStore, EveryStartTellsItAndCopiesItOnlyOnceSomethingIsEntered) {
  StartedProgram p(five_people_copied_yesterday_then_damaged);
  EXPECT_EQ(told(p), said(kBroken, 0, {yesterdays_copy()}));
  // The update check writes its own settings, and the set-up's first step the shop's row and the
  // step reached: nothing of the shop's work.
  EXPECT_EQ(p.call("update_checked", R"({"found":"9.9.9"})"), kNoTrouble);
  EXPECT_TRUE(p.call("save_store", kFirstStepShop).starts_with(R"({"ok":)"));
  EXPECT_EQ(p.call("set_setup_step", R"({"step":2})"), kNoTrouble);

  p.restart();
  EXPECT_EQ(told(p), said(kBroken, 0, {yesterdays_copy()}));
  EXPECT_EQ(query_int(newest_listed_copy(p), "SELECT COUNT(*) FROM staff"), 5);

  ASSERT_TRUE(p.call("save_staff", kOnePerson).starts_with(R"({"ok":)"));
  p.restart();
  EXPECT_EQ(told(p), said(kNoTrouble, 1, {yesterdays_copy(), todays_copy()}));
  EXPECT_EQ(query_int(p.dir() / "backup" / todays_copy(), "SELECT COUNT(*) FROM staff"), 1);
}

// Whatever copy the user restores from the trouble screen, the store is theirs from then on: the
// restore takes no copy of the empty store, and the next start copies the restored one.
TEST(ReplacementStore, ARestoreEndsItAndTakesNoCopyOfIt) {
  struct Case {
    const char* what;
    int people;
  };
  const Case cases[] = {{"yesterday's copy", 5}, {"a copy made by hand of the empty store itself", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder documents;
    StartedProgram p(five_people_copied_yesterday_then_damaged);
    p.restart();
    ASSERT_EQ(told(p), said(kBroken, 0, {yesterdays_copy()}));
    fs::path chosen = p.dir() / "backup" / yesterdays_copy();
    if (c.people == 0) {
      chosen = documents / "空の店.hrvbk";
      ASSERT_EQ(p.call("make_backup", path_arg(chosen)), kNoTrouble);
    }

    ASSERT_EQ(p.call("restore_backup", path_arg(chosen)), kNoTrouble);
    EXPECT_EQ(told(p), said(kNoTrouble, c.people, {yesterdays_copy()}));
    p.restart();
    EXPECT_EQ(told(p), said(kNoTrouble, c.people, {yesterdays_copy(), todays_copy()}));
  }
}

// A kill at any moment of leaving the empty store (a restore at each step of its swap, a save that
// lies only in the store's log) leaves a start that tells what the store under the name holds.
TEST(ReplacementStore, AKillOnTheWayOutLeavesAStartThatTellsWhatTheStoreHolds) {
  struct Case {
    std::string what;
    std::function<void(StartedProgram&)> killed;
    std::string after;
  };
  const std::string left = said(kBroken, 0, {yesterdays_copy()});
  const std::string restored = said(kNoTrouble, 5, {yesterdays_copy(), todays_copy()});
  std::vector<Case> cases;
  for (const db::SwapStep step : db::kSwapSteps) {
    cases.push_back({"a restore killed at step " + std::to_string(static_cast<int>(step)),
                     [step](StartedProgram& p) {
                       testing::die_at(step);
                       (void)p.call("restore_backup", path_arg(p.dir() / "backup" / yesterdays_copy()));
                     },
                     step == db::SwapStep::renamed ? restored : left});
  }
  cases.push_back({"a save killed before its log was folded in",
                   [](StartedProgram& p) {
                     (void)p.call("save_staff", kOnePerson);
                     std::raise(SIGKILL);
                   },
                   said(kNoTrouble, 1, {yesterdays_copy(), todays_copy()})});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedProgram p(five_people_copied_yesterday_then_damaged);
    p.stop();
    EXPECT_TRUE(testing::killed_in_child([&] {
      p.restart();
      c.killed(p);
    }));
    p.restart();
    EXPECT_EQ(told(p), c.after);
  }
}

}  // namespace
}  // namespace harvo::startup
