// Two programs on one data folder (two accounts on a group-writable folder or on a share mounted
// for everyone, or the user's own second start): while one has the store open, the other, a sync
// program or the user by hand puts another store file under the store's name. The first program
// still shows the store it had; no save of it is answered "ok" from then on, since none would be
// there at its next start, and its words say so and what to do. What a new start finds is what the
// answers said. Beside it: two programs with no replacement keep both programs' saves, and the
// program's own restore goes on saving.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "commands/made_copy.hpp"
#include "commands/store_commands_fixture.hpp"
#include "db/log_files.hpp"
#include "db/temp_folder.hpp"
#include "files/another_user.hpp"
#include "files/stick_for_everyone.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;
using testing::path_arg;
using testing::StartedProgram;

// A save refused so, with what the user reads beside it chosen by its kind: nothing but its words.
constexpr const char* kReplaced =
    R"({"err":"店のデータのファイルが、このソフトの外で入れかえられたか移されたため、変更は保存していません。)"
    R"(画面に出ているのは入れかわる前のデータです。このソフトを閉じて、もう一度開いてください。","kind":"place"})";

std::string staff_save(const std::string& name) {
  return R"({"input":{"name":")" + name +
         R"(","employment":"part","status":"active","availableWeekdays":127,"fixedWeekdays":0,"roleIds":[1]}})";
}

// A reply as told: "ok" for any value, or the reply itself.
std::string told(const std::string& reply) { return reply.starts_with(R"({"ok":)") ? "ok" : reply; }

// The people of the store on screen, by name.
std::string people(StartedProgram& p) {
  auto v = p.conn().query_value<std::optional<std::string>>(
      "SELECT group_concat(name, ',') FROM (SELECT name FROM staff ORDER BY name)");
  return v ? v->value_or("") : "<" + v.error().message + ">";
}

// A company edit of the document in profile 1's store, with the revision it holds.
std::string company_edit(StartedProgram& p) {
  const auto revision = p.conn().query_value<std::int64_t>("SELECT revision FROM company_state WHERE id = 1");
  if (!revision) return "no company document";
  return p.answer("company_command", R"({"op":"add_store","year":2026,"month":4,"revision":)" +
                                         std::to_string(*revision) + R"(,"payload":{"name":"新店","templateId":1}})");
}

// The first program has the store open with "いま" saved; `act` then runs beside it (in a second
// program on the same folder, or by hand), and the first one saves "あと". A copy holding "控え" is
// at hand.
struct Case {
  const char* what;
  bool second_store;  // both work on the store added as profile 2
  bool company;       // the first one's save is a company edit
  std::function<void(StartedProgram& first, StartedProgram& second, const fs::path& copy)> act;
  bool refused;
  std::string after_a_start;  // the people a new start of the first program shows
};

TEST(StoreReplacedElsewhere, NoSaveIsAnsweredOkIntoAStoreThatIsNotTheOneKept) {
  testing::TempFolder user;
  const fs::path copy = testing::made_copy(user.path(), "INSERT INTO staff (name) VALUES ('控え')");
  const auto restores = [](StartedProgram& who, const fs::path& c) {
    ASSERT_EQ(who.call("restore_backup", path_arg(c)), R"({"ok":null})");
  };
  const std::vector<Case> cases = {
      {"another program restores a copy", false, false,
       [&](StartedProgram&, StartedProgram& second, const fs::path& c) { restores(second, c); }, true, "控え"},
      {"another program restores a copy of the second store", true, false,
       [&](StartedProgram&, StartedProgram& second, const fs::path& c) { restores(second, c); }, true, "控え"},
      {"another program restores a copy under the company's document", false, true,
       [&](StartedProgram&, StartedProgram& second, const fs::path& c) { restores(second, c); }, true, "控え"},
      // As a sync program mirrors the folder of another machine, where no log lies beside the store.
      {"a copy put in place by hand, its log gone with the store", false, false,
       [](StartedProgram& first, StartedProgram&, const fs::path& c) {
         const fs::path store = first.dir() / "shift.db";
         fs::copy_file(c, first.dir() / "同期中.db");
         fs::rename(first.dir() / "同期中.db", store);
         fs::remove(db::wal_path(store));
         fs::remove(db::shm_path(store));
       },
       true, "控え"},
      {"another program saves too", false, false,
       [](StartedProgram&, StartedProgram& second, const fs::path&) {
         ASSERT_EQ(told(second.call("save_staff", staff_save("となり"))), "ok");
       },
       false, "あと,いま,となり"},
      {"another program saves in the second store too", true, false,
       [](StartedProgram&, StartedProgram& second, const fs::path&) {
         ASSERT_EQ(told(second.call("save_staff", staff_save("となり"))), "ok");
       },
       false, "あと,いま,となり"},
      {"another program beside the company's document, nothing replaced", false, true,
       [](StartedProgram&, StartedProgram&, const fs::path&) {}, false, "いま"},
      {"the program restores the copy itself", false, false,
       [&](StartedProgram& first, StartedProgram&, const fs::path& c) { restores(first, c); }, false, "あと,控え"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartedProgram first;
    if (c.second_store) {
      ASSERT_EQ(first.call("create_store_profile", R"({"name":"駅前店"})"), R"({"ok":2})");
      ASSERT_EQ(first.call("switch_store_profile", R"({"id":2})"), R"({"ok":null})");
    }
    ASSERT_EQ(told(first.call("save_staff", staff_save("いま"))), "ok");
    if (c.company) {
      ASSERT_EQ(first.call("company_enable"), R"({"ok":null})");
    }
    const auto save = [&](const std::string& name) {
      return c.company ? company_edit(first) : first.answer("save_staff", staff_save(name));
    };
    {
      StartedProgram second = StartedProgram::beside(first);
      c.act(first, second, copy);
      if (c.refused) {
        EXPECT_EQ(save("あと"), kReplaced);
        // Every later save too, and the store on screen is still the one it had.
        EXPECT_EQ(save("もっとあと"), kReplaced);
        EXPECT_EQ(people(first), "いま");
      } else {
        EXPECT_EQ(told(save("あと")), "ok");
      }
    }
    first.restart();
    EXPECT_EQ(people(first), c.after_a_start);
    // The store shown at the new start takes saves again (the copy holds no company document).
    EXPECT_EQ(told(c.refused ? first.call("save_staff", staff_save("次")) : save("次")), "ok");
  }
}

// The program of another account on the same data folder, in a process of its own with that
// account's ids. It is made before this process opens any store, so that it shares none of this
// process's SQLite state, and does its work (starting the program on the folder, say) once told to.
class AnotherAccountsProgram {
 public:
  explicit AnotherAccountsProgram(const std::function<std::string()>& work) {
    int go[2], answer[2];
    if (::pipe(go) != 0) return;
    if (::pipe(answer) != 0) {
      ::close(go[0]);
      ::close(go[1]);
      return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(go[1]);
      ::close(answer[0]);
      char c = 0;
      if (!testing::detail::become_another_user() || ::read(go[0], &c, 1) != 1) ::_exit(1);
      const std::string text = work();
      const bool sent = ::write(answer[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
      ::_exit(sent ? 0 : 1);
    }
    ::close(go[0]);
    ::close(answer[1]);
    go_ = go[1];
    answer_ = answer[0];
  }
  ~AnotherAccountsProgram() { (void)finish(); }
  AnotherAccountsProgram(const AnotherAccountsProgram&) = delete;
  AnotherAccountsProgram& operator=(const AnotherAccountsProgram&) = delete;

  // Does the work now; what it answered, or nothing where it could not.
  std::optional<std::string> run() {
    if (pid_ <= 0 || ::write(go_, "!", 1) != 1) return std::nullopt;
    return finish();
  }

 private:
  std::optional<std::string> finish() {
    if (pid_ <= 0) return std::nullopt;
    ::close(go_);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(answer_, buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
    ::close(answer_);
    int status = 0;
    const bool ended = ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    pid_ = -1;
    if (!ended) return std::nullopt;
    return text;
  }
  pid_t pid_ = -1;
  int go_ = -1;
  int answer_ = -1;
};

// Where two accounts keep one data folder, made as root: a folder that their group may write in
// (its new entries the group's, the store's file the group may write), or a stick mounted for
// everyone.
class SharedPlace {
 public:
  explicit SharedPlace(bool stick) {
    fs::permissions(root_.path(), fs::perms(0755));  // the other account passes through
    fs::create_directory(root_ / "place");
    if (stick) {
      disk_.emplace(root_ / "stick.img", root_ / "place");
      fs::create_directory(folder());
      return;
    }
    fs::create_directory(folder());
    ready_ = ::chown(folder().c_str(), 0, testing::kAnotherGroup) == 0 && ::chmod(folder().c_str(), 02775) == 0;
    // The group's own store, as its administrator set it up: SQLite makes a store file that only its
    // owner may write, and its log files as the store file.
    testing::write_file(folder() / "shift.db", "");
    ready_ = ready_ && ::chmod((folder() / "shift.db").c_str(), 0664) == 0;
  }
  bool ready() const { return disk_ ? disk_->mounted() : ready_; }
  fs::path folder() const { return root_ / "place" / "共有"; }

 private:
  testing::TempFolder root_;
  std::optional<testing::StickForEveryone> disk_;
  bool ready_ = false;
};

// What every account makes in a folder that their group shares is the group's to write.
class GroupUmask {
 public:
  GroupUmask() : old_(::umask(002)) {}
  ~GroupUmask() { ::umask(old_); }
  GroupUmask(const GroupUmask&) = delete;
  GroupUmask& operator=(const GroupUmask&) = delete;

 private:
  mode_t old_;
};

// Two accounts on one data folder: while the first one's program has the store open, the second
// one's restores a copy (or only saves). Each account's program is a process of its own, the
// second one's an ordinary user's, whom the system refuses what the folder's rights refuse.
TEST(StoreReplacedElsewhere, TwoAccountsOnOneFolder) {
  if (!testing::may_act_as_another_user()) GTEST_SKIP() << "acting as another account needs root";
  testing::TempFolder user;
  fs::permissions(user.path(), fs::perms(0755));
  const fs::path copy = testing::made_copy(user.path(), "INSERT INTO staff (name) VALUES ('控え')");
  fs::permissions(copy, fs::perms(0644));
  std::string skipped;
  for (const bool stick : {false, true}) {
    for (const bool restores : {true, false}) {
      const std::string what = std::string(stick ? "a stick mounted for everyone" : "a folder the group may write in") +
                               (restores ? ", the other account restores" : ", the other account saves");
      SCOPED_TRACE(what);
      GroupUmask umask;
      SharedPlace place(stick);
      if (!place.ready()) {
        skipped += " " + what;
        continue;
      }
      const fs::path folder = place.folder();
      AnotherAccountsProgram second([folder, copy, restores] {
        StartedProgram theirs = StartedProgram::on(folder);
        return told(restores ? theirs.call("restore_backup", path_arg(copy))
                             : theirs.call("save_staff", staff_save("となり")));
      });
      StartedProgram first = StartedProgram::on(folder);
      ASSERT_EQ(told(first.call("save_staff", staff_save("いま"))), "ok");
      ASSERT_EQ(second.run(), "ok") << "the other account's program";
      const std::string save = first.answer("save_staff", staff_save("あと"));
      if (restores) {
        EXPECT_EQ(save, kReplaced);
      } else {
        EXPECT_EQ(told(save), "ok");
      }
      first.restart();
      EXPECT_EQ(people(first), restores ? "控え" : "あと,いま,となり");
    }
  }
  if (!skipped.empty()) GTEST_SKIP() << "no right to mount or to give the folder to the group:" << skipped;
}

}  // namespace
}  // namespace harvo::commands
