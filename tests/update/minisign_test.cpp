/*
 * Tests verify_signature and read_public_key with signatures that the minisign program makes
 * through MinisignKey. A signature holds only over exactly the bytes signed, in both the plain and
 * the legacy form, and never for another key. A changed trusted comment, or an empty, truncated,
 * non-base64 or comment-only signature file, is refused, and so are an empty or malformed public
 * key.
 */
#include <gtest/gtest.h>

#include "update/minisign.hpp"
#include "update/release_fixture.hpp"

namespace harvo::update {
namespace {

using testing::MinisignKey;

TEST(Minisign, SignaturesMadeByMinisignAreCheckedOverTheExactBytes) {
  MinisignKey key, other;
  ASSERT_TRUE(key.ok() && other.ok()) << "the minisign program is needed";
  auto pub = read_public_key(key.public_key_base64());
  ASSERT_TRUE(pub) << pub.error();

  // The explicit length of 24 keeps the NUL and the bytes after it, so verification must cover
  // bytes past a NUL.
  const std::string bytes = std::string("release bytes\0with a NUL", 24);
  for (bool legacy : {false, true}) {
    std::string sig = key.sign(bytes, legacy);
    ASSERT_FALSE(sig.empty());
    EXPECT_TRUE(verify_signature(*pub, sig, bytes)) << "legacy=" << legacy;

    std::string tampered = bytes;
    // Flipping the lowest bit of the fourth byte is enough to fail.
    tampered[3] ^= 1;
    EXPECT_FALSE(verify_signature(*pub, sig, tampered));
    // One byte appended, then the first byte dropped: both must fail.
    EXPECT_FALSE(verify_signature(*pub, sig, bytes + "x"));
    EXPECT_FALSE(verify_signature(*pub, sig, bytes.substr(1)));
  }
  // Another key's signature, even over the same bytes.
  EXPECT_FALSE(verify_signature(*pub, other.sign(bytes), bytes));
}

TEST(Minisign, AChangedTrustedCommentOrAMangledFileIsRefused) {
  MinisignKey key;
  ASSERT_TRUE(key.ok());
  auto pub = read_public_key(key.public_key_base64());
  ASSERT_TRUE(pub);
  const std::string bytes = "package";
  std::string file;
  {
    std::string sig = key.sign(bytes);
    // The decoded text is never longer than its base64, so a buffer of the base64's size is
    // enough; len receives the decoded size.
    std::string out(sig.size(), '\0');
    std::size_t len = 0;
    ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), sig.data(), sig.size(),
                                nullptr, &len, nullptr, sodium_base64_VARIANT_ORIGINAL),
              0);
    file = out.substr(0, len);
  }
  std::string changed_comment = file;
  // Five characters replaced by five keeps the file's layout, so only the signed comment text
  // differs.
  changed_comment.replace(changed_comment.find("harvo test release"), 5, "evil!");
  EXPECT_FALSE(verify_signature(*pub, testing::base64_of(changed_comment), bytes));

  // Empty, not base64, an untrusted comment line alone, and the first half of a real signature
  // file.
  for (const std::string& bad : {std::string(""), std::string("not base64!"), testing::base64_of("untrusted comment:\n"),
                                 testing::base64_of(file.substr(0, file.size() / 2))}) {
    EXPECT_FALSE(verify_signature(*pub, bad, bytes)) << bad;
  }
  EXPECT_FALSE(read_public_key(""));
  // A file with the shape of a public key, comment line then key line, is still refused when the
  // key line is not a whole key.
  EXPECT_FALSE(read_public_key(testing::base64_of("untrusted comment: x\nRWQ=\n")));
}

}  // namespace
}  // namespace harvo::update
