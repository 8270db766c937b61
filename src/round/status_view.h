// The two faces of `tavik status`: a table for people that fits 80 columns,
// and the same in JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "round/world_status.h"

namespace tavik {

// An age as the table shows it: "5m", "3h", "12d"; a time to come is "0m".
std::string AgeText(std::int64_t seconds);

// The table's lines, with `needs` (NeedsOfUser) last.
std::vector<std::string> StatusLines(const WorldStatus& status,
                                     const std::vector<std::string>& needs);

// The same as one JSON object.
std::string StatusJson(const WorldStatus& status, const std::vector<std::string>& needs);

}  // namespace tavik
