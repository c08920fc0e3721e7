#include "db/store_import.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

#include "db/store_files.hpp"
#include "db/temp_folder.hpp"

namespace harvo::db {
namespace {

namespace fs = std::filesystem;

// The time limit a chosen file is read under, once it is open.
std::chrono::milliseconds limit_of(const fs::path& file, const fs::path& scratch) {
  LockWaits waits;
  auto opened = OutsideStore::open(file, scratch, waits);
  EXPECT_TRUE(opened) << file;
  return opened ? opened->deadline().span() : std::chrono::milliseconds(-1);
}

// The bytes of the file's pages that hold something, as its header counts them.
std::uint64_t bytes_in_use(const fs::path& file) {
  const auto pragma = [&](const char* name) {
    return static_cast<std::uint64_t>(testing::query_int(file, std::string("PRAGMA ") + name));
  };
  return (pragma("page_count") - pragma("freelist_count")) * pragma("page_size");
}

// The limit grows with what is read: the pages in use (not those freed, nor a file run on past its
// pages) and the documents read whole, at their own rate; never with the file's size on the disk.
TEST(ImportTimeLimit, FollowsWhatIsReadNotTheSizeOfTheFile) {
  testing::TempFolder dir;
  const fs::path plain = dir / "plain.hrvbk";
  testing::make_store_file(plain, 14,
                           "INSERT INTO staff (name) SELECT hex(randomblob(3000)) FROM "
                           "(WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                           "SELECT i FROM n); DELETE FROM staff WHERE id % 2 = 0;");
  ASSERT_GT(testing::query_int(plain, "PRAGMA freelist_count"), 0);
  const std::uint64_t in_use = bytes_in_use(plain);
  EXPECT_EQ(limit_of(plain, dir.path()), import_time_limit({in_use, 0}));
  EXPECT_LT(import_time_limit({in_use, 0}), import_time_limit({fs::file_size(plain), 0}));

  // A gigabyte of padding that takes no room, and is never read, adds nothing.
  const fs::path padded = dir / "padded.hrvbk";
  fs::copy_file(plain, padded);
  fs::resize_file(padded, std::uintmax_t{1} << 30);
  EXPECT_EQ(limit_of(padded, dir.path()), limit_of(plain, dir.path()));

  // A company document of 8 MiB is read whole and judged besides its pages.
  constexpr std::uint64_t kDocument = std::uint64_t{8} << 20;
  const fs::path company = dir / "company.hrvbk";
  testing::make_store_file(company, 14,
                           "INSERT INTO company_state (id, revision, body) "
                           "VALUES (1, 1, hex(zeroblob(" + std::to_string(kDocument / 2) + ")))");
  EXPECT_EQ(limit_of(company, dir.path()), import_time_limit({bytes_in_use(company), kDocument}));
  EXPECT_GT(import_time_limit({bytes_in_use(company), kDocument}),
            import_time_limit({bytes_in_use(company), 0}) + std::chrono::seconds(10));
}

}  // namespace
}  // namespace harvo::db
