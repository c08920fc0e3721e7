#include "db/cost_pin.hpp"

#include <openssl/rand.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "db/sha256.hpp"

namespace harvo::db {

namespace {

// A fresh salt: the database clock in milliseconds, then 8 random bytes, all in lower-case hex.
// The clock alone could repeat when the PIN is set twice within one millisecond.
Result<std::string> make_salt(Connection& conn) {
  auto ms = conn.query_value<std::int64_t>("SELECT CAST(unixepoch('subsec') * 1000 AS INTEGER)");
  if (!ms) return std::unexpected(ms.error());
  std::array<unsigned char, 8> clock{};
  auto t = static_cast<std::uint64_t>(*ms);
  for (int i = 7; i >= 0; --i, t >>= 8) clock[static_cast<std::size_t>(i)] = static_cast<unsigned char>(t & 0xFF);
  std::array<unsigned char, 8> random{};
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    return std::unexpected(Error::text("乱数を用意できませんでした"));
  }
  return to_hex(clock.data(), clock.size()) + to_hex(random.data(), random.size());
}

}  // namespace

std::string hash_cost_pin(std::string_view salt, std::string_view pin) {
  Sha256 hash;
  const bool ok = hash.add(salt) && hash.add("|") && hash.add(pin);
  // SHA-256 in the default provider does not fail short of memory exhaustion; an empty digest
  // then matches nothing stored.
  if (!ok) return {};
  return hash.hex().value_or(std::string());
}

Result<void> write_cost_lock(Connection& conn, bool on, std::string_view pin) {
  if (!on) {
    auto r = conn.execute("UPDATE store SET cost_locked=0, pin_salt=NULL, pin_hash=NULL WHERE id=1");
    if (!r) return std::unexpected(r.error());
    return {};
  }
  auto salt = make_salt(conn);
  if (!salt) return std::unexpected(salt.error());
  std::string digest = hash_cost_pin(*salt, pin);
  if (digest.empty()) return std::unexpected(Error::text("暗証番号を保存できませんでした"));
  auto r = conn.execute("UPDATE store SET cost_locked=1, pin_salt=?1, pin_hash=?2 WHERE id=1", *salt, digest);
  if (!r) return std::unexpected(r.error());
  return {};
}

Result<bool> verify_cost_pin(Connection& conn, std::string_view pin) {
  auto row = conn.query_list("SELECT pin_salt, pin_hash FROM store WHERE id = 1", [](const Statement& st) {
    return std::pair(st.get<std::optional<std::string>>(0), st.get<std::optional<std::string>>(1));
  });
  if (!row) return std::unexpected(row.error());
  if (row->empty()) return std::unexpected(Error::no_rows());
  const auto& [salt, stored] = row->front();
  if (!salt || !stored) return true;
  std::string given = hash_cost_pin(*salt, pin);
  return !given.empty() && given.size() == stored->size() &&
         CRYPTO_memcmp(given.data(), stored->data(), given.size()) == 0;
}

}  // namespace harvo::db
