// The test server runs the real start-up step on the folder it is given.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "db/backups.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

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

TEST(TestServerStart, FailedStartEndsTheServerWithItsReason) {
  if (!fs::exists(fs::path(HARVO_BINARY_DIR) / "harvo-testserver")) GTEST_SKIP() << "harvo-testserver not built";
  testing::TempFolder root;
  testing::write_file(root / "file", "x");
  ServerRun run = run_server(root / "file" / "harvo");
  EXPECT_TRUE(run.first_line.empty());
  ASSERT_TRUE(WIFEXITED(run.status));
  EXPECT_NE(WEXITSTATUS(run.status), 0);
  EXPECT_TRUE(run.err.starts_with("Failed to setup app: ")) << run.err;
}

}  // namespace
}  // namespace harvo::startup
