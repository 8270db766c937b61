#include "platform/sha256.h"

#include <nettle/sha2.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "platform/sha256_blocks.h"

namespace tavik {
namespace {

constexpr std::size_t kBlockSize = 64;
constexpr std::size_t kDigestSize = 32;
using DigestBytes = std::array<std::uint8_t, kDigestSize>;

std::string HexOf(const DigestBytes& digest) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digest.size());
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace

class Sha256::Context {
 public:
  virtual ~Context() = default;
  virtual void Update(std::string_view data) = 0;
  // The digest of everything fed so far; feeding may go on after it.
  virtual DigestBytes Digest() const = 0;
};

// Nettle, not libcrypto, for a processor without the SHA instructions: a
// program linked to it starts in a fraction of the time, which every run
// pays, even one that hashes nothing.
class Sha256::NettleContext final : public Context {
 public:
  NettleContext() { sha256_init(&state_); }
  void Update(std::string_view data) override {
    sha256_update(&state_, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
  }
  DigestBytes Digest() const override {
    // Nettle's digest resets the state it is taken from: take it from a copy.
    sha256_ctx copy = state_;
    DigestBytes digest;
    sha256_digest(&copy, digest.size(), digest.data());
    return digest;
  }

 private:
  sha256_ctx state_;
};

// The SHA instructions run over every whole block of a piece at once; only
// the bytes of a block not yet complete wait here for the next piece.
class Sha256::InstructionContext final : public Context {
 public:
  void Update(std::string_view data) override {
    if (data.empty()) return;
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    std::size_t size = data.size();
    length_ += size;
    if (waiting_ > 0) {
      const std::size_t n = std::min(size, kBlockSize - waiting_);
      std::memcpy(block_.data() + waiting_, bytes, n);
      waiting_ += n;
      bytes += n;
      size -= n;
      if (waiting_ < kBlockSize) return;
      HashBlocksWithShaInstructions(state_, block_.data(), 1);
      waiting_ = 0;
    }
    HashBlocksWithShaInstructions(state_, bytes, size / kBlockSize);
    waiting_ = size % kBlockSize;
    std::memcpy(block_.data(), bytes + size - waiting_, waiting_);
  }

  DigestBytes Digest() const override {
    // The padding: a 1 bit, zeros up to 8 bytes short of a block's end, and
    // the length in bits, big-endian.
    std::array<unsigned char, 2 * kBlockSize> tail{};
    std::memcpy(tail.data(), block_.data(), waiting_);
    tail[waiting_] = 0x80;
    const std::size_t blocks = waiting_ + 1 + 8 <= kBlockSize ? 1 : 2;
    const std::uint64_t bits = length_ * 8;
    for (std::size_t i = 0; i < 8; ++i) {
      tail[blocks * kBlockSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    Sha256State state = state_;
    HashBlocksWithShaInstructions(state, tail.data(), blocks);
    DigestBytes digest;
    for (std::size_t i = 0; i < digest.size(); ++i) {
      digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    }
    return digest;
  }

 private:
  // The initial hash value: the first 32 bits of the fractional parts of
  // the square roots of the first eight primes.
  Sha256State state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::uint64_t length_ = 0;
  std::array<unsigned char, kBlockSize> block_{};
  std::size_t waiting_ = 0;  // bytes of block_ that wait for the rest of their block
};

Sha256::Sha256(Engine engine) {
  if (engine == Engine::kFastest && HasShaInstructions()) {
    context_ = std::make_unique<InstructionContext>();
  } else {
    context_ = std::make_unique<NettleContext>();
  }
}

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view data) { context_->Update(data); }

std::string Sha256::HexDigest() { return HexOf(context_->Digest()); }

}  // namespace tavik
