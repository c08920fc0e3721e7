// A stick or a network share that the administrator mounted for everyone shows every file and
// folder as root's, open to all, whoever made it, and lets no other user set a mode there. An
// ordinary user keeps the program's data folder there and saves there as anywhere else. Run as
// that user for real: root is refused no mode and no owner.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "commands/store_commands_fixture.hpp"
#include "db/backups.hpp"
#include "db/store_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/folder_watcher.hpp"
#include "files/scratch_folder.hpp"
#include "files/stick_for_everyone.hpp"
#include "startup/startup.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::names_in;
using testing::path_arg;
using testing::read_file;
using Names = std::vector<std::string>;

// Where the ordinary user keeps the data folder and saves: on the stick mounted for everyone, or
// in a folder of that user's on a disk that keeps owners and modes. Mounted and made as root.
class Place {
 public:
  explicit Place(bool stick) : stick_(stick) {
    fs::permissions(root_.path(), fs::perms(0755));  // the other user passes through
    if (stick_) {
      fs::create_directory(root_ / "stick");
      disk_.emplace(root_ / "stick.img", root_ / "stick");
      return;
    }
    fs::create_directory(root_ / "user");
    ready_ = ::chown((root_ / "user").c_str(), testing::kAnotherUser, testing::kAnotherGroup) == 0;
  }
  bool ready() const { return stick_ ? disk_->mounted() : ready_; }
  bool stick() const { return stick_; }
  fs::path folder() const { return root_ / (stick_ ? "stick" : "user"); }
  const char* what() const { return stick_ ? "a stick mounted for everyone" : "an ordinary disk"; }

 private:
  bool stick_;
  bool ready_ = false;
  testing::TempFolder root_;
  std::optional<testing::StickForEveryone> disk_;
};

std::string mode_of(const fs::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return "no file";
  char text[8];
  std::snprintf(text, sizeof text, "%o", st.st_mode & 07777);
  return text;
}

// A reply as told: "ok" for any value, or the error it answered.
std::string told_reply(const std::string& reply) { return reply.starts_with(R"({"ok":)") ? "ok" : reply; }

// The names the program's own writes give, in `folder`.
std::string leftovers_in(const fs::path& folder) {
  std::string out;
  for (const std::string& name : names_in(folder)) {
    if (name.starts_with(".harvo-")) out += " " + name;
  }
  return out;
}

// What the ordinary user does, told line by line: a copy of the store, the month's workbook and its
// PDF, each saved to a name and again over the file there after a change; where the disk keeps
// modes, the user first gives that file a mode of their choosing. Then a copy restored into the
// data folder, which is on the same disk. Each line: the two answers, whether the file at the name
// is what the second save wrote (a new copy holds the person as now named), and its mode.
std::string save_twice_and_restore(const fs::path& place, bool keeps_modes) {
  const testing::TemporaryFolderAt data_there(place);  // the program's data folder is made there
  testing::StartedProgram p;
  if (!p.conn().exec("INSERT INTO staff (name) VALUES ('山田');"
                     "INSERT INTO shift_assignment (staff_id, date, kind) VALUES (1, '2026-03-02', 'rest')")) {
    return "no store";
  }
  const std::string month = R"({"year":2026,"month":3,"kind":")";
  const struct {
    const char* what;
    const char* command;
    std::string args_before_path;
    const char* name;
    std::string begins;
  } saves[] = {
      {"copy", "make_backup", "{", "控え.hrvbk", std::string("SQLite format 3\0", 16)},
      {"workbook", "export_shift", month + R"(excel",)", "月.xlsx", "PK\x03\x04"},
      {"pdf", "export_shift", month + R"(pdf",)", "月.pdf", "%PDF-"},
  };
  std::string told;
  for (const auto& save : saves) {
    const fs::path to = place / save.name;
    const std::string args = save.args_before_path + R"("path":)" + testing::StartedProgram::quoted(to.string()) + "}";
    const std::string first = told_reply(p.call(save.command, args));
    const std::string earlier = read_file(to);
    if (keeps_modes) fs::permissions(to, fs::perms(0640));
    if (!p.conn().exec("UPDATE staff SET name = name || '二'")) return "no change";
    const std::string second = told_reply(p.call(save.command, args));
    const std::string now = read_file(to);
    told += std::string(save.what) + ": " + first + " " + second +
            (now != earlier && now.starts_with(save.begins) ? " replaced " : " kept ") + mode_of(to);
    if (save.command == std::string("make_backup")) told += " " + testing::query_text(to, "SELECT name FROM staff");
    told += "\n";
  }
  const fs::path copy = place / "戻す.hrvbk";
  const std::string made = told_reply(p.call("make_backup", path_arg(copy)));
  if (keeps_modes) fs::permissions(p.dir() / "shift.db", fs::perms(0640));
  if (!p.conn().exec("INSERT INTO staff (name) VALUES ('後の人')")) return "no change";
  const std::string restored = told_reply(p.call("restore_backup", path_arg(copy)));
  told += "restore: " + made + " " + restored + " " +
          p.conn().query_value<std::string>("SELECT group_concat(name) FROM staff").value_or("?") + " " +
          mode_of(p.dir() / "shift.db") + "\n";
  told += "left:" + leftovers_in(place) + leftovers_in(p.dir()) + leftovers_in(p.dir() / "backup");
  return told;
}

// Each save goes over the file the first left, and the restore over the store: on the stick the
// new file has the mode the disk gives every file, where the system would not set the replaced
// one's; on an ordinary disk it keeps the mode the user gave the file it replaced. Nothing is left
// beside them.
TEST(StickForEveryone, AnOrdinaryUserSavesOverAFileThereAndRestoresACopy) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as an ordinary user needs root";
  for (const bool stick : {false, true}) {
    const Place place(stick);
    SCOPED_TRACE(place.what());
    if (!place.ready()) GTEST_SKIP() << "no exFAT tools, no loop device, or no right to mount";
    const std::string mode = stick ? "777" : "640";
    const std::string ok = "ok ok";
    const std::string expected = "copy: " + ok + " replaced " + mode + " 山田二\n" +
                                 "workbook: " + ok + " replaced " + mode + "\n" +
                                 "pdf: " + ok + " replaced " + mode + "\n" +
                                 "restore: " + ok + " 山田二二二 " + mode + "\n" +
                                 "left:";
    const auto told = testing::text_as_another_user([&] { return save_twice_and_restore(place.folder(), !stick); });
    ASSERT_TRUE(told) << "the ordinary user's program did not end well";
    EXPECT_EQ(*told, expected);
  }
}

Names scratch_names_in(const fs::path& folder) {
  Names names = names_in(folder);
  std::erase_if(names, [](const std::string& name) { return !files::is_scratch_folder_name(name); });
  return names;
}

// Kills the process once the copy in a scratch folder that appears in `folder` holds some bytes.
void kill_once_a_copy_is_part_written(const fs::path& folder, const std::string& name) {
  if (!files::is_scratch_folder_name(name)) return;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  const auto written = [&] {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(folder / name / "copy.db", ec);
    return !ec && size > 0;
  };
  while (std::chrono::steady_clock::now() < until && !written()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  std::raise(SIGKILL);
}

// A start as the ordinary user; answers what went wrong, or nothing.
std::string start_as_another_user(const fs::path& data) {
  return testing::text_as_another_user([&] {
           auto started = startup::run_startup(data);
           return started ? std::string() : started.error();
         })
      .value_or("the start did not end well");
}

// The day's copy of a store of some MiB, killed part-way, leaves its scratch folder with the part
// of the copy written in the data folder's "backup". The ordinary user's next start removes it on
// the stick, where it shows as root's and open to all, as on an ordinary disk, and makes the copy
// anew; beside it on the ordinary disk, a folder of another user's (root's) that bears such a name
// stays with what it holds, though anyone may enter it, and nothing is written into it.
TEST(StickForEveryone, ACopyKilledPartWayIsRemovedAtTheNextStart) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as an ordinary user needs root";
  const std::string theirs = ".harvo-scratch-R1o2T3";
  for (const bool stick : {false, true}) {
    const Place place(stick);
    SCOPED_TRACE(place.what());
    if (!place.ready()) GTEST_SKIP() << "no exFAT tools, no loop device, or no right to mount";
    const fs::path data = place.folder() / "data";
    const fs::path backups = data / "backup";
    ASSERT_TRUE(testing::as_another_user([&] {
      auto started = startup::run_startup(data);
      return started && started->db->conn.exec(
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12000) "
                            "INSERT INTO staff (name) SELECT hex(randomblob(500)) FROM n");
    }));
    for (const std::string& name : names_in(backups)) fs::remove(backups / name);
    EXPECT_TRUE(testing::killed_as_another_user([&] {
      const testing::FolderWatcher watcher(backups, kill_once_a_copy_is_part_written);
      (void)startup::run_startup(data);
    }));
    const Names left = scratch_names_in(backups);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_GT(fs::file_size(backups / left[0] / "copy.db"), 0u);
    if (!stick) {
      fs::create_directory(backups / theirs);
      testing::write_file(backups / theirs / "copy.db", "theirs");
      fs::permissions(backups / theirs, fs::perms::all);
    }

    // Nothing is made in a folder of another user's to tell whose it is.
    Names made_in_theirs;
    {
      const testing::FolderWatcher watcher(backups / theirs, [&](const fs::path&, const std::string& name) {
        made_in_theirs.push_back(name);
      });
      EXPECT_EQ(start_as_another_user(data), "");
    }
    EXPECT_EQ(made_in_theirs, Names{});
    EXPECT_EQ(scratch_names_in(backups), stick ? Names{} : Names{theirs});
    EXPECT_EQ(names_in(backups).size(), stick ? 1u : 2u);
    EXPECT_TRUE(fs::exists(backups / ("auto-" + db::daily_label(db::backup_stamp_now()) + ".hrvbk")));
    if (!stick) {
      EXPECT_EQ(read_file(backups / theirs / "copy.db"), "theirs");
    }
  }
}

}  // namespace
}  // namespace harvo::commands
