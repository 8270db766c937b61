/*
 * Tests for a file by opening it for update, then dropping the handle.
 */
#include "textfile/file_exists.h"

namespace tavik {

bool FileExists(FileSystem& files, const std::string& path) {
  return files.OpenForUpdate(path) != nullptr;
}

}  // namespace tavik
