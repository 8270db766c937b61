// SHA-256 through the system's Nettle library, fed in pieces.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavik {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::string_view data);
  // The digest of everything fed so far, as 64 lower-case hexadecimal digits.
  std::string HexDigest();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

}  // namespace tavik
