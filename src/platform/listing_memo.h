// Directory listings kept for name lookups while one command holds the
// world, so that each directory is listed once per command however many
// names are looked up in it. A directory is known by its device and inode,
// so two spellings of one directory ("host/" and its absolute path) share
// one listing. The file system that owns the memo tells it of every name it
// makes, renames or removes, so the listings follow the command's own
// changes; what another program changes meanwhile is not seen until the
// next command.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tavik {

class ListingMemo {
 public:
  using Names = std::vector<std::string>;
  using Lister = std::function<std::optional<Names>(const std::string& dir)>;

  // Starts keeping listings, or stops and forgets every one kept.
  void Keep(bool keep);
  // The sorted names in `dir`: kept ones while keeping, else (and when
  // none is kept) what `list` gives, which is kept when it succeeds.
  std::optional<Names> NamesIn(const std::string& dir, const Lister& list);
  // A name the owner made or took by a rename, and one it removed or
  // renamed away; paths as given to the file system.
  void Added(const std::string& path);
  void Removed(const std::string& path);

 private:
  using DirectoryId = std::pair<std::uint64_t, std::uint64_t>;  // device, inode
  // The kept listing of the directory that holds `path`, or null.
  Names* KeptFor(const std::string& path);

  bool keeping_ = false;
  std::map<DirectoryId, Names> kept_;
};

}  // namespace tavik
