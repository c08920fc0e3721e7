/*
 * Hashes bytes with SHA-256 through OpenSSL's EVP calls and writes the digest as lower-case hex; a
 * Sha256 is fed by add and read by hex, and a failed step leaves ok_ false, so each later add
 * fails and hex answers none.
 */
#include "db/sha256.hpp"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>

namespace harvo::db {

std::string to_hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (std::size_t i = 0; i < n; ++i) {
    // High half of each byte first: 0xA7 gives "a" and then "7".
    out.push_back(kDigits[bytes[i] >> 4]);
    out.push_back(kDigits[bytes[i] & 0x0F]);
  }
  return out;
}

void Sha256::Free::operator()(evp_md_ctx_st* ctx) const { EVP_MD_CTX_free(ctx); }

Sha256::Sha256() : ctx_(EVP_MD_CTX_new()) {
  ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_sha256(), nullptr) == 1;
}

bool Sha256::add(std::string_view bytes) {
  ok_ = ok_ && EVP_DigestUpdate(ctx_.get(), bytes.data(), bytes.size()) == 1;
  return ok_;
}

std::optional<std::string> Sha256::hex() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  ok_ = ok_ && EVP_DigestFinal_ex(ctx_.get(), digest.data(), &length) == 1;
  if (!ok_) return std::nullopt;
  std::string out = to_hex(digest.data(), length);
  // A PIN's digest is a secret of sorts: nothing of it stays behind in freed memory but the text.
  OPENSSL_cleanse(digest.data(), digest.size());
  return out;
}

}  // namespace harvo::db
