#include "platform/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace tavik {
namespace {

std::string DigestOf(std::string_view data, Sha256::Engine engine) {
  Sha256 digest(engine);
  digest.Update(data);
  return digest.HexDigest();
}

constexpr Sha256::Engine kEngines[] = {Sha256::Engine::kFastest, Sha256::Engine::kNettle};

TEST(Sha256, KnownDigestsFromEachEngine) {
  const struct {
    std::string data;
    const char* digest;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      // 56 bytes: the length no longer fits after the 1 bit, so the padding
      // takes a second block.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'),
       "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const Sha256::Engine engine : kEngines) {
    for (const auto& c : cases) {
      EXPECT_EQ(DigestOf(c.data, engine), c.digest)
          << c.data.size() << " bytes, engine " << static_cast<int>(engine);
    }
  }
}

// Every length around the block and padding boundaries, fed whole and in
// pieces that end anywhere in a block, and a digest taken midway before
// more is fed: the fastest engine agrees with Nettle on each.
TEST(Sha256, EnginesAgreeForEveryLengthAndPiece) {
  std::string data;
  for (std::size_t i = 0; i < 1200; ++i) data += static_cast<char>((i * 167 + 13) % 256);
  for (std::size_t length = 0; length <= data.size(); length += length < 260 ? 1 : 97) {
    const std::string_view whole = std::string_view(data).substr(0, length);
    const std::string expected = DigestOf(whole, Sha256::Engine::kNettle);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{63},
                                    std::size_t{64}, std::size_t{65}, std::size_t{200}}) {
      Sha256 digest(Sha256::Engine::kFastest);
      for (std::size_t at = 0; at < length; at += piece) digest.Update(whole.substr(at, piece));
      ASSERT_EQ(digest.HexDigest(), expected) << length << " bytes in pieces of " << piece;
    }
    Sha256 midway(Sha256::Engine::kFastest);
    midway.Update(whole.substr(0, length / 2));
    ASSERT_EQ(midway.HexDigest(), DigestOf(whole.substr(0, length / 2), Sha256::Engine::kNettle));
    midway.Update(whole.substr(length / 2));
    ASSERT_EQ(midway.HexDigest(), expected) << length << " bytes, digest taken midway";
  }
}

}  // namespace
}  // namespace tavik
