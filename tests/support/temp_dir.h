// A fresh directory per test, removed afterwards, with small file helpers.
#pragma once

#include <string>
#include <string_view>

namespace tavik::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  // The directory's path, ending in '/'.
  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + std::string(name); }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, std::string_view content);
// The whole content of a file; "<missing>" when it cannot be read.
std::string ReadFile(const std::string& path);
bool PathExists(const std::string& path);
void MakeReadOnly(const std::string& path);
void MakeDirectory(const std::string& path);

}  // namespace tavik::testing
