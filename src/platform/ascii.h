// ASCII letter case, the only case Tavik ever changes: file names are matched
// and keywords compared by it, and UpperText changes only a..z.
#pragma once

namespace tavik {

constexpr char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

}  // namespace tavik
