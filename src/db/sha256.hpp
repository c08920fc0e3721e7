#pragma once

// SHA-256 through OpenSSL, written as lower-case hex: what the store keeps of a cost PIN, and
// what a set-aside store's parted log files keep of the file they left.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct evp_md_ctx_st;

namespace harvo::db {

// Lower-case hex of `n` bytes.
std::string to_hex(const unsigned char* bytes, std::size_t n);

class Sha256 {
 public:
  Sha256();
  // False once anything has failed (only when memory runs out); the digest is then none.
  bool add(std::string_view bytes);
  // The digest of everything added, in hex; none after a failure.
  std::optional<std::string> hex();

 private:
  struct Free {
    void operator()(evp_md_ctx_st* ctx) const;
  };
  std::unique_ptr<evp_md_ctx_st, Free> ctx_;
  bool ok_ = false;
};

}  // namespace harvo::db
