/*
 * Checks the digest made with a worker thread against known SHA-256 values and against the same
 * bytes hashed directly. Some inputs stay within the 128 KB hashed in place and others go past it,
 * so both ways through Update are run.
 */
#include "platform/background_sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

std::string DirectDigest(const std::string& data) {
  Sha256 digest;
  digest.Update(data);
  return digest.HexDigest();
}

TEST(BackgroundSha256, KnownDigests) {
  BackgroundSha256 empty;
  EXPECT_EQ(empty.HexDigest(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  BackgroundSha256 abc;
  abc.Update("abc");
  EXPECT_EQ(abc.HexDigest(), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Pieces of every size around the worker's block size, so blocks are filled
// partly, exactly and across their ends, and reused many times over.
TEST(BackgroundSha256, MatchesDirectDigestForAnyPieces) {
  std::string data;
  // 3 MB is more than the 2 MB all 32 blocks hold, so even after 128 KB hashed in place some block
  // must be used again.
  for (std::size_t i = 0; data.size() < std::size_t{3} * 1024 * 1024; ++i)
    data += static_cast<char>(i * 131);
  for (const std::size_t piece :
       {std::size_t{1} << 20, std::size_t{256} * 1024, std::size_t{256} * 1024 + 1,
        std::size_t{64} * 1024, std::size_t{64} * 1024 + 1, std::size_t{65521}}) {
    BackgroundSha256 digest;
    for (std::size_t at = 0; at < data.size(); at += piece) {
      digest.Update(std::string_view(data).substr(at, piece));
    }
    EXPECT_EQ(digest.HexDigest(), DirectDigest(data)) << "pieces of " << piece;
  }
}

TEST(BackgroundSha256, DigestSoFarThenMore) {
  BackgroundSha256 digest;
  digest.Update("ab");
  EXPECT_EQ(digest.HexDigest(), DirectDigest("ab"));
  digest.Update("c");
  EXPECT_EQ(digest.HexDigest(), DirectDigest("abc"));
}

// Nothing is expected here but a return: the worker leaves only once its queue is empty, and the
// destructor joins it.
TEST(BackgroundSha256, DestroyedWithWorkPending) {
  BackgroundSha256 digest;
  digest.Update(std::string(std::size_t{2} * 1024 * 1024, 'x'));
}

}  // namespace
}  // namespace tavik
