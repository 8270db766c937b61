#include "round/exchange_folder.h"

#include <algorithm>

namespace tavik {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kBase = 36;
constexpr std::int64_t kSecondsPerDay = std::int64_t{24} * 60 * 60;

std::optional<int> DigitValue(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  const std::size_t at = kDigits.find(upper);
  if (at == std::string_view::npos) return std::nullopt;
  return static_cast<int>(at);
}

// "tkdata." and three characters: a player's digit and two base-36 ones.
// The index they give, whichever player's the name is.
std::optional<int> FolderIndex(std::string_view name) {
  constexpr std::size_t kLength = 10;
  if (name.size() != kLength || !IsDatafileName(name)) return std::nullopt;
  if (name[7] < '0' || name[7] > '9') return std::nullopt;
  const auto high = DigitValue(name[8]);
  const auto low = DigitValue(name[9]);
  if (!high || !low) return std::nullopt;
  return *high * kBase + *low;
}

}  // namespace

bool IsFolderDatafileName(std::string_view name) { return FolderIndex(name).has_value(); }

std::optional<int> PublishedIndex(std::string_view name, int player) {
  const auto index = FolderIndex(name);
  if (!index || player < 0 || player > 9 || name[7] != static_cast<char>('0' + player)) {
    return std::nullopt;
  }
  return index;
}

std::string PublishedName(int player, int index) {
  std::string name = "TKDATA.";
  name += static_cast<char>('0' + player);
  name += kDigits[static_cast<std::size_t>(index / kBase)];
  name += kDigits[static_cast<std::size_t>(index % kBase)];
  return name;
}

std::optional<std::string> NextFreeName(const std::vector<std::string>& names, int player) {
  std::vector<bool> taken(kPublishedNames, false);
  int highest = -1;
  for (const std::string& name : names) {
    if (const auto index = PublishedIndex(name, player)) {
      taken[static_cast<std::size_t>(*index)] = true;
      highest = std::max(highest, *index);
    }
  }
  // Going on past the highest never writes a name that another participant
  // may not have taken yet; only once the names run out are old ones reused.
  if (highest + 1 < kPublishedNames) return PublishedName(player, highest + 1);
  const auto free = std::find(taken.begin(), taken.end(), false);
  if (free == taken.end()) return std::nullopt;
  return PublishedName(player, static_cast<int>(free - taken.begin()));
}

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
    if (!PublishedIndex(file.name, player) || file.name == newest->name) continue;
    if (now - file.modified > std::int64_t{keepDays} * kSecondsPerDay) {
      expired.push_back(file.name);
    }
  }
  std::sort(expired.begin(), expired.end());
  return expired;
}

}  // namespace tavik
