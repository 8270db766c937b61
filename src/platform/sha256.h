// SHA-256, fed in pieces: with the processor's SHA instructions where it has
// them, otherwise through the system's Nettle library.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace tavik {

class Sha256 {
 public:
  enum class Engine {
    kFastest,  // the SHA instructions where the processor has them, else Nettle
    kNettle,   // always Nettle: what the other is checked against
  };

  explicit Sha256(Engine engine = Engine::kFastest);
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void Update(std::string_view data);
  // The digest of everything fed so far, as 64 lower-case hexadecimal digits.
  std::string HexDigest();

 private:
  class Context;
  class NettleContext;
  class InstructionContext;
  std::unique_ptr<Context> context_;
};

}  // namespace tavik
