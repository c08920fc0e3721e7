/*
 * Drives the open_manual command through the Dispatcher, with a FakeApp in place of the system, so
 * each test sees exactly which file the command asked to open. Every test gets a fresh folder
 * holding manual/index.html and manual/upgrade-1.3.html, and the FakeApp reports that folder as
 * the program's directory. The tests cover which page each mode picks, the refusal of any other
 * mode, missing pages and folders, a failing opener, a mode of the wrong type, and the manual the
 * build installs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <unistd.h>
#include <vector>

#include "commands/dispatcher.hpp"
#include "json/parse.hpp"

namespace harvo::commands {
namespace {

namespace fs = std::filesystem;

// Records what the command asked the system to open; can be told to fail.
class FakeApp : public platform::App {
 public:
  fs::path dir;
  bool opener_fails = false;
  std::vector<std::string> opened;

  // Fails without recording anything when opener_fails is set, so the tests can tell a refused
  // open from one that never happened.
  Expected<void, std::string> open_with_system(const std::string& target) override {
    if (opener_fails) return std::unexpected("no program for this file");
    opened.push_back(target);
    return {};
  }
  fs::path program_dir() const override { return dir; }
};

class OpenManual : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep concurrent runs and separate tests out of each
    // other's folder; remove_all first clears what an interrupted run left behind.
    root = fs::temp_directory_path() / ("harvo-manual-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "manual");
    std::ofstream(root / "manual" / "index.html") << "<html></html>";
    std::ofstream(root / "manual" / "upgrade-1.3.html") << "<html></html>";
    app.dir = root;
    services.app = &app;
  }
  void TearDown() override { fs::remove_all(root); }

  // The parse result is dereferenced unchecked, so every caller passes well-formed JSON.
  Reply call(const std::string& args_json) {
    return dispatcher.invoke("open_manual", *json::parse(args_json), services);
  }

  fs::path root;
  FakeApp app;
  Services services;
  Dispatcher dispatcher;
};

TEST_F(OpenManual, OpensThePageOfTheMode) {
  struct Case {
    const char* args;
    const char* page;
  };
  for (const Case& c : {Case{"{}", "index.html"}, Case{R"({"mode":null})", "index.html"},
                        Case{R"({"mode":"company"})", "upgrade-1.3.html"}}) {
    app.opened.clear();
    Reply reply = call(c.args);
    ASSERT_TRUE(reply) << c.args << ": " << reply.error();
    EXPECT_EQ(*reply, "null");
    ASSERT_EQ(app.opened.size(), 1u) << c.args;
    EXPECT_EQ(fs::path(app.opened[0]), root / "manual" / c.page) << c.args;
  }
}

TEST_F(OpenManual, RefusesAnyOtherModeAndOpensNothing) {
  // Only the exact text company is taken: a change of case, an empty string, the other page's own
  // name and a leading space are each refused.
  for (const char* args : {R"({"mode":"Company"})", R"({"mode":""})", R"({"mode":"index"})", R"({"mode":" company"})"}) {
    Reply reply = call(args);
    ASSERT_FALSE(reply) << args;
    EXPECT_EQ(reply.error(), "使い方の画面を選び直してください") << args;
  }
  EXPECT_TRUE(app.opened.empty());
}

// A page that is not there is told with where it should lie: nothing else tells the user.
TEST_F(OpenManual, AMissingPageIsNotFound) {
  const auto not_found = [&](const char* page) {
    return "使い方の紙（" + (root / "manual" / page).string() + "）が見つかりませんでした";
  };
  fs::remove(root / "manual" / "upgrade-1.3.html");
  Reply reply = call(R"({"mode":"company"})");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), not_found("upgrade-1.3.html"));
  EXPECT_EQ(reply.error().kind, FailureKind::refused);
  // The other page is still there and still opens.
  EXPECT_TRUE(call("{}"));

  fs::remove_all(root / "manual");
  // With the whole folder gone, each mode reports the full path of its own page.
  for (auto [args, page] : {std::pair{"{}", "index.html"}, std::pair{R"({"mode":"company"})", "upgrade-1.3.html"}}) {
    Reply missing = call(args);
    ASSERT_FALSE(missing) << args;
    EXPECT_EQ(missing.error(), not_found(page)) << args;
  }
  // The single entry comes from the {} call that succeeded after the first removal; no refused
  // call recorded anything.
  EXPECT_EQ(app.opened.size(), 1u);

  app.dir.clear();  // the system could not tell where the program is
  Reply unknown = call("{}");
  ASSERT_FALSE(unknown);
  // With no program folder there is no path to show, so the message drops the bracketed location.
  EXPECT_EQ(unknown.error(), "使い方の紙が見つかりませんでした");
}

TEST_F(OpenManual, AFailedOpenerIsReported) {
  app.opener_fails = true;
  Reply reply = call("{}");
  ASSERT_FALSE(reply);
  EXPECT_EQ(reply.error(), "使い方の紙（" + (root / "manual" / "index.html").string() + "）を開けませんでした");
  EXPECT_EQ(reply.error().kind, FailureKind::refused);
}

TEST_F(OpenManual, AModeThatIsNoTextNeverReachesTheBody) {
  Reply reply = call(R"({"mode":3})");
  ASSERT_FALSE(reply);
  // Matched as a substring because the reply carries more than the argument check's words.
  EXPECT_NE(reply.error().find("invalid args `mode` for command `open_manual`"), std::string::npos) << reply.error();
  EXPECT_TRUE(app.opened.empty());
}

// The build puts the manual beside the program, where the command looks for it.
TEST_F(OpenManual, FindsTheManualInstalledBesideTheBuiltProgram) {
  // HARVO_BINARY_DIR comes from the build, so this holds only where both manual pages were
  // installed beside the built program.
  app.dir = HARVO_BINARY_DIR;
  for (const char* args : {"{}", R"({"mode":"company"})"}) {
    Reply reply = call(args);
    EXPECT_TRUE(reply) << args << ": " << (reply ? "" : reply.error());
  }
  EXPECT_EQ(app.opened.size(), 2u);
}

}  // namespace
}  // namespace harvo::commands
