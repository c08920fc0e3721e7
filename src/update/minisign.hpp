#pragma once

// Release signatures in minisign's format (Ed25519, plain or with the file pre-hashed by
// BLAKE2b-512), checked with libsodium. Keys and signatures travel as base64 of minisign's whole
// key or signature file, as release manifests carry them.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "expected.hpp"

namespace harvo::update {

struct PublicKey {
  std::array<unsigned char, 8> key_id{};
  std::array<unsigned char, 32> key{};
};

// Reads a public key from the base64 of a minisign ".pub" file.
Expected<PublicKey, std::string> read_public_key(std::string_view base64_file);

// Checks that `signature_base64` (the base64 of a ".minisig" file) is a signature by `key` over
// exactly `bytes`, including its trusted comment. Any doubt is a refusal.
Expected<void, std::string> verify_signature(const PublicKey& key, std::string_view signature_base64,
                                                  std::string_view bytes);

}  // namespace harvo::update
