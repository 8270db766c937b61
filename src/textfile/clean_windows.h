// Vouches for lines already in their written form (each ended by CR LF,
// none longer than a limit, and none whose first character after blanks is
// '@') 64 bytes at a time, where a check line by line costs tens of
// instructions a line: a window passes when every CR in it has an LF after
// it, no '@' in it follows a blank or a line end, and the lines ending in it
// began at most a few windows before. The caller checks the lines of any
// other window one at a time.
#pragma once

#include <cstddef>

namespace tavik {

inline constexpr std::size_t kCleanWindow = 64;

// How the windows are looked at: 32 bytes at a time where the processor has
// AVX2 (kFastest there), otherwise 16 at a time, or one by one.
enum class WindowEngine { kFastest, kPortable };

// From `from`, the start of a line in data[0, end) right after a CR LF, the
// start of the first line it does not vouch for
// (`from` itself when none): every line before it is in its written form,
// at most `limit` long and, with `stopAtKeyword`, not started by '@' after
// blanks. Only whole windows with a byte after them are looked at, and the
// byte before `from`.
std::size_t SkipCleanWindows(const char* data, std::size_t from, std::size_t end, std::size_t limit,
                             bool stopAtKeyword, WindowEngine engine = WindowEngine::kFastest);

}  // namespace tavik
