// The names datafiles go by: TKDATA or TKDATA.* in any letter case, as the
// import's listing shows them.
#pragma once

#include <string_view>

namespace tavik {

bool IsDatafileName(std::string_view name);

}  // namespace tavik
