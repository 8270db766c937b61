// The names the atomic replace gives the files it writes beside their
// targets: ".tavik-" and six characters, so that they can never match a host
// file's name or a datafile's, and a sweep can tell them from anything else.
#pragma once

#include <string_view>

namespace tavik {

inline constexpr std::string_view kTemporaryPrefix = ".tavik-";
inline constexpr std::size_t kTemporaryNameLength = kTemporaryPrefix.size() + 6;

inline bool IsTemporaryName(std::string_view name) {
  return name.size() == kTemporaryNameLength && name.starts_with(kTemporaryPrefix);
}

}  // namespace tavik
