#include "platform/sha256.h"

#include <nettle/sha2.h>

#include <cstdint>

namespace tavik {

// Nettle, not libcrypto: it uses the processor's SHA instructions as well,
// and a program linked to it starts in a fraction of the time, which every
// run pays, even one that hashes nothing.
struct Sha256::Context {
  sha256_ctx state;
};

Sha256::Sha256() : context_(std::make_unique<Context>()) { sha256_init(&context_->state); }

Sha256::~Sha256() = default;

void Sha256::Update(std::string_view data) {
  sha256_update(&context_->state, data.size(), reinterpret_cast<const std::uint8_t*>(data.data()));
}

std::string Sha256::HexDigest() {
  // The digest resets the state it is taken from, so it is taken from a copy
  // and feeding can go on.
  sha256_ctx copy = context_->state;
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&copy, sizeof digest, digest);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * sizeof digest);
  for (const std::uint8_t byte : digest) {
    hex += kHex[byte >> 4];
    hex += kHex[byte & 15];
  }
  return hex;
}

}  // namespace tavik
