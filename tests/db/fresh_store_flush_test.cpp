// A power cut may come at any moment of making a fresh store: its bytes must be on the disk before
// it takes the store's name, and the folder's entry for it right after, so that the name never
// holds a torn store, whether it was free or held a store that could not serve. The flushes and
// renames are read back through the library that the "flush_order" test preloads.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/fresh_store.hpp"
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

    // The rename that gave the store its name; before it, the flush of the file it renamed; after
    // it, the flush of the folder.
    const std::string into = " " + file.string();
    const auto named = std::find_if(lines->begin(), lines->end(), [&](const std::string& line) {
      return line.starts_with("rename ") && line.ends_with(into);
    });
    ASSERT_NE(named, lines->end()) << joined(*lines);
    const std::string from = named->substr(7, named->size() - 7 - into.size());
    EXPECT_NE(std::find(lines->begin(), named, "fsync " + from), named) << joined(*lines);
    EXPECT_NE(std::find(named, lines->end(), "fsync " + folder.string()), lines->end()) << joined(*lines);
  }
}

}  // namespace
}  // namespace harvo::db
