/*
 * Checks minisign keys and signatures that share one decoding path. Each argument is the base64 of
 * a whole text file, which from_base64 decodes and lines_of splits. The file's second line is
 * again base64, of a binary record whose first two bytes name the algorithm and whose next eight
 * give the key id. verify_signature matches that id against the PublicKey that read_public_key
 * produced, then checks the file and the trusted comment.
 */
#include "update/minisign.hpp"

#include <sodium.h>

#include <cstring>
#include <optional>
#include <vector>

namespace harvo::update {
namespace {

bool sodium_ready() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<std::string> from_base64(std::string_view text) {
  // Decoding never yields more bytes than the text has characters, so this size bounds the output;
  // spaces, tabs and line ends are skipped.
  std::string out(text.size(), '\0');
  std::size_t len = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(), " \t\r\n",
                        &len, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return std::nullopt;
  }
  out.resize(len);
  return out;
}

// The lines of a minisign file, without their line ends.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final line end adds no empty line: "a\nb\n" gives two lines.
  while (!text.empty()) {
    std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

}  // namespace

Expected<PublicKey, std::string> read_public_key(std::string_view base64_file) {
  if (!sodium_ready()) return std::unexpected("the signature library could not start");
  auto file = from_base64(base64_file);
  if (!file) return std::unexpected("the public key is not base64");
  auto lines = lines_of(*file);
  if (lines.size() < 2 || !lines[0].starts_with(kUntrusted)) return std::unexpected("the public key file is malformed");
  auto raw = from_base64(lines[1]);
  // The 42 bytes are two algorithm bytes, an eight-byte key id at offset 2 and the 32-byte Ed25519
  // key at offset 10.
  if (!raw || raw->size() != 42 || raw->compare(0, 2, "Ed") != 0) return std::unexpected("the public key is malformed");
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

Expected<void, std::string> verify_signature(const PublicKey& key, std::string_view signature_base64,
                                                  std::string_view bytes) {
  if (!sodium_ready()) return std::unexpected("the signature library could not start");
  auto file = from_base64(signature_base64);
  if (!file) return std::unexpected("the signature is not base64");
  auto lines = lines_of(*file);
  if (lines.size() < 4 || !lines[0].starts_with(kUntrusted) || !lines[2].starts_with(kTrusted)) {
    return std::unexpected("the signature file is malformed");
  }
  auto sig = from_base64(lines[1]);
  // The 74 bytes are two algorithm bytes, an eight-byte key id and the 64-byte signature starting
  // at offset 10.
  if (!sig || sig->size() != 74) return std::unexpected("the signature is malformed");
  std::string_view algorithm(sig->data(), 2);
  // "ED" means the file's BLAKE2b digest was signed instead of the file itself; the public key is
  // tagged "Ed" either way.
  bool prehashed = algorithm == "ED";
  if (!prehashed && algorithm != "Ed") return std::unexpected("the signature's algorithm is unknown");
  // Comparing key ids first gives a distinct refusal when the file was signed with another key.
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0) {
    return std::unexpected("the signature was made with another key");
  }
  const auto* signature = reinterpret_cast<const unsigned char*>(sig->data() + 10);

  // crypto_generichash_BYTES_MAX is 64, so the digest is BLAKE2b-512.
  unsigned char digest[crypto_generichash_BYTES_MAX];
  const unsigned char* message = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned long long message_len = bytes.size();
  if (prehashed) {
    if (crypto_generichash(digest, sizeof digest, message, message_len, nullptr, 0) != 0) {
      return std::unexpected("the file could not be hashed");
    }
    message = digest;
    message_len = sizeof digest;
  }
  if (crypto_sign_verify_detached(signature, message, message_len, key.key.data()) != 0) {
    return std::unexpected("the signature does not match the file");
  }

  // The trusted comment is signed together with the signature, so it cannot be swapped either.
  std::string_view comment = lines[2].substr(kTrusted.size());
  auto global = from_base64(lines[3]);
  if (!global || global->size() != crypto_sign_BYTES) return std::unexpected("the comment's signature is malformed");
  // The global signature covers the 64 signature bytes followed by the comment text after "trusted
  // comment: ".
  std::string signed_comment(sig->data() + 10, 64);
  signed_comment.append(comment);
  if (crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(global->data()),
                                  reinterpret_cast<const unsigned char*>(signed_comment.data()), signed_comment.size(),
                                  key.key.data()) != 0) {
    return std::unexpected("the trusted comment's signature does not match");
  }
  return {};
}

}  // namespace harvo::update
