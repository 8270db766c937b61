// The names of every file Tavik reads or writes, in lower case as it creates
// them (an existing file is found whatever its letter case).
#pragma once

#include <string_view>

namespace tavik {

// The host game's files, in the host directory.
inline constexpr std::string_view kGameFileName = "keza.dat";  // only tested for
inline constexpr std::string_view kPlayerFileName = "player.dat";
inline constexpr std::string_view kTimeFileName = "time.dat";  // line 1: the game day
inline constexpr std::string_view kBarFile = "bar.txt";
inline constexpr std::string_view kDarkBarFile = "darkbar.txt";
inline constexpr std::string_view kNewsFile = "lognow.txt";
inline constexpr std::string_view kGardenFile = "garden.txt";
inline constexpr std::string_view kDirtFile = "dirt.txt";
// MAILn.DAT holds the mail for player n.
inline constexpr std::string_view kMailFilePrefix = "mail";
inline constexpr std::string_view kMailFileSuffix = ".dat";
// BAR.TXT is seeded from STARTk, k in 1..5; DARKBAR.TXT from DSTART.
inline constexpr std::string_view kBarSeedPrefix = "start";
inline constexpr std::string_view kDarkSeedFile = "dstart";

// Tavik's own file in the host directory: the world's identity and the
// working directory whose Tavik owns the game.
inline constexpr std::string_view kWorldFileName = "tavikw.dat";

// Tavik's own files, in the working directory.
inline constexpr std::string_view kSettingsFileName = "tavik.dat";
inline constexpr std::string_view kMarksFileName = "tavikl.dat";
inline constexpr std::string_view kLedgerFileName = "taviki.dat";
// The exchange round's count of the game day's news lines sent and received.
inline constexpr std::string_view kNewsCountFileName = "tavikn.dat";
// The round's private copy of a shared datafile, which its import deletes.
inline constexpr std::string_view kPrivateCopyFileName = "tavikx.dat";
inline constexpr std::string_view kDatafileName = "tkdata.out";
// The round's own account of the folder: who publishes each number, what
// this world has taken from each, the datafiles it has refused.
inline constexpr std::string_view kRoundStateFileName = "tavikr.dat";
// Datafiles to import are named this, or this with a dot and any extension.
inline constexpr std::string_view kDatafileBaseName = "tkdata";

}  // namespace tavik
