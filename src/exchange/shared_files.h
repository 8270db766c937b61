// The shapes of the host game's shared text files that the exchange relies on.
#pragma once

#include "hostdata/host_files.h"

namespace tavik {

// Lines on a board: nine two-line entries, the newest at the bottom.
inline constexpr int kBoardLines = 18;
// The news file's header lines, which an export never carries.
inline constexpr int kNewsHeaderLines = 4;

}  // namespace tavik
