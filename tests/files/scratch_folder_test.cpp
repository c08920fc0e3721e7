// A scratch folder is made where it is asked for, private, under a name the next start knows.

#include "files/scratch_folder.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::TempFolder;

TEST(ScratchFolder, IsMadeInItsParentForThisUserAloneAndGoesWhole) {
  TempFolder dir;
  {
    const testing::TemporaryFolderAt missing(dir / "no temporary folder");
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch) << scratch.error().message;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{scratch->name()});
    EXPECT_TRUE(is_scratch_folder_name(scratch->name()));
    struct stat made {};
    ASSERT_EQ(::lstat((dir / scratch->name()).c_str(), &made), 0);
    EXPECT_TRUE(S_ISDIR(made.st_mode));
    EXPECT_EQ(made.st_mode & 07777, 0700u);
    auto second = ScratchFolder::make(dir.path());
    ASSERT_TRUE(second);
    EXPECT_NE(second->name(), scratch->name());
    testing::write_file(scratch->path() / "copy.db", "bytes");
    EXPECT_EQ(testing::read_file(dir / scratch->name() / "copy.db"), "bytes");
  }
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{});

  auto nowhere = ScratchFolder::make(dir / "gone");
  ASSERT_FALSE(nowhere);
  EXPECT_EQ(nowhere.error().io, Error::Io::not_found);
  EXPECT_FALSE(fs::exists(dir / "gone"));
}

// The folder is reached as it was made: one put in its place meanwhile (a link into another
// folder, in a folder others write in) is never written through, and only the link goes with it.
TEST(ScratchFolder, IsReachedAsMadeWhateverTakesItsName) {
  TempFolder dir;
  fs::create_directory(dir / "elsewhere");
  {
    auto scratch = ScratchFolder::make(dir.path());
    ASSERT_TRUE(scratch);
    fs::rename(dir / scratch->name(), dir / "moved");
    fs::create_directory_symlink(dir / "elsewhere", dir / scratch->name());
    testing::write_file(scratch->path() / "copy.db", "bytes");
    EXPECT_EQ(testing::read_file(dir / "moved" / "copy.db"), "bytes");
  }
  EXPECT_EQ(names_in(dir / "elsewhere"), std::vector<std::string>{});
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"elsewhere", "moved"}));
}

TEST(ScratchFolder, OnlyItsOwnNamesAreKnownAsLeftovers) {
  for (const auto& [name, ours] : std::initializer_list<std::pair<std::string, bool>>{
           {".harvo-scratch-a1B2c3", true},
           {".harvo-scratch-", false},
           {".harvo-scratch-a1B2c", false},
           {".harvo-scratch-a1B2c3d", false},
           {".harvo-scratch-a1B2c.", false},
           {"harvo-scratch-a1B2c3", false},
           {".harvo-writing-a1B2c3", false},
       }) {
    EXPECT_EQ(is_scratch_folder_name(name), ours) << name;
  }
}

}  // namespace
}  // namespace harvo::files
