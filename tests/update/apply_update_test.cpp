#include <gtest/gtest.h>

#include <future>

#include "db/backups.hpp"
#include "update/apply_update.hpp"
#include "update/update_program.hpp"
#include "update/update_state.hpp"

namespace harvo::update {
namespace {

namespace fs = std::filesystem;
using testing::folder_listing;
using testing::MinisignKey;
using testing::TarEntry;
using testing::UpdateProgram;

const std::vector<TarEntry> kRelease = {{TarEntry::file, "harvo", "program 1.4.0"},
                                        {TarEntry::folder, "manual", ""},
                                        {TarEntry::file, "manual/index.html", "<p>使い方 1.4.0</p>"}};

#define SKIP_WITHOUT_ROOM(p)                                                                      \
  if (!has_install_space((p).program_dir())) GTEST_SKIP() << "less than 500 MiB free"; \
  ASSERT_TRUE((p).key.ok()) << "the minisign program is needed"

TEST(ApplyUpdate, ASignedNewerReleaseIsInstalledAndTheProgramRestarted) {
  UpdateProgram p;
  SKIP_WITHOUT_ROOM(p);
  p.publish("1.4.0", testing::make_tar(kRelease, true), p.key);
  EXPECT_EQ(p.call("apply_update"), R"({"ok":"ok"})");
  EXPECT_EQ(folder_listing(p.program_dir()), "harvo = program 1.4.0\nmanual/\nmanual/index.html = <p>使い方 1.4.0</p>\n");
  EXPECT_EQ(p.app.restarts, std::vector<fs::path>{p.program_dir() / "harvo"});
  fs::path copy = before_update_copy_path(p.data_dir(), db::backup_stamp_now());
  EXPECT_EQ(db::check_backup(copy).kind, "ok");
}

TEST(ApplyUpdate, RefusalsLeaveTheProgramFolderAsItWas) {
  struct Case {
    const char* name;
    const char* result;
    std::function<void(UpdateProgram&, const MinisignKey& stranger)> arrange;
  };
  const std::string good = testing::make_tar(kRelease);
  const std::vector<Case> cases = {
      {"signed by another key", "install_failed",
       [&](UpdateProgram& p, const MinisignKey& stranger) { p.publish("1.4.0", good, stranger); }},
      {"bytes changed after signing", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         p.publish("1.4.0", good, p.key);
         std::string tampered = good;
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
         p.server.set_manifest(R"({"version":"1.4.0","platforms":{"windows-x86_64":{"url":"x","signature":"y"}}})");
       }},
      {"nothing listens", "offline",
       [&](UpdateProgram& p, const MinisignKey&) {
         std::string gone;
         {
           testing::ReleaseServer closed;
           gone = closed.url("/latest.json");
         }
         p.app.settings.endpoint = gone;
       }},
      {"the package would come over plain HTTP from another host", "install_failed",
       [&](UpdateProgram& p, const MinisignKey&) {
         p.server.set_manifest(R"({"version":"1.4.0","platforms":{"linux-x86_64":{"url":"http://127.0.0.2:1/harvo.tar",)"
                               R"("signature":")" + p.key.sign(good) + "\"}}}");
       }},
  };
  MinisignKey stranger;
  for (const Case& c : cases) {
    UpdateProgram p;
    SKIP_WITHOUT_ROOM(p);
    c.arrange(p, stranger);
    std::string before = folder_listing(p.program_dir());
    EXPECT_EQ(p.call("apply_update"), std::string(R"({"ok":")") + c.result + "\"}") << c.name;
    EXPECT_EQ(folder_listing(p.program_dir()), before) << c.name;
    EXPECT_TRUE(p.app.restarts.empty()) << c.name;
    std::size_t beside = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(p.program_dir().parent_path())) ++beside;
    EXPECT_EQ(beside, 1u) << c.name << ": nothing is left beside the program folder";
    // The copy made before asking the updater stays.
    EXPECT_TRUE(fs::exists(before_update_copy_path(p.data_dir(), db::backup_stamp_now()))) << c.name;
  }
}

TEST(ApplyUpdate, OtherCommandsAreServedWhileTheReleaseIsFetched) {
  UpdateProgram p;
  SKIP_WITHOUT_ROOM(p);
  p.publish("1.3.0", testing::make_tar(kRelease), p.key);
  std::promise<void> release_manifest;
  std::shared_future<void> released = release_manifest.get_future().share();
  std::promise<void> manifest_asked;
  p.server.before_manifest = [&] {
    manifest_asked.set_value();
    released.wait();
  };
  std::promise<commands::Reply> answered;
  ASSERT_TRUE(p.dispatcher.invoke_handler("apply_update", json::Object{}, false, p.services(),
                                          [&](commands::Reply r) { answered.set_value(std::move(r)); }));
  manifest_asked.get_future().wait();
  // The updater is on the network now: the store is not locked.
  EXPECT_EQ(p.call("set_update_check", R"({"on":false})"), R"({"ok":null})");
  release_manifest.set_value();
  auto reply = answered.get_future().get();
  ASSERT_TRUE(reply);
  EXPECT_EQ(*reply, R"("no_update")");
}

TEST(Updater, OnlyHttpsOutsideTheTestsLoopback) {
  EXPECT_TRUE(Updater::make(program_updater_settings()) || program_updater_settings().program_dir.empty());
  UpdaterSettings s = program_updater_settings();
  s.program_dir = "/opt/harvo";
  s.program_file = "harvo";
  EXPECT_TRUE(Updater::make(s));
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

}  // namespace
}  // namespace harvo::update
