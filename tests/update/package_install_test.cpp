/*
 * Checks `install_package` and `check_package` against tar archives that `make_tar` builds in
 * memory. Each test first lays down a program folder holding version 1.3.0, then compares
 * `folder_listing` before and after the install. A good package replaces the folder's contents and
 * leaves nothing else in the temp folder. A package with a bad entry is refused by
 * `check_package`, with a reason, and the install then changes nothing. A failure during
 * unpacking, an input that is not an archive, or an unusable target folder also leaves the running
 * version in place.
 */
#include <gtest/gtest.h>

#include "update/package_install.hpp"
#include "update/release_fixture.hpp"

namespace harvo::update {
namespace {

namespace fs = std::filesystem;
using testing::folder_listing;
using testing::TarEntry;

// A regular file named like the program file that the tests pass to `install_package`; `make_tar`
// gives it mode 0755 because its path ends with "harvo". Refusal cases start with it so that only
// their second entry can be the cause.
const TarEntry kProgram{TarEntry::file, "harvo", "program 1.4.0"};

TEST(PackageInstall, UnpacksBesideAndSwapsIn) {
  testing::TempFolder tmp;
  // A non-ASCII folder name, so the install has to handle multibyte path characters.
  fs::path dir = tmp / "ハルボ";
  testing::lay_program_folder(dir);
  // The same folder is installed twice, first from a plain tar and then from a gzip one. Both runs
  // carry identical contents, so the same expected listing must hold after each.
  for (bool gzip : {false, true}) {
    // The archive mixes "./"-prefixed and bare paths. It declares "lib/sub" without a "lib" entry,
    // and it has two relative links, one climbing from "lib/sub" to a target that stays inside the
    // folder.
    std::string tar = testing::make_tar({{TarEntry::folder, "./", ""},
                                         {TarEntry::file, "./harvo", "program 1.4.0"},
                                         {TarEntry::folder, "manual", ""},
                                         {TarEntry::file, "manual/index.html", "<p>使い方 1.4.0</p>"},
                                         {TarEntry::folder, "lib/sub", ""},
                                         {TarEntry::file, "lib/libx.so.1", "lib"},
                                         {TarEntry::link, "lib/libx.so", "libx.so.1"},
                                         {TarEntry::link, "lib/sub/up", "../libx.so.1"}},
                                        gzip);
    auto r = install_package(tar, dir, "harvo");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(folder_listing(dir),
              "harvo = program 1.4.0\nlib/\nlib/libx.so -> libx.so.1\nlib/libx.so.1 = lib\nlib/sub/\n"
              "lib/sub/up -> ../libx.so.1\nmanual/\nmanual/index.html = <p>使い方 1.4.0</p>\n");
    // The program file must come out executable, from the 0755 mode given in the archive.
    EXPECT_TRUE((fs::status(dir / "harvo").permissions() & fs::perms::owner_exec) != fs::perms::none);
    // Nothing is left beside the folder: no unpacking folder, no old folder.
    std::size_t beside = 0;
    // Counts the temp folder's entries; anything besides `dir` would be a leftover unpacking or
    // old folder.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++beside;
    EXPECT_EQ(beside, 1u);
  }
}

TEST(PackageInstall, EntriesThatCouldReachOutsideAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* name;
    std::vector<TarEntry> entries;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"absolute path", {kProgram, {TarEntry::file, "/tmp/harvo-escaped", "x"}}, "outside the program folder"},
      {"dot-dot", {kProgram, {TarEntry::file, "manual/../../escaped", "x"}}, "outside the program folder"},
      {"dot-dot at the start", {kProgram, {TarEntry::file, "../escaped", "x"}}, "outside the program folder"},
      {"absolute link", {kProgram, {TarEntry::link, "etc", "/etc"}}, "link leading outside"},
      {"link climbing out", {kProgram, {TarEntry::link, "manual/up", "../../.."}}, "link leading outside"},
      {"link with dot-dot after a name", {kProgram, {TarEntry::link, "l", "manual/../.."}}, "link leading outside"},
      {"writing through a link", {kProgram, {TarEntry::link, "m", "manual"}, {TarEntry::file, "m/x", "x"}},
       "through a link"},
      {"hard link", {kProgram, {TarEntry::hardlink, "copy", "/etc/passwd"}}, "hard link"},
      {"fifo", {kProgram, {TarEntry::fifo, "pipe", ""}}, "no file, folder or link"},
      {"root given as a file", {kProgram, {TarEntry::file, ".", "x"}}, "outside the program folder"},
      {"no program file", {{TarEntry::file, "manual/index.html", "x"}}, "no program file"},
      {"program as a link", {{TarEntry::link, "harvo", "manual"}}, "no program file"},
  };
  // Each case gets a fresh temp folder, so a leftover from one case cannot satisfy or break
  // another.
  for (const Case& c : cases) {
    testing::TempFolder tmp;
    fs::path dir = tmp / "app";
    testing::lay_program_folder(dir);
    std::string before = folder_listing(dir);
    std::string tar = testing::make_tar(c.entries);
    // The check alone, with no target folder, must already refuse. Its error text must contain the
    // case's `why` fragment.
    auto checked = check_package(tar, "harvo");
    ASSERT_FALSE(checked) << c.name;
    EXPECT_NE(checked.error().find(c.why), std::string::npos) << c.name << ": " << checked.error();
    EXPECT_FALSE(install_package(tar, dir, "harvo")) << c.name;
    EXPECT_EQ(folder_listing(dir), before) << c.name;
    std::size_t beside = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++beside;
    EXPECT_EQ(beside, 1u) << c.name;
    // `symlink_status` is used so that a dangling link written at the absolute path would still
    // count as existing.
    EXPECT_FALSE(fs::exists(fs::symlink_status("/tmp/harvo-escaped"))) << c.name;
    // With `dir` at tmp/app, "manual/../../escaped" and "../escaped" would both land at
    // tmp/escaped.
    EXPECT_FALSE(fs::exists(tmp / "escaped")) << c.name;
  }
}

TEST(PackageInstall, ADuplicateEntryFailsAndLeavesTheFolder) {
  testing::TempFolder tmp;
  fs::path dir = tmp / "app";
  testing::lay_program_folder(dir);
  std::string before = folder_listing(dir);
  // Passes the entry check, fails while unpacking: the half-unpacked folder is removed.
  std::string tar = testing::make_tar({kProgram, {TarEntry::link, "a", "harvo"}, {TarEntry::file, "a", "x"}});
  // The path "a" comes twice, first as a link and then as a file. Each entry is acceptable on its
  // own, which is why only unpacking can catch the clash.
  EXPECT_TRUE(check_package(tar, "harvo"));
  EXPECT_FALSE(install_package(tar, dir, "harvo"));
  EXPECT_EQ(folder_listing(dir), before);
  // Still the content `lay_program_folder` wrote, so the program file was never replaced.
  EXPECT_EQ(testing::read_file(dir / "harvo"), "program 1.3.0");
  std::size_t beside = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(tmp.path())) ++beside;
  EXPECT_EQ(beside, 1u);
}

TEST(PackageInstall, NotAnArchiveOrNoUsableFolder) {
  testing::TempFolder tmp;
  fs::path dir = tmp / "app";
  testing::lay_program_folder(dir);
  EXPECT_FALSE(install_package("plain text, no tar", dir, "harvo"));
  std::string tar = testing::make_tar({kProgram});
  // The root folder must be refused as an install target.
  EXPECT_FALSE(install_package(tar, "/", "harvo"));
  // A relative folder must be refused as an install target.
  EXPECT_FALSE(install_package(tar, "relative/app", "harvo"));
  EXPECT_EQ(testing::read_file(dir / "harvo"), "program 1.3.0");
}

}  // namespace
}  // namespace harvo::update
