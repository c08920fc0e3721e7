// The reader of files from outside never opens a file this process has open already: closing the
// descriptor again would drop every lock the process holds on it (SQLite's on the store). What it
// does open, it opens as before: with the user's rights, on any disk, a link at a chosen name
// followed.

#include "files/read_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "db/other_program.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/small_disk.hpp"

namespace harvo::files {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::write_file;

// Whether another process finds the first byte of `file` under a lock, or cannot tell.
std::optional<bool> first_byte_locked_for_others(const fs::path& file) {
  return testing::locked_for_others(file, 0, 1);
}

// A file this process holds under a lock, as SQLite holds the store, is refused under every name
// that leads to it, and the lock stays; a descriptor that holds no lock (one opened for the
// identity alone) does not count, and the file then opens.
TEST(ReadFile, AFileThisProcessHasOpenIsRefusedAndKeepsItsLocks) {
  TempFolder dir;
  write_file(dir / "shift.db", "the store's bytes");
  fs::create_symlink(dir / "shift.db", dir / "link.hrvbk");
  fs::create_hard_link(dir / "shift.db", dir / "second-name.hrvbk");
  const int held = ::open((dir / "shift.db").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(held, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_len = 1;
  ASSERT_EQ(::fcntl(held, F_SETLK, &lock), 0);
  ASSERT_EQ(first_byte_locked_for_others(dir / "shift.db"), std::optional(true));
  auto folder = Folder::open(dir.path());
  ASSERT_TRUE(folder);

  const std::function<Expected<ReadFile, Error>()> opens[] = {
      [&] { return ReadFile::open(dir / "shift.db"); },
      [&] { return ReadFile::open(dir / "link.hrvbk"); },
      [&] { return ReadFile::open(dir / "second-name.hrvbk"); },
      [&] { return ReadFile::open(folder->path_of("shift.db")); },
      [&] { return ReadFile::open_in(*folder, "second-name.hrvbk"); },
  };
  for (std::size_t i = 0; i < std::size(opens); ++i) {
    SCOPED_TRACE(i);
    auto opened = opens[i]();
    ASSERT_FALSE(opened);
    EXPECT_TRUE(held_by_this_process(opened.error())) << opened.error().message;
    EXPECT_EQ(first_byte_locked_for_others(dir / "shift.db"), std::optional(true));
  }
  EXPECT_FALSE(held_by_this_process(Error::from_errno(EBUSY)));

  ::close(held);
  ASSERT_EQ(first_byte_locked_for_others(dir / "shift.db"), std::optional(false));
  const int identity_only = ::open((dir / "shift.db").c_str(), O_PATH | O_CLOEXEC);
  ASSERT_GE(identity_only, 0);
  auto opened = ReadFile::open(dir / "link.hrvbk");
  ASSERT_TRUE(opened) << opened.error().message;
  EXPECT_EQ(opened->size(), 17u);
  ::close(identity_only);
}

// What the reader opened before it opens as before: with the user's own rights (the name is first
// opened for its identity alone, which takes no right to read), on another disk, and only a regular
// file, a link at the name followed by `open` and not by `open_in`.
TEST(ReadFile, OpensWhatItOpenedBeforeAndNothingElse) {
  TempFolder dir;
  write_file(dir / "copy.hrvbk", "twelve bytes");
  fs::create_symlink(dir / "copy.hrvbk", dir / "link");
  fs::create_directory(dir / "closed");
  write_file(dir / "closed" / "inside.hrvbk", "twelve bytes");
  write_file(dir / "unreadable.hrvbk", "twelve bytes");
  ::chmod((dir / "unreadable.hrvbk").c_str(), 0);
  ::chmod((dir / "closed").c_str(), 0);
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socket_path = (dir / "socket").string();
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size());
  ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(dir / "disk");
  testing::SmallDisk disk(dir / "disk", 1 << 20);
  if (disk.mounted()) write_file(dir / "disk" / "copy.hrvbk", "twelve bytes");
  auto folder = Folder::open(dir.path());
  ASSERT_TRUE(folder);

  // What each way of opening answers: opened (twelve bytes), or the failure's sort.
  struct Case {
    const char* what;
    std::function<Expected<ReadFile, Error>()> open;
    std::optional<Error::Io> refused;
  };
  std::vector<Case> cases = {
      {"a file", [&] { return ReadFile::open(dir / "copy.hrvbk"); }, std::nullopt},
      {"a link to it", [&] { return ReadFile::open(dir / "link"); }, std::nullopt},
      {"the file in a folder", [&] { return ReadFile::open_in(*folder, "copy.hrvbk"); }, std::nullopt},
      {"a link in a folder", [&] { return ReadFile::open_in(*folder, "link"); }, Error::Io::is_a_directory},
      {"a socket", [&] { return ReadFile::open(dir / "socket"); }, Error::Io::is_a_directory},
      {"nothing", [&] { return ReadFile::open(dir / "missing"); }, Error::Io::not_found},
  };
  // Mounting needs the right to.
  if (disk.mounted()) {
    cases.push_back({"a file on another disk", [&] { return ReadFile::open(dir / "disk" / "copy.hrvbk"); }, {}});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto opened = c.open();
    ASSERT_EQ(opened.has_value(), !c.refused);
    if (opened) {
      std::string bytes;
      ASSERT_TRUE(opened->read_chunks(100, [&](std::string_view piece) -> Expected<void, Error> {
        bytes += piece;
        return {};
      }));
      EXPECT_EQ(bytes, "twelve bytes");
    } else {
      EXPECT_EQ(opened.error().io, *c.refused) << opened.error().message;
    }
  }

  // As another user (root may read anything), the test's folder open to them: a file without the
  // right to read it, or in a folder without the right to enter it, is refused as the system
  // refuses it, while a file they may read opens. A test run without root is itself such a user.
  ::chmod(dir.path().c_str(), 0755);
  const auto refused_as_the_system_refuses = [&] {
    int refused = 0;
    for (const fs::path& file : {dir / "unreadable.hrvbk", dir / "closed" / "inside.hrvbk"}) {
      auto opened = ReadFile::open(file);
      if (!opened && opened.error().io == Error::Io::permission_denied) ++refused;
    }
    return refused == 2 && ReadFile::open(dir / "copy.hrvbk").has_value();
  };
  EXPECT_TRUE(testing::may_act_as_another_user() ? testing::as_another_user(refused_as_the_system_refuses)
                                                 : refused_as_the_system_refuses());
  ::chmod((dir / "closed").c_str(), 0700);
  ::close(socket);
}

// A process that has one descriptor left opens the name with it and then cannot list its own
// descriptors: it cannot tell whether it holds the file, and says so as the failed open it is, never
// as the file it holds already (which would name the store to the user).
TEST(ReadFile, AProcessOutOfDescriptorsFailsToOpenRatherThanFindTheFileHeld) {
  TempFolder dir;
  write_file(dir / "copy.hrvbk", "twelve bytes");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit few{64, 64};
    if (::setrlimit(RLIMIT_NOFILE, &few) != 0) ::_exit(10);
    int last = -1;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) last = fd;
    if (errno != EMFILE || last < 0) ::_exit(11);
    ::close(last);
    auto opened = ReadFile::open(dir / "copy.hrvbk");
    if (opened) ::_exit(12);
    if (held_by_this_process(opened.error())) ::_exit(13);
    ::_exit(opened.error().sys_errno == EMFILE ? 0 : 14);
  }
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace harvo::files
