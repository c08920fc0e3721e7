#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "db/backups.hpp"
#include "db/open_store.hpp"
#include "db/store_files.hpp"
#include "files/read_only_mount.hpp"
#include "update/apply_update.hpp"
#include "update/update_program.hpp"
#include "update/update_state.hpp"

namespace harvo::update {
namespace {

namespace fs = std::filesystem;
using testing::copy_made_by;
using testing::folder_listing;
using testing::MinisignKey;
using testing::TarEntry;
using testing::UpdateProgram;

// A program file, a folder and a file inside it; a successful install must leave exactly these, as
// its listing shows.
const std::vector<TarEntry> kRelease = {{TarEntry::file, "harvo", "program 1.4.0"},
                                        {TarEntry::folder, "manual", ""},
                                        {TarEntry::file, "manual/index.html", "<p>使い方 1.4.0</p>"}};

// Skips when there is too little free space to install, and fails when the fixture's key was not
// made for want of the minisign program.
#define SKIP_WITHOUT_ROOM(p)                                                                      \
  if (!has_install_space((p).program_dir())) GTEST_SKIP() << "less than 500 MiB free"; \
  ASSERT_TRUE((p).key.ok()) << "the minisign program is needed"

TEST(ApplyUpdate, ASignedNewerReleaseIsInstalledAndTheProgramRestarted) {
  UpdateProgram p;
  SKIP_WITHOUT_ROOM(p);
  // The "same version" case gives no_update with "1.3" and the fetch test gives it with "1.3.0",
  // so 1.4.0 is the newer one here.
  p.publish("1.4.0", testing::make_tar(kRelease, true), p.key);
  // An empty path from copy_made_by means no copy was made while the call ran.
  const fs::path copy = copy_made_by(p, [&] { EXPECT_EQ(p.call("apply_update"), R"({"ok":"ok"})"); });
  EXPECT_EQ(folder_listing(p.program_dir()), "harvo = program 1.4.0\nmanual/\nmanual/index.html = <p>使い方 1.4.0</p>\n");
  EXPECT_EQ(p.app.restarts, std::vector<fs::path>{p.program_dir() / "harvo"});
  ASSERT_FALSE(copy.empty());
  // The copy is checked against the live data folder and must come out with kind "ok".
  auto check = db::check_backup(copy, p.data_dir());
  ASSERT_TRUE(check);
  EXPECT_EQ(check->kind, "ok");
}

TEST(ApplyUpdate, RefusalsLeaveTheProgramFolderAsItWas) {
  struct Case {
    const char* name;
    const char* result;
    std::function<void(UpdateProgram&, const MinisignKey& stranger)> arrange;
  };
  // One unsigned tar shared by the cases, each of which signs or corrupts it as it needs.
  const std::string good = testing::make_tar(kRelease);
  const std::vector<Case> cases = {
      {"signed by another key", "install_failed",
       [&](UpdateProgram& p, const MinisignKey& stranger) { p.publish("1.4.0", good, stranger); }},
      {"bytes changed after signing", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         p.publish("1.4.0", good, p.key);
         std::string tampered = good;
         // One byte of the program file's content changes after signing, so the signature no
         // longer matches the served package.
         tampered[tampered.find("program 1.4.0")] = 'P';
         p.server.set_package(tampered);
       }},
      {"a signed package with an entry outside the folder", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         auto entries = kRelease;
         entries.push_back({TarEntry::file, "../outside", "x"});
         p.publish("1.4.0", testing::make_tar(entries), p.key);
       }},
      {"a signed package with a link leading out", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         auto entries = kRelease;
         // The link target climbs three levels from manual/etc and so ends outside the program
         // folder.
         entries.push_back({TarEntry::link, "manual/etc", "../../../etc"});
         p.publish("1.4.0", testing::make_tar(entries), p.key);
       }},
      {"the package is missing", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         p.publish("1.4.0", good, p.key);
         p.server.set_package("");
       }},
      {"the same version", "no_update", [&](UpdateProgram& p, const MinisignKey&) { p.publish("1.3", good, p.key); }},
      {"an older version", "no_update",
       [&](UpdateProgram& p, const MinisignKey&) { p.publish("1.2.9", good, p.key); }},
      {"the server fails", "offline", [&](UpdateProgram& p, const MinisignKey&) { p.server.set_manifest("{}", 500); }},
      {"the manifest is larger than any manifest", "offline",
       [&](UpdateProgram& p, const MinisignKey&) { p.server.set_manifest(std::string(std::size_t{2} << 20, ' ')); }},
      {"the manifest is no JSON", "offline",
       [&](UpdateProgram& p, const MinisignKey&) { p.server.set_manifest("<html>"); }},
      {"no release for this platform", "offline",
       [&](UpdateProgram& p, const MinisignKey&) {
         // Only windows-x86_64 is listed; the plain HTTP case below shows that the key this
         // program looks for is linux-x86_64.
         p.server.set_manifest(R"({"version":"1.4.0","platforms":{"windows-x86_64":{"url":"x","signature":"y"}}})");
       }},
      {"nothing listens", "offline",
       [&](UpdateProgram& p, const MinisignKey&) {
         std::string gone;
         {
           // The server is destroyed at the end of this scope, so its URL then points where
           // nothing listens.
           testing::ReleaseServer closed;
           gone = closed.url("/latest.json");
         }
         p.app.settings.endpoint = gone;
       }},
      {"the package would come over plain HTTP from another host", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         // The signature is genuine, made with p.key over the good tar, so only the plain HTTP URL
         // to another host can cause the refusal. The manifest was read, so the answer is
         // install_failed, not offline.
         p.server.set_manifest(R"({"version":"1.4.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.2:1/harvo.tar",)"
                               R"("signature":")" + p.key.sign(good) + "\"}}}");
       }},
  };
  // A second key whose signatures never match the one the updater trusts.
  MinisignKey stranger;
  for (const Case& c : cases) {
    // Each case gets a fresh fixture, so files left by one case cannot change another's listing.
    UpdateProgram p;
    SKIP_WITHOUT_ROOM(p);
    c.arrange(p, stranger);
    std::string before = folder_listing(p.program_dir());
    const fs::path copy = copy_made_by(
        p, [&] { EXPECT_EQ(p.call("apply_update"), std::string(R"({"ok":")") + c.result + "\"}") << c.name; });
    EXPECT_EQ(folder_listing(p.program_dir()), before) << c.name;
    EXPECT_TRUE(p.app.restarts.empty()) << c.name;
    // Exactly one entry beside the program folder means no staging or old folder was left behind.
    std::size_t beside = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.program_dir().parent_path())) ++beside;
    EXPECT_EQ(beside, 1u) << c.name << ": nothing is left beside the program folder";
    // The copy made before asking the updater stays.
    EXPECT_FALSE(copy.empty()) << c.name;
  }
}

TEST(ApplyUpdate, OtherCommandsAreServedWhileTheReleaseIsFetched) {
  UpdateProgram p;
  SKIP_WITHOUT_ROOM(p);
  p.publish("1.3.0", testing::make_tar(kRelease), p.key);
  std::promise<void> release_manifest;
  std::shared_future<void> released = release_manifest.get_future().share();
  std::promise<void> manifest_asked;
  // The server first signals that the manifest was asked for, then blocks until the test releases
  // it.
  p.server.before_manifest = [&] {
    manifest_asked.set_value();
    released.wait();
  };
  std::promise<commands::Reply> answered;
  // The reply comes later through the callback, so the handler can be awaited from this thread.
  ASSERT_TRUE(p.dispatcher.invoke_handler("apply_update", json::Object{}, false, p.services(),
                                          [&](commands::Reply r) { answered.set_value(std::move(r)); }));
  manifest_asked.get_future().wait();
  // The updater is on the network now: the store is not locked.
  EXPECT_EQ(p.call("set_update_check", R"({"on":false})"), R"({"ok":null})");
  release_manifest.set_value();
  auto reply = answered.get_future().get();
  ASSERT_TRUE(reply);
  // 1.3.0 equals the installed version, so the fetch ends with no_update.
  EXPECT_EQ(*reply, R"("no_update")");
}

// The host goes away (the window is closed) while the updater waits for the server: the work is
// stopped and has ended, answered and left the program as it was, before the host is gone.
TEST(ApplyUpdate, AHostThatGoesAwayStopsTheWorkAndOutlivesIt) {
  struct Case {
    const char* name;
    // A pointer to member that picks which server hook blocks: the manifest one or the package
    // one.
    std::function<void()> testing::ReleaseServer::*held;
    const char* result;
  };
  const Case cases[] = {{"the manifest is on its way", &testing::ReleaseServer::before_manifest, "offline"},
                        {"the package is on its way", &testing::ReleaseServer::before_package, "install_failed"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UpdateProgram p;
    SKIP_WITHOUT_ROOM(p);
    p.publish("1.4.0", testing::make_tar(kRelease), p.key);
    // No timeout of the updater's own can end the wait while the host goes away.
    p.app.settings.check_timeout = p.app.settings.download_timeout = std::chrono::hours(1);
    std::promise<void> asked;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The server answers only after the host is gone: the future is its own copy.
    p.server.*c.held = [&asked, released] {
      asked.set_value();
      released.wait();
    };
    const std::string before = folder_listing(p.program_dir());
    std::optional<commands::Reply> answer;
    // This task plays the host: its BackgroundTasks is destroyed as soon as the server has been
    // asked. The handler's work must be stopped and answered before that happens.
    auto host_gone = std::async(std::launch::async, [&] {
      platform::BackgroundTasks tasks;
      commands::Services services = p.services();
      services.tasks = &tasks;
      EXPECT_TRUE(p.dispatcher.invoke_handler("apply_update", json::Object{}, false, services,
                                              [&](commands::Reply r) { answer = std::move(r); }));
      asked.get_future().wait();
    });
    // A guard, not a measure: the stop takes about a second, a host that waits for the server an hour.
    const bool ended = host_gone.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    // The server is released before any assertion, so both threads can end even when the test
    // fails.
    release.set_value();
    host_gone.wait();
    ASSERT_TRUE(ended) << "the host waited for the server instead of stopping the work";
    // The answer was set before host_gone finished, so the callback ran before the host's tasks
    // were destroyed.
    ASSERT_TRUE(answer) << "the work was still running when its host was gone";
    ASSERT_TRUE(*answer) << answer->error();
    // A stop while the manifest is pending answers offline; a stop while the package is pending
    // answers install_failed.
    EXPECT_EQ(**answer, std::string("\"") + c.result + "\"");
    EXPECT_EQ(folder_listing(p.program_dir()), before);
    EXPECT_TRUE(p.app.restarts.empty());
  }
}

TEST(Updater, OnlyHttpsOutsideTheTestsLoopback) {
  // The default settings must make an updater unless they name no program folder.
  EXPECT_TRUE(Updater::make(program_updater_settings()) || program_updater_settings().program_dir.empty());
  UpdaterSettings s = program_updater_settings();
  s.program_dir = "/opt/harvo";
  s.program_file = "harvo";
  EXPECT_TRUE(Updater::make(s));
  // Refused in turn: plain HTTP to a public host, plain HTTP to loopback without the allowance,
  // other schemes, https with no host and a bare relative name.
  for (const char* url : {"http://updates.harvo.jp/latest.json", "http://127.0.0.1:8080/latest.json",
                          "ftp://127.0.0.1/x", "file:///etc/passwd", "https://", "latest.json"}) {
    s.endpoint = url;
    EXPECT_FALSE(Updater::make(s)) << url;
  }
  s.allow_loopback_http = true;
  s.endpoint = "http://127.0.0.1:8080/latest.json";
  EXPECT_TRUE(Updater::make(s));
  for (const char* url : {"http://localhost:8080/x", "http://127.0.0.1:80@example.com/x", "http://10.0.0.1/x"}) {
    s.endpoint = url;
    EXPECT_FALSE(Updater::make(s)) << url;
  }
}

// A store shown as it lies (here on a disk mounted read-only) is left as it lies by an update: no
// copy is tried in its folder, so the update is not stopped for the room there.
TEST(ApplyUpdate, AStoreShownAsItLiesIsLeftAsItLies) {
  UpdateProgram p;
  SKIP_WITHOUT_ROOM(p);
  p.app.has_updater = false;
  p.db().conn = db::Connection();  // the program ended, to start again on the read-only disk
  testing::ReadOnlyMount mount(p.data_dir());
  if (!mount.read_only()) GTEST_SKIP() << "no right to mount the data folder read-only";
  auto opened = db::open_store_db(p.data_dir());
  // The store must open, yet report that it refuses writes.
  ASSERT_TRUE(opened && opened->conn.write_refusal());
  p.db().conn = std::move(opened->conn);
  const std::string before = folder_listing(p.data_dir());
  // not_ready, and the data folder keeps its listing: no copy of the store was attempted there.
  EXPECT_EQ(p.call("apply_update"), R"({"ok":"not_ready"})");
  EXPECT_EQ(folder_listing(p.data_dir()), before);
}

}  // namespace
}  // namespace harvo::update
