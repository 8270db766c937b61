/*
 * Maps a directory's identity to its sorted names. NamesIn fills the map; Added and Removed find a
 * listing through KeptFor and edit it in place, which keeps it sorted for their binary searches.
 */
#include "platform/listing_memo.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/file_system.h"

namespace tavik {
namespace {

std::optional<std::pair<std::uint64_t, std::uint64_t>> IdOf(const std::string& dir) {
  struct stat st {};
  // stat follows links, so a link to a directory shares that directory's listing.
  if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    return std::nullopt;
  }
  return std::pair{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace

void ListingMemo::Keep(bool keep) {
  keeping_ = keep;
  kept_.clear();
}

std::optional<ListingMemo::Names> ListingMemo::NamesIn(const std::string& dir, const Lister& list) {
  const auto id = keeping_ ? IdOf(dir) : std::nullopt;
  if (id) {
    if (const auto found = kept_.find(*id); found != kept_.end()) return found->second;
  }
  auto names = list(dir);
  if (id && names) kept_[*id] = *names;
  return names;
}

ListingMemo::Names* ListingMemo::KeptFor(const std::string& path) {
  // Spares a stat per change when nothing is kept, as is so whenever keeping is off.
  if (kept_.empty()) return nullptr;
  const auto id = IdOf(DirectoryOf(path));
  if (!id) return nullptr;
  const auto found = kept_.find(*id);
  return found == kept_.end() ? nullptr : &found->second;
}

void ListingMemo::Added(const std::string& path) {
  Names* names = KeptFor(path);
  if (!names) return;
  const std::string name = NameOf(path);
  const auto at = std::lower_bound(names->begin(), names->end(), name);
  // A rename over an existing name adds one already listed: "c" into {a, c} changes nothing, while
  // "b" goes in before "c".
  if (at == names->end() || *at != name) names->insert(at, name);
}

void ListingMemo::Removed(const std::string& path) {
  Names* names = KeptFor(path);
  if (!names) return;
  const std::string name = NameOf(path);
  const auto at = std::lower_bound(names->begin(), names->end(), name);
  // lower_bound gives the next name when this one is absent: without the comparison, removing "b"
  // from {a, c} would erase "c".
  if (at != names->end() && *at == name) names->erase(at);
}

}  // namespace tavik
