// The process's working directory, which `tavik -C DIR` changes before
// anything else is done, as make and git do.
#pragma once

#include <string>

namespace tavik {

// Empty when done; otherwise the system's reason ("No such file or directory").
std::string ChangeWorkingDirectory(const std::string& dir);

// The absolute path of the working directory; empty when it cannot be told.
std::string CurrentDirectory();

// The absolute path a directory resolves to, links followed; empty when it
// does not exist.
std::string ResolvedDirectory(const std::string& dir);

}  // namespace tavik
