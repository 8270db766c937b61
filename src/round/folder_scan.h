// What a round knows of the datafiles in the folder from one listing and the
// first lines of each: name, size and age, whose they are by name and by the
// world they say wrote them, what that world says it has seen, and the
// statistics they carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "datafile/datafile_format.h"
#include "platform/file_system.h"

namespace tavik {

struct FolderDatafile {
  std::string name;
  int player = -1;  // the player whose name it has
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // seconds since the epoch
  // What its header says of the round; empty fields for a datafile without
  // them (an export by hand or by a DOS peer).
  RoundHeader header;
  std::optional<StatsLines> stats;
};

struct FolderScan {
  std::vector<std::string> names;         // every name the listing held
  std::vector<FolderDatafile> datafiles;  // the folder's datafiles, in name order
};

// The path of `name` in `folder`.
std::string InFolder(const std::string& folder, std::string_view name);

// nullopt when the folder cannot be listed.
std::optional<FolderScan> ScanFolder(FileSystem& files, const std::string& folder);

}  // namespace tavik
