// The test server runs the real start-up step on the folder it is given.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "db/backups.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/dropping_share.hpp"
#include "startup/startup.hpp"

namespace harvo::startup {
namespace {

namespace fs = std::filesystem;

struct ServerRun {
  std::string first_line;  // of stdout
  std::string err;
  int status = -1;
};

// Starts the server, waits for its first line (the URL) or its end, then stops it.
ServerRun run_server(const fs::path& data_dir) {
  fs::path exe = fs::path(HARVO_BINARY_DIR) / "harvo-testserver";
  ServerRun run;
  if (!fs::exists(exe)) return run;
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return run;
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    execl(exe.c_str(), exe.c_str(), "--data-dir", data_dir.c_str(), "--port", "0", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  char c;
  while (read(out[0], &c, 1) == 1 && c != '\n') run.first_line += c;
  if (!run.first_line.empty()) kill(pid, SIGTERM);
  waitpid(pid, &run.status, 0);
  ssize_t n;
  char buf[512];
  while ((n = read(err[0], buf, sizeof buf)) > 0) run.err.append(buf, static_cast<std::size_t>(n));
  close(out[0]);
  close(err[0]);
  return run;
}

TEST(TestServerStart, FreshFolderGetsDatabaseRegistryAndTheDaysCopyOnce) {
  if (!fs::exists(fs::path(HARVO_BINARY_DIR) / "harvo-testserver")) GTEST_SKIP() << "harvo-testserver not built";
  testing::TempFolder root;
  fs::path dir = root / "harvo";
  std::string copy = "auto-" + db::daily_label(db::backup_stamp_now()) + ".hrvbk";
  ServerRun first = run_server(dir);
  ASSERT_TRUE(first.first_line.starts_with("http://127.0.0.1:")) << first.first_line << first.err;
  EXPECT_EQ(testing::query_int(dir / "shift.db", "SELECT MAX(version) FROM schema_version"), 14);
  EXPECT_EQ(testing::query_int(dir / "shift.db", "SELECT COUNT(*) FROM need_default"), 12);
  EXPECT_EQ(testing::query_text(dir / "stores.sqlite", "SELECT name FROM profiles WHERE id = 1"), "");
  ASSERT_EQ(testing::names_in(dir / "backup"), std::vector<std::string>{copy});
  auto made = fs::last_write_time(dir / "backup" / copy);

  ServerRun second = run_server(dir);
  ASSERT_TRUE(second.first_line.starts_with("http://127.0.0.1:")) << second.err;
  EXPECT_EQ(testing::names_in(dir / "backup"), std::vector<std::string>{copy});
  EXPECT_EQ(fs::last_write_time(dir / "backup" / copy), made);
}

// A start that fails ends the server with the start's own words after the opening ones: for a
// data folder on a network share whose connection dropped, the words that say that its place
// cannot be reached now and what to do.
TEST(TestServerStart, FailedStartEndsTheServerWithItsReason) {
  if (!fs::exists(fs::path(HARVO_BINARY_DIR) / "harvo-testserver")) GTEST_SKIP() << "harvo-testserver not built";
  struct Case {
    const char* what;
    // Makes the case under the root and answers the data folder; nothing when this system cannot.
    std::function<std::optional<fs::path>(const fs::path& root, std::optional<testing::DroppingShare>&)> make;
    // The words of the start; where not given, whatever the start answers in this process.
    std::optional<std::string> says;
  };
  const Case cases[] = {
      {"a file where a folder should be",
       [](const fs::path& root, auto&) -> std::optional<fs::path> {
         testing::write_file(root / "file", "x");
         return root / "file" / "harvo";
       },
       std::nullopt},
      {"a data folder on a network share whose connection dropped",
       [](const fs::path& root, auto& share) { return testing::folder_on_a_dropped_share(root, "harvo", share); },
       "データを置いているフォルダーの場所（外付けのディスクやネットワーク上のフォルダーなど）に、いまつながりません。"
       "その場所をつないでから、このソフトをもう一度開いてください。"},
  };
  std::string not_made;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder root;
    std::optional<testing::DroppingShare> share;
    const std::optional<fs::path> data = c.make(root.path(), share);
    if (!data) {
      not_made += std::string(" ") + c.what;
      continue;
    }
    auto here = run_startup(*data);
    ASSERT_FALSE(here);
    if (c.says) {
      EXPECT_EQ(here.error(), *c.says);
    }
    ServerRun run = run_server(*data);
    EXPECT_TRUE(run.first_line.empty());
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_NE(WEXITSTATUS(run.status), 0);
    EXPECT_EQ(run.err, "Failed to setup app: " + here.error() + "\n");
  }
  if (!not_made.empty()) GTEST_SKIP() << "no right to mount a share for:" << not_made;
}

}  // namespace
}  // namespace harvo::startup
