/*
 * Chooses among one player's published files by modification time, with the index in the name to
 * break ties. Expiry first finds the newest file and exempts it, then compares the age of the
 * others with the limit.
 */
#include "round/exchange_folder.h"

#include <algorithm>

namespace tavik {
namespace {

constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

}  // namespace

std::optional<FolderFile> NewestPublished(const std::vector<FolderFile>& files, int player) {
  std::optional<FolderFile> newest;
  for (const FolderFile& file : files) {
    const auto index = PublishedIndex(file.name, player);
    if (!index) continue;
    if (!newest || file.modified > newest->modified ||
        (file.modified == newest->modified && *index > *PublishedIndex(newest->name, player))) {
      newest = file;
    }
  }
  return newest;
}

std::vector<std::string> ExpiredPublished(const std::vector<FolderFile>& files, int player,
                                          std::int64_t now, int keepDays) {
  const auto newest = NewestPublished(files, player);
  std::vector<std::string> expired;
  for (const FolderFile& file : files) {
    // The order matters: a name that passes the first test guarantees that newest holds a value.
    if (!PublishedIndex(file.name, player) || file.name == newest->name) continue;
    // Strictly older: at exactly keepDays days a file stays, as does one dated in the future.
    if (now - file.modified > std::int64_t{keepDays} * kSecondsPerDay) {
      expired.push_back(file.name);
    }
  }
  std::sort(expired.begin(), expired.end());
  return expired;
}

}  // namespace tavik
