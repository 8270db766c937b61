#include "console/key_decoder.h"

namespace tavik {
namespace {

constexpr unsigned char kEscape = 27;

bool IsParameterByte(unsigned char c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediateByte(unsigned char c) { return c >= 0x20 && c <= 0x2F; }

DecodedKey Key(unsigned char key) { return {DecodedKey::Kind::kKey, key, 1}; }
DecodedKey Nothing(std::size_t consumed) { return {DecodedKey::Kind::kNothing, 0, consumed}; }
constexpr DecodedKey kIncomplete{DecodedKey::Kind::kIncomplete};

}  // namespace

DecodedKey DecodeKey(std::string_view pending, bool moreMayCome, KeySource source) {
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(pending[i]); };
  if (source == KeySource::kPipe || at(0) != kEscape) return Key(at(0));
  if (pending.size() == 1) return moreMayCome ? kIncomplete : Key(kEscape);
  switch (at(1)) {
    case '[': {
      // An ECMA-48 control sequence: parameter bytes, intermediate bytes and
      // one final byte. Whatever byte ends the parameters and intermediates
      // is taken as the final one, so a broken sequence cannot leave bytes
      // of itself behind as keys.
      std::size_t i = 2;
      while (i < pending.size() && IsParameterByte(at(i))) ++i;
      while (i < pending.size() && IsIntermediateByte(at(i))) ++i;
      if (i < pending.size()) return Nothing(i + 1);
      return moreMayCome ? kIncomplete : Nothing(pending.size());
    }
    case 'O':  // SS3: one byte follows (F1 to F4, and the keypad)
      if (pending.size() >= 3) return Nothing(3);
      return moreMayCome ? kIncomplete : Nothing(2);
    default:  // Esc, then an ordinary key: Esc now, that key next time
      return Key(kEscape);
  }
}

}  // namespace tavik
