/*
 * Tidies a path by its text alone, asking no file system, so links are not followed and ".." steps
 * stay.
 */
#include "platform/file_system.h"

namespace tavik {

std::string WithoutDotSteps(const std::string& path) {
  std::string result;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view step(path.data() + start, end - start);
    if (!step.empty() && step != ".") {
      if (!result.empty() || path.front() == '/') result += '/';
      result += step;
    }
    start = end + 1;
  }
  // With every step dropped, "./" gives "." and "//" gives "/".
  if (result.empty()) return path.empty() || path.front() != '/' ? "." : "/";
  return result;
}

}  // namespace tavik
