// The existence test Tavik uses before reading or replacing a file.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace tavik {

// True only for a regular file that opens for reading and writing and is not
// read-only, so a read-only file or a directory counts as missing.
bool FileExists(FileSystem& files, const std::string& path);

}  // namespace tavik
