// A power cut may come at any moment of putting a new file at a store's name: its bytes must be on
// the disk before it takes the name, and the folder's entry for it right after, so that the name
// never holds a torn file. The flushes and renames are read back through the library that the
// "flush_order" test preloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/child_process.hpp"
#include "db/fresh_store.hpp"
#include "db/log_files.hpp"
#include "db/own_log_files.hpp"
#include "db/temp_folder.hpp"
#include "files/flush_record.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The record holds the rename that gave `name` its file; before it, the flush of the file it
// renamed; after it, the flush of the folder.
void expect_on_the_disk_before_named(const std::vector<std::string>& lines, const fs::path& name) {
  const std::string to = name.string();
  const auto renamed_to_name = [&](const std::string& line) {
    return line.starts_with("rename ") && line.size() > 8 + to.size() && line.ends_with(to) &&
           line[line.size() - to.size() - 1] == ' ';
  };
  const auto named = std::find_if(lines.begin(), lines.end(), renamed_to_name);
  ASSERT_NE(named, lines.end()) << joined(lines);
  const std::string from = named->substr(7, named->size() - 8 - to.size());
  EXPECT_NE(std::find(lines.begin(), named, "fsync " + from), named) << joined(lines);
  EXPECT_NE(std::find(named, lines.end(), "fsync " + name.parent_path().string()), lines.end()) << joined(lines);
}

TEST(FlushOrder, TheFreshStoreIsOnTheDiskBeforeItTakesTheName) {
  if (!testing::FlushRecord::available()) GTEST_SKIP() << "needs the flush-record library preloaded";
  struct Case {
    const char* what;
    std::function<void(const fs::path& file)> make;
  };
  const Case cases[] = {
      {"nothing at the name", [](const fs::path&) {}},
      {"a file that is no database", [](const fs::path& file) { testing::write_file(file, "not a database"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempFolder dir;
    // As the system names the folder of a descriptor.
    const fs::path folder = fs::canonical(dir.path());
    const fs::path file = folder / "shift.db";
    c.make(file);
    std::optional<std::vector<std::string>> lines;
    {
      testing::FlushRecord record;
      ASSERT_TRUE(put_fresh_store(file));
      lines = record.lines();
    }
    ASSERT_TRUE(lines) << "more than the record holds";
    expect_on_the_disk_before_named(*lines, file);
  }
}

// A log with a second name becomes a file of its own, a copy of its bytes that takes the log's
// name: a power cut must find the saves in it at that name, never a torn copy.
TEST(FlushOrder, TheLogsOwnCopyIsOnTheDiskBeforeItTakesTheName) {
  if (!testing::FlushRecord::available()) GTEST_SKIP() << "needs the flush-record library preloaded";
  testing::TempFolder dir;
  const fs::path folder = fs::canonical(dir.path());
  const fs::path file = folder / "shift.db";
  testing::make_store_with_log(file);
  fs::create_hard_link(wal_path(file), folder / "snapshot-of-the-log");
  std::optional<std::vector<std::string>> lines;
  {
    testing::FlushRecord record;
    ASSERT_TRUE(own_log_files(file));
    lines = record.lines();
  }
  ASSERT_TRUE(lines) << "more than the record holds";
  expect_on_the_disk_before_named(*lines, wal_path(file));
  EXPECT_EQ(fs::hard_link_count(wal_path(file)), 1u);
}

}  // namespace
}  // namespace harvo::db
