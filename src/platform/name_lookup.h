// Finding a file by a name whose letter case may differ from the name on disk,
// as files made on a case-blind system arrive (BAR.TXT for bar.txt).
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tavik {

// Compares two names without regard to ASCII letter case.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

// The path under which the file named by `path` is found: `path` itself when
// it exists, else the first name in byte order of its directory (of a file
// or of anything else) that matches its last component without regard to
// letter case, else `path` unchanged (the name a new file gets).
std::string ResolvePath(FileSystem& files, const std::string& path);

}  // namespace tavik
