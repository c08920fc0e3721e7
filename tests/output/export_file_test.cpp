/*
 * Tests export writing through the same two steps a command uses: open the chosen target, then
 * write the bytes. A write replaces the whole file, keeps its permissions, goes through a symlink
 * to the file it points at, and leaves no extra directory entry behind. A failed write leaves the
 * existing file unchanged. Directories and paths under missing folders are refused.
 */
#include "output/export_file.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include "output/output_test_util.hpp"

namespace harvo::output {
namespace {

using namespace testing;

// As a command writes: the chosen path's folder opened first, a link at the name followed.
Expected<void, Error> write_to(const std::filesystem::path& path, std::string_view bytes) {
  // A refused target is returned as is, and nothing is written.
  auto target = files::open_chosen_target(path);
  if (!target) return std::unexpected(target.error());
  return write_export_file(*target, bytes);
}

std::size_t entries(const std::filesystem::path& dir) {
  // A temporary file left behind would raise this count.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(ExportFile, WritesAndReplacesWhole) {
  TempDir dir;
  auto target = dir.path() / "shift.pdf";
  ASSERT_TRUE(write_to(target, "first version, long"));
  EXPECT_EQ(read_file(target), "first version, long");
  // Permissions set between the two writes must survive the replacement, as checked after the
  // second write.
  std::filesystem::permissions(target, std::filesystem::perms(0640));
  // The shorter content must not leave a tail of the old bytes.
  ASSERT_TRUE(write_to(target, "second"));
  EXPECT_EQ(read_file(target), "second");
  EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(entries(dir.path()), 1u);  // no temporary file left behind
}

TEST(ExportFile, ReplacesWhatALinkPointsTo) {
  TempDir dir;
  auto real = dir.path() / "real.png";
  auto link = dir.path() / "link.png";
  write_file(real, "old");
  std::filesystem::create_symlink(real, link);
  ASSERT_TRUE(write_to(link, "new"));
  // The link itself stays a link, and only its target's content changes.
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
}

// A write that fails half-way leaves the user's existing file exactly as it was.
TEST(ExportFile, FailedWriteKeepsTheExistingFile) {
  TempDir dir;
  auto target = dir.path() / "shift.xlsx";
  write_file(target, "the user's file");
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  // With SIGXFSZ ignored, passing the size limit makes the write fail with an error instead of
  // killing the test process.
  auto previous = signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // A 4096-byte soft limit, far below the 100000 bytes written next.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  auto result = write_to(target, std::string(100000, 'x'));
  // The limit and the handler are put back before any ASSERT, so a failing check cannot leave the
  // process limited.
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, previous);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, Error::Kind::file);
  EXPECT_EQ(read_file(target), "the user's file");
  // One entry means only the original file, with no leftover partial file.
  EXPECT_EQ(entries(dir.path()), 1u);
}

TEST(ExportFile, RefusesFoldersAndMissingFolders) {
  TempDir dir;
  // The temporary directory itself is a folder, so writing to it fails.
  EXPECT_FALSE(write_to(dir.path(), "x"));
  // A parent folder that does not exist is not created.
  EXPECT_FALSE(write_to(dir.path() / "missing" / "a.png", "x"));
  std::filesystem::create_directory(dir.path() / "folder.png");
  auto r = write_to(dir.path() / "folder.png", "x");
  ASSERT_FALSE(r);
  // A directory whose name looks like a file is refused with refused_target. The single remaining
  // entry is that folder, and no file was created.
  EXPECT_EQ(r.error().io, Error::Io::refused_target);
  EXPECT_EQ(entries(dir.path()), 1u);
}

}  // namespace
}  // namespace harvo::output
