// Saves to a disk that fails, through the library that the "unreadable_copies" test preloads
// (tests/files/failing_reads.hpp); skipped without it.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "commands/save_calls.hpp"
#include "db/store_files.hpp"
#include "files/failing_reads.hpp"
#include "files/small_disk.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using Names = std::vector<std::string>;

constexpr std::string_view kEarlier = "the user's earlier file";

using FailingSaveDisk = testing::SavingProgram;

// A stick that has begun to fail, whether it can no longer open the chosen folder or no longer
// write: every save says that it cannot save there and asks for another place, as a copy of the
// store does there; none asks the user to wait and try again. The file that was there stays, with
// nothing beside it, and once the stick answers again every save works.
TEST_F(FailingSaveDisk, EverySaveAsksForAnotherPlace) {
  if (!testing::FailingReads::available()) GTEST_SKIP() << "runs with the failing-reads library preloaded";
  const fs::path stick = user / "stick";
  fs::create_directory(stick);
  testing::SmallDisk disk(stick, 1024 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  const fs::path chosen = stick / "月.csv";
  testing::write_file(chosen, std::string(kEarlier));
  for (const bool opening : {true, false}) {
    SCOPED_TRACE(opening ? "the folder cannot be opened" : "nothing can be written");
    for (const testing::SaveCall& save : every_save(chosen.string())) {
      std::string reply;
      if (opening) {
        testing::FailingOpens failing(stick, EIO);
        ASSERT_TRUE(failing.ok());
        reply = p.call(save.command, save.args);
      } else {
        testing::FailingWrites failing(stick);
        ASSERT_TRUE(failing.ok());
        reply = p.call(save.command, save.args);
      }
      EXPECT_EQ(reply, testing::kSaveThereReply) << save.command;
      EXPECT_TRUE(testing::read_file(chosen) == kEarlier) << save.command;
      EXPECT_EQ(names_in(stick), Names{"月.csv"}) << save.command;
    }
  }
  for (const testing::SaveCall& save : every_save(chosen.string())) {
    EXPECT_TRUE(testing::answered_ok(p.call(save.command, save.args))) << save.command;
    EXPECT_TRUE(testing::read_file(chosen).starts_with(save.begins)) << save.command;
  }
}

}  // namespace
}  // namespace harvo::commands
