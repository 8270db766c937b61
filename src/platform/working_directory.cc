#include "platform/working_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tavik {

std::string ChangeWorkingDirectory(const std::string& dir) {
  if (chdir(dir.c_str()) == 0) return {};
  return std::strerror(errno);
}

}  // namespace tavik
