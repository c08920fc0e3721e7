// The time limit of a check or a restore that falls in their last steps.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "commands/store_commands_fixture.hpp"
#include "db/step_hook.hpp"
#include "db/store_files.hpp"
#include "db/store_import.hpp"
#include "db/temp_folder.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::kChosenNotInTime;
using testing::names_in;
using testing::path_arg;
using testing::staff_named;
using testing::StartedProgram;


// Where the work stalls, how long, and when it got there after the command began.
std::atomic<db::JudgeStep> stall_at{db::JudgeStep::counted};
std::atomic<std::chrono::milliseconds> stall_for{};
std::atomic<bool> stalled{false};
std::chrono::steady_clock::time_point command_began;
std::atomic<std::chrono::steady_clock::duration> reached_after{};

void stall(db::JudgeStep step) {
  if (step != stall_at.load() || stalled.exchange(true)) return;
  reached_after.store(std::chrono::steady_clock::now() - command_began);
  std::this_thread::sleep_for(stall_for.load());
}

// However late the limit falls (the store made from the copy read back as the commands read it,
// the counts of a copy or of that store, a company's document), a copy of ours that was not read in
// time is told as such and never as one that is no copy of ours. Each step is reached well within
// the limit and then kept past it, as a slow disk or a busy machine would.
TEST(LateTimeLimit, ALimitInTheLastStepsIsToldAsBusy) {
  testing::TempFolder user;
  const fs::path plain = user / "plain.hrvbk";
  const fs::path company = user / "company.hrvbk";
  {
    // Enough people that reading them back takes SQLite past its first look at the clock.
    StartedProgram source;
    ASSERT_TRUE(source.conn().exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO staff (name) SELECT 'ひと' || i FROM n;"));
    ASSERT_EQ(source.call("make_backup", path_arg(plain)), R"({"ok":null})");
    ASSERT_EQ(source.call("company_enable"), R"({"ok":null})");
    ASSERT_EQ(source.call("make_backup", path_arg(company)), R"({"ok":null})");
  }
  StartedProgram p;
  ASSERT_TRUE(p.conn().execute("INSERT INTO staff (name) VALUES (?1)", "今の人"));
  const auto kept = names_in(p.dir() / "backup");
  constexpr std::chrono::milliseconds kLeast{3000};
  db::set_least_import_time_limit(kLeast);
  db::StepHook<db::JudgeStep>::set(stall);
  struct Case {
    const char* command;
    db::JudgeStep step;
    fs::path copy;
  };
  const Case cases[] = {
      {"check_backup", db::JudgeStep::counted, plain},
      {"check_backup", db::JudgeStep::company_document, company},
      {"restore_backup", db::JudgeStep::read_back, plain},
      {"restore_backup", db::JudgeStep::counted, plain},
      {"restore_backup", db::JudgeStep::read_back, company},
      {"restore_backup", db::JudgeStep::company_document, company},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.copy.filename().string() + " at step " +
                 std::to_string(static_cast<int>(c.step)));
    stall_at = c.step;
    stalled = false;
    // Past any limit the copy can have: all of it counted as read and as documents.
    const std::uint64_t bytes = fs::file_size(c.copy);
    stall_for = db::import_time_limit({bytes, bytes}) + std::chrono::milliseconds(500);
    command_began = std::chrono::steady_clock::now();
    EXPECT_EQ(p.call(c.command, path_arg(c.copy)), kChosenNotInTime);
    EXPECT_TRUE(stalled.load());
    EXPECT_LT(reached_after.load(), kLeast);
    EXPECT_EQ(names_in(p.dir() / "backup"), kept);
    EXPECT_EQ(staff_named(p.conn(), "今の人"), 1);
  }
  db::StepHook<db::JudgeStep>::set(nullptr);
  db::set_least_import_time_limit(std::chrono::seconds(25));
  EXPECT_EQ(p.call("restore_backup", path_arg(company)), R"({"ok":null})");
}

}  // namespace
}  // namespace harvo::commands
