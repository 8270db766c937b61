#include "platform/name_lookup.h"

#include <algorithm>

#include "platform/ascii.h"

namespace tavik {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

std::string ResolvePath(FileSystem& files, const std::string& path) {
  if (files.Stat(path)) return path;
  const auto slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string_view name = std::string_view(path).substr(dir.size());
  // The name in capitals, as a case-blind system writes it, comes first in
  // byte order of all its spellings, so when it is there the listing would
  // find it: one look instead of a listing.
  std::string capitals = dir;
  for (const char c : name) capitals.push_back(AsciiUpper(c));
  if (files.Stat(capitals)) return capitals;
  // Every name counts, not only files': a directory (say) under the name is
  // the name, so that using it fails by its name rather than a new file
  // being made beside it.
  const auto names = files.ListNames(dir.empty() ? std::string(".") : dir);
  if (!names) return path;
  // The listing is sorted, so the first match is the first in byte order.
  for (const std::string& candidate : *names) {
    if (SameNameIgnoringCase(candidate, name)) return dir + candidate;
  }
  return path;
}

}  // namespace tavik
