#pragma once

// The cost lock: whether labour-cost figures are kept behind a PIN, and a salted digest of that
// PIN in the store row. The PIN itself is never stored, logged or returned; the salt and the
// digest never leave the database.

#include <string>
#include <string_view>

#include "db/connection.hpp"

namespace harvo::db {

// SHA-256 over the salt, "|" and the PIN (bytes unchanged), as 64 lower-case hexadecimal digits.
std::string hash_cost_pin(std::string_view salt, std::string_view pin);

// Off: forgets salt and digest. On: stores a fresh salt and the digest of `pin`.
Result<void> write_cost_lock(Connection& conn, bool on, std::string_view pin);

// Whether `pin` opens the lock. A store row without salt or digest lets every PIN through.
Result<bool> verify_cost_pin(Connection& conn, std::string_view pin);

}  // namespace harvo::db
