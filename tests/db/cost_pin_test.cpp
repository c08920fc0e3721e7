/*
 * Tests the cost lock's PIN. write_cost_lock stores a lock flag, a salt and a digest of the PIN in
 * the store's row, and verify_cost_pin checks a typed PIN against that digest. The helpers below
 * read that row back and wrap verification, so an error fails the test and also counts as a
 * refusal.
 */
#include "db/cost_pin.hpp"

#include <gtest/gtest.h>

#include "db/store_file.hpp"

namespace harvo::db {
namespace {

using testing::StoreFile;

struct LockRow {
  std::int64_t locked;
  std::optional<std::string> salt;
  std::optional<std::string> hash;
};

// Reads the store row with id 1. The EXPECT reports a missing or duplicated row, and an empty
// LockRow comes back so the test can go on to its own checks.
LockRow lock_row(StoreFile& f) {
  auto rows = f.conn.query_list("SELECT cost_locked, pin_salt, pin_hash FROM store WHERE id = 1", [](const Statement& st) {
    return LockRow{st.get<std::int64_t>(0), st.get<std::optional<std::string>>(1),
                   st.get<std::optional<std::string>>(2)};
  });
  EXPECT_TRUE(rows && rows->size() == 1);
  return rows && !rows->empty() ? rows->front() : LockRow{};
}

// An error from verification fails the test here and returns false, so it is never taken for an
// accepted PIN.
bool check(StoreFile& f, std::string_view pin) {
  auto r = verify_cost_pin(f.conn, pin);
  EXPECT_TRUE(r) << r.error().message;
  return r && *r;
}

bool lower_hex(const std::string& s) {
  return s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST(CostPin, DigestIsSha256OfSaltBarPin) {
  // Expected values from an independent SHA-256 implementation.
  EXPECT_EQ(hash_cost_pin("0123abcd", "1234"), "ad763ffcb59cce8fa3d8b9cbbe17ce8495f70da37e599d5e8b6238a1a2bb3b6f");
  EXPECT_EQ(hash_cost_pin("塩", "ピン 1"), "67e8d3e0ff9b60c6583514b1dcd46392d0ec253106dd9d080c876efd402dce27");
}

TEST(CostPin, LockOnChecksTheExactPinAndOffLetsEverythingThrough) {
  StoreFile f;
  EXPECT_TRUE(check(f, "anything"));

  ASSERT_TRUE(write_cost_lock(f.conn, true, "1234"));
  LockRow row = lock_row(f);
  EXPECT_EQ(row.locked, 1);
  ASSERT_TRUE(row.salt && row.hash);
  EXPECT_EQ(row.hash->size(), 64u);
  EXPECT_TRUE(lower_hex(*row.hash) && lower_hex(*row.salt) && !row.salt->empty());
  EXPECT_EQ(*row.hash, hash_cost_pin(*row.salt, "1234"));

  EXPECT_TRUE(check(f, "1234"));
  EXPECT_FALSE(check(f, "1235"));
  // Comparison is exact: spaces are not trimmed, and the empty PIN is refused.
  EXPECT_FALSE(check(f, " 1234"));
  EXPECT_FALSE(check(f, "1234 "));
  EXPECT_FALSE(check(f, ""));

  // Turning the lock off clears salt and hash to NULL; the PIN passed here is not used.
  ASSERT_TRUE(write_cost_lock(f.conn, false, "ignored"));
  row = lock_row(f);
  EXPECT_EQ(row.locked, 0);
  EXPECT_FALSE(row.salt || row.hash);
  EXPECT_TRUE(check(f, "1235"));
}

TEST(CostPin, EverySettingGetsAFreshSalt) {
  StoreFile f;
  ASSERT_TRUE(write_cost_lock(f.conn, true, "0000"));
  LockRow first = lock_row(f);
  ASSERT_TRUE(write_cost_lock(f.conn, true, "0000"));
  LockRow second = lock_row(f);
  ASSERT_TRUE(first.salt && second.salt);
  EXPECT_NE(*first.salt, *second.salt);
  EXPECT_NE(*first.hash, *second.hash);
  EXPECT_TRUE(check(f, "0000"));
}

TEST(CostPin, OlderRowWithoutDigestPassesEveryPin) {
  StoreFile f;
  // A locked row with no digest does not block, whether or not a salt is present: verification
  // answers true.
  ASSERT_TRUE(f.conn.execute("UPDATE store SET cost_locked = 1, pin_salt = NULL, pin_hash = NULL WHERE id = 1"));
  EXPECT_TRUE(check(f, "whatever"));
  ASSERT_TRUE(f.conn.execute("UPDATE store SET pin_salt = 'ab', pin_hash = NULL WHERE id = 1"));
  EXPECT_TRUE(check(f, "whatever"));
}

TEST(CostPin, ThePinItselfIsNowhereInTheFile) {
  StoreFile f;
  const std::string pin = "暗証-secret-7";
  ASSERT_TRUE(write_cost_lock(f.conn, true, pin));
  // Folds the log into the database file and truncates it, then scans the raw bytes of both files
  // for the PIN's text.
  ASSERT_TRUE(f.conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  for (const char* name : {"shift.db", "shift.db-wal"}) {
    std::string bytes = testing::read_file(f.folder / name);
    EXPECT_EQ(bytes.find(pin), std::string::npos) << name;
  }
}

}  // namespace
}  // namespace harvo::db
