// Which key the bytes at the front of the input make. On a terminal, the
// escape sequences that cursor, function, page and Ctrl-arrow keys send are
// taken whole and make no key at all, while Esc on its own is the Esc key;
// the only timing that matters is whether another byte came within 50 ms.
// On a pipe or a file, every byte is one key.
#pragma once

#include <cstddef>
#include <string_view>

namespace tavik {

// How long the bytes of one escape sequence may lie apart.
inline constexpr int kEscapeSequenceGapMs = 50;

enum class KeySource { kTerminal, kPipe };

struct DecodedKey {
  enum class Kind {
    kKey,         // `key` is a key to deliver
    kNothing,     // an escape sequence, taken whole: no key
    kIncomplete,  // could be the start of a sequence: wait for more and ask again
  };
  Kind kind;
  unsigned char key = 0;
  std::size_t consumed = 0;  // bytes taken from the front; 0 for kIncomplete
  bool operator==(const DecodedKey&) const = default;
};

// `pending` holds the bytes received and not taken yet (at least one).
// `moreMayCome` is false once kEscapeSequenceGapMs have passed since the last
// of them with nothing new, or the input has ended; kIncomplete is given only
// while it is true.
DecodedKey DecodeKey(std::string_view pending, bool moreMayCome, KeySource source);

}  // namespace tavik
