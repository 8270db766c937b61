// The names of the host game's shared text files, as Tavik creates them.
#pragma once

#include <string_view>

namespace tavik {

inline constexpr std::string_view kBarFile = "bar.txt";
inline constexpr std::string_view kDarkBarFile = "darkbar.txt";
inline constexpr std::string_view kNewsFile = "lognow.txt";
inline constexpr std::string_view kGardenFile = "garden.txt";
inline constexpr std::string_view kDirtFile = "dirt.txt";
inline constexpr std::string_view kDarkSeedFile = "dstart";
inline constexpr std::string_view kDatafileName = "tkdata.out";

// Lines on a board: nine two-line entries, the newest at the bottom.
inline constexpr int kBoardLines = 18;
// The news file's header lines, which an export never carries.
inline constexpr int kNewsHeaderLines = 4;

}  // namespace tavik
