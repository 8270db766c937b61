// The high-water marks: taken from the shared text files, saved to and
// loaded from TAVIKL.DAT in the working directory.
#pragma once

#include <string_view>

#include "exchange/exchange_session.h"
#include "textfile/last_lines.h"

namespace tavik {

// The marks file in the working directory.
inline constexpr std::string_view kMarksFileName = "tavikl.dat";

// Sets all eight marks from BAR.TXT, DARKBAR.TXT, GARDEN.TXT and DIRT.TXT;
// the garden's from `gardenEnd` instead when the caller has just read all of
// GARDEN.TXT and kept its last two lines.
void TakeMarks(ExchangeSession& session, const LastTwoLines* gardenEnd = nullptr);

// Replaces TAVIKL.DAT with the eight marks; false when it cannot be written.
bool SaveMarks(ExchangeSession& session);

// Reads the marks from TAVIKL.DAT; false, with nothing changed, when it
// cannot be opened.
bool LoadMarks(ExchangeSession& session);

// SaveMarks as a command does it: a failed save is reported on a line of its
// own and the command goes on.
void SaveTakenMarks(ExchangeSession& session);

// TakeMarks then SaveTakenMarks.
void RenewMarks(ExchangeSession& session);

}  // namespace tavik
