/*
 * Turns the ten-character names of an exchange folder into a number and back, and picks the name
 * to publish under next. The last three characters are a player's digit and a two-digit base-36
 * index, so names are compared as numbers and letter case drops out. NextFreeName chooses from a
 * folder listing, NameAfter goes on from a name that turned out to be taken, and both rest on
 * PublishedIndex and PublishedName.
 */
#include "datafile/datafile_name.h"

#include <algorithm>
#include <vector>

#include "hostdata/host_files.h"
#include "platform/name_lookup.h"

namespace tavik {
namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr int kBase = 36;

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
  // The exact length also makes name[7] to name[9] valid to read below.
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
  // The range check is needed before the cast: player 256 would otherwise wrap to '0' and match
  // player 0's names.
  if (!index || player < 0 || player > 9 || name[7] != static_cast<char>('0' + player)) {
    return std::nullopt;
  }
  return index;
}

// Index 10 splits into 0 and 10 and gives 0A; 1295 splits into 35 and 35 and gives ZZ. The player
// must be within 0..9 and the index within 0..1295, as neither is checked here.
std::string PublishedName(int player, int index) {
  std::string name = "TKDATA.";
  name += static_cast<char>('0' + player);
  name += kDigits[static_cast<std::size_t>(index / kBase)];
  name += kDigits[static_cast<std::size_t>(index % kBase)];
  return name;
}

std::optional<std::string> NextFreeName(const std::vector<std::string>& names, int player) {
  std::vector<bool> taken(kPublishedNames, false);
  // Starting at -1 makes a listing without names of this player give index 0, the name ending in
  // 00.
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

bool IsDatafileName(std::string_view name) {
  return SameNameIgnoringCase(name, kDatafileBaseName) ||
         (name.size() > kDatafileBaseName.size() && name[kDatafileBaseName.size()] == '.' &&
          SameNameIgnoringCase(name.substr(0, kDatafileBaseName.size()), kDatafileBaseName));
}

std::optional<std::string> NameAfter(const std::vector<std::string>& names, std::string_view taken,
                                     int player) {
  const auto start = PublishedIndex(taken, player);
  if (!start) return std::nullopt;
  // Steps 1 to 1295 visit the other indexes once, wrapping from ZZ to 00, so `taken` itself is
  // never offered again.
  for (int step = 1; step < kPublishedNames; ++step) {
    const std::string candidate = PublishedName(player, (*start + step) % kPublishedNames);
    // Comparing indexes instead of text lets a listed tkdata.30b rule out the candidate
    // TKDATA.30B.
    const bool listed = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
      return PublishedIndex(name, player) == PublishedIndex(candidate, player);
    });
    if (!listed) return candidate;
  }
  return std::nullopt;
}

}  // namespace tavik
