// The process's working directory, which `tavik -C DIR` changes before
// anything else is done, as make and git do.
#pragma once

#include <string>

namespace tavik {

// Empty when done; otherwise the system's reason ("No such file or directory").
std::string ChangeWorkingDirectory(const std::string& dir);

}  // namespace tavik
