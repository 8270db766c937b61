// This world's own datafiles in the folder, and which of them every other
// world has seen: what decides that one may be pruned.
#pragma once

#include <string>
#include <vector>

#include "round/folder_scan.h"

namespace tavik {

// The own datafiles in the folder, oldest first: those with the own number
// that this world wrote, or that were written before worlds named
// themselves.
std::vector<const FolderDatafile*> OwnDatafiles(const FolderScan& scan, int own,
                                                const std::string& world);

// Whether every other world that publishes in the folder names `datafile`,
// or a later one of `mine`, as the newest of this world's it has imported,
// in the Seen line of its newest datafile. A world whose datafiles name no
// world (a DOS peer, an export by hand) cannot say, and is not waited for.
bool SeenByEveryWorld(const FolderScan& scan, int own, const std::string& world,
                      const FolderDatafile& datafile,
                      const std::vector<const FolderDatafile*>& mine);

}  // namespace tavik
