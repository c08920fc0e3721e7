// The one writer of whole files: it never touches a file but its own new one, takes any name that
// fits the system's limit, and tells a full disk as a full disk.

#include "files/pending_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include <optional>
#include <string>

#include "db/backups.hpp"
#include "db/connection.hpp"
#include "db/store_files.hpp"
#include "error_text.hpp"
#include "db/temp_folder.hpp"
#include "files/bindfs_mount.hpp"
#include "files/small_disk.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::read_file;
using testing::TempFolder;
using testing::write_file;
using Names = std::vector<std::string>;

Expected<void, Error> write_at(const fs::path& path, std::string_view bytes) {
  auto target = open_target(path);
  if (!target) return std::unexpected(target.error());
  return write_whole(*target, 0644, [&](PendingFile& f) { return f.write(bytes); });
}

Expected<void, Error> write_at_from(const fs::path& path, const ReadFile& source, std::uint64_t limit) {
  auto target = open_target(path);
  if (!target) return std::unexpected(target.error());
  return write_whole(*target, 0644, [&](PendingFile& f) { return f.copy_from(source, limit); });
}

// The user's files beside the target, whatever they are called, stay as they are; so does a
// name that fills the system's 255 bytes.
TEST(PendingFile, TouchesNoOtherFileAndTakesTheLongestName) {
  TempFolder dir;
  const std::string longest = std::string(249, 'x') + ".hrvbk";  // 255 bytes
  const Names users = {"shop.hrvbk.tmp", "shop.hrvbk.tmp-journal", ".shop.hrvbk.abc123"};
  for (const std::string& name : users) write_file(dir / name, "the user's own " + name);
  for (const std::string& name : {std::string("shop.hrvbk"), longest}) {
    ASSERT_TRUE(write_at(dir / name, "first")) << name;
    ASSERT_TRUE(write_at(dir / name, "second")) << name;
    EXPECT_EQ(read_file(dir / name), "second");
  }
  for (const std::string& name : users) EXPECT_EQ(read_file(dir / name), "the user's own " + name);
  EXPECT_EQ(names_in(dir.path()).size(), users.size() + 2);
}

// What start-up takes for a leftover of its own writes is exactly the names this writer gives.
TEST(PendingFile, KnowsItsOwnNamesOnly) {
  TempFolder dir;
  auto target = open_target(dir / "a.pdf");
  ASSERT_TRUE(target);
  auto file = PendingFile::create(*target, 0644);
  ASSERT_TRUE(file);
  const std::string own = file->path().filename().string();
  EXPECT_TRUE(is_pending_file_name(own)) << own;
  EXPECT_EQ(names_in(dir.path()), Names{own});
  for (const std::string& other : {own + "x", own.substr(0, own.size() - 1), std::string("a.pdf"),
                                   std::string("a.pdf.tmp"), own.substr(0, own.size() - 1) + "/"}) {
    EXPECT_FALSE(is_pending_file_name(other)) << other;
  }
}

// A FIFO or a device at the name is never replaced by a file; nothing is left beside it.
TEST(PendingFile, ReplacesNothingButAFile) {
  TempFolder dir;
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  for (const char* name : {"pipe", "folder"}) {
    auto r = write_at(dir / name, "x");
    ASSERT_FALSE(r) << name;
    EXPECT_EQ(r.error().io, Error::Io::refused_target) << name;
    // Told as the system tells a folder at the name.
    EXPECT_EQ(io_error_text(r.error()), io_error_text(Error::from_errno(EISDIR))) << name;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_EQ(names_in(dir.path()), (Names{"folder", "pipe"}));
  if (::geteuid() == 0) {  // only root may replace a name in /dev
    auto r = write_at("/dev/null", "x");
    EXPECT_FALSE(r);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
  }
}

// A new file that is no longer under its name when it is to be put in place (another name holds
// another file) is refused as a place that takes no file of ours: the target stays as it was, and
// nothing that took the new file's name is put there. So for a new file beside the target and for
// one in a scratch folder of its own.
TEST(PendingFile, ANewFileSwappedForAnotherIsRefusedAsAPlace) {
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "in a scratch folder" : "beside the target");
    TempFolder dir;
    write_file(dir / "月.pdf", "earlier");
    auto target = open_target(dir / "月.pdf");
    ASSERT_TRUE(target);
    auto file = apart ? PendingFile::create_apart(*target, 0644) : PendingFile::create(*target, 0644);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->write("ours"));
    fs::rename(file->path(), dir / "moved");
    write_file(file->path(), "another");
    auto placed = file->put_in_place();
    ASSERT_FALSE(placed);
    EXPECT_EQ(save_error_text(placed.error()), kSaveThere) << placed.error().message;
    EXPECT_EQ(read_file(dir / "月.pdf"), "earlier");
  }
}

// Copying onto a full disk answers that the disk is full (not a general input/output error), and
// the earlier file stays as it was.
TEST(PendingFile, AFullDiskIsTold) {
  TempFolder dir;
  fs::create_directory(dir / "disk");
  testing::SmallDisk disk(dir / "disk", 64 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << "no right to mount a small disk";
  write_file(dir / "big", std::string(1 << 20, 'b'));
  write_file(dir / "disk" / "copy", "earlier");
  auto target = open_target(dir / "disk" / "copy");
  ASSERT_TRUE(target);
  auto big = ReadFile::open(dir / "big");
  ASSERT_TRUE(big);
  auto r = write_whole(*target, 0644, [&](PendingFile& f) { return f.copy_from(*big, big->size()); });
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().io, Error::Io::storage_full) << r.error().message;
  EXPECT_EQ(read_file(dir / "disk" / "copy"), "earlier");
  EXPECT_EQ(names_in(dir / "disk"), Names{"copy"});
}

// A file replaced keeps its mode: the new file is made with it, so that even a disk that refuses
// every later change of mode (a share with a fixed mode policy) gives it that mode. Where the disk
// gives new files a mode of its own that lets group or others (either of them alone) do more than
// the replaced file let them, the save is refused and the file stays as it was, with nothing left
// beside it; over a file they may read already, the save goes on. So for a file written beside the target and for a copy
// of a store that SQLite writes in a scratch folder.
TEST(PendingFile, ANewFileGivesOthersNoMoreThanTheFileItReplaces) {
  struct Case {
    const char* disk;
    const char* options;  // bindfs's; none for an ordinary disk
    mode_t mode;          // of the file replaced
    bool saved;
  };
  const Case cases[] = {
      {"an ordinary disk", nullptr, 0640, true},
      {"a disk that refuses every change of mode", "chmod-deny", 0600, true},
      {"one that also lets all read every new file", "chmod-deny,create-with-perms=og+rX", 0600, false},
      {"the same, over a file all may read", "chmod-deny,create-with-perms=og+rX", 0644, true},
      {"one that lets the group alone read every new file", "chmod-deny,create-with-perms=g+rX", 0600, false},
      {"the same, over a file the group may read", "chmod-deny,create-with-perms=g+rX", 0640, true},
      {"one that lets others alone read every new file", "chmod-deny,create-with-perms=o+rX", 0600, false},
  };
  auto source = db::Connection::open_memory();
  ASSERT_TRUE(source && source->exec("CREATE TABLE t (x); INSERT INTO t VALUES (1)"));
  for (const Case& c : cases) {
    for (const bool copy_of_store : {false, true}) {
      SCOPED_TRACE(std::string(c.disk) + (copy_of_store ? ", a copy of a store" : ", a file written beside"));
      TempFolder dir;
      fs::path folder = dir.path();
      std::optional<testing::BindfsMount> disk;
      if (c.options) {
        fs::create_directory(dir / "backing");
        folder = dir / "disk";
        fs::create_directory(folder);
        if (!fs::exists("/dev/fuse")) GTEST_SKIP() << "no FUSE on this machine";
        disk.emplace(dir / "backing", folder, c.options);
        ASSERT_TRUE(disk->mounted()) << "bindfs did not mount " << c.options;
      }
      const fs::path file = folder / "shop.hrvbk";
      write_file(file, "earlier");
      ASSERT_EQ(::chmod((c.options ? dir / "backing" / "shop.hrvbk" : file).c_str(), c.mode), 0);
      auto target = open_target(file);
      ASSERT_TRUE(target);
      auto saved = copy_of_store ? db::make_backup_file(*source, *target)
                                 : write_whole(*target, 0644, [](PendingFile& f) { return f.write("later"); });
      struct stat st {};
      ASSERT_EQ(::stat(file.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.mode);
      EXPECT_EQ(names_in(folder), Names{"shop.hrvbk"});
      if (c.saved) {
        EXPECT_TRUE(saved) << saved.error().message;
        EXPECT_NE(read_file(file), "earlier");
        continue;
      }
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error().io, Error::Io::opens_to_others) << saved.error().message;
      EXPECT_EQ(save_error_text(saved.error()), kOpensToOthers);
      EXPECT_EQ(read_file(file), "earlier");
    }
  }
}

// A file from outside is read only when it is a regular file, and opening what else may stand at
// its name (a FIFO with no writer, a device, a folder) neither waits nor reads a byte. A file once
// opened reads as any other descriptor does: the open's non-blocking flag is gone.
TEST(ReadFile, OpensARegularFileOnlyAndNeverWaits) {
  TempFolder dir;
  write_file(dir / "copy.hrvbk", "twelve bytes");
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  fs::create_symlink(dir / "copy.hrvbk", dir / "link");
  struct Case {
    fs::path path;
    bool opens;
  };
  for (const Case& c : {Case{dir / "copy.hrvbk", true}, Case{dir / "link", true}, Case{dir / "pipe", false},
                        Case{dir / "folder", false}, Case{"/dev/zero", false}, Case{dir / "missing", false}}) {
    auto file = ReadFile::open(c.path);
    ASSERT_EQ(file.has_value(), c.opens) << c.path;
    EXPECT_EQ(file ? file->size() : 12u, 12u);
    EXPECT_EQ(file ? ::fcntl(file->fd(), F_GETFL) & O_NONBLOCK : 0, 0) << c.path;
  }
}

// A file that is (or grows) larger than the reader allows is refused, not read without end.
TEST(ReadFile, ACopyStopsAtItsLimit) {
  TempFolder dir;
  write_file(dir / "source", std::string(100, 'x'));
  auto source = ReadFile::open(dir / "source");
  ASSERT_TRUE(source);
  for (const std::uint64_t limit : {99u, 100u}) {
    auto r = write_at_from(dir / "copy", *source, limit);
    EXPECT_EQ(r.has_value(), limit == 100u) << limit;
  }
  EXPECT_EQ(read_file(dir / "copy"), std::string(100, 'x'));
  EXPECT_EQ(names_in(dir.path()), (Names{"copy", "source"}));
}

}  // namespace
}  // namespace harvo::files
