// The datafiles in an exchange folder that participants share: which of the
// own published ones is the newest, and which have been kept long enough.
// The names themselves are the datafile names' (datafile/datafile_name.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile_name.h"

namespace tavik {

struct FolderFile {
  std::string name;
  std::int64_t modified = 0;  // seconds since the epoch
};

// The player's own published datafile modified last, then highest by name.
std::optional<FolderFile> NewestPublished(const std::vector<FolderFile>& files, int player);

// The player's published datafiles older than `keepDays` days at `now`,
// never the newest one, in name order.
std::vector<std::string> ExpiredPublished(const std::vector<FolderFile>& files, int player,
                                          std::int64_t now, int keepDays);

}  // namespace tavik
