/*
 * Wraps chdir, getcwd and realpath so that callers deal only in strings, with failure told by the
 * returned text.
 */
#include "platform/working_directory.h"

#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tavik {

std::string ChangeWorkingDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) == 0) return {};
  return std::strerror(errno);
}

std::string CurrentDirectory() {
  char path[PATH_MAX];
  return getcwd(path, sizeof path) != nullptr ? std::string(path) : std::string();
}

std::string ResolvedDirectory(const std::string& dir) {
  char path[PATH_MAX];
  // realpath fails on an empty path, so an empty name is turned into the current directory first.
  return realpath(dir.empty() ? "." : dir.c_str(), path) != nullptr ? std::string(path)
                                                                     : std::string();
}

}  // namespace tavik
