// The high-water marks: taken from the shared text files, saved to and
// loaded from TAVIKL.DAT in the working directory.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "exchange/exchange_session.h"
#include "hostdata/host_files.h"
#include "journal/journal.h"
#include "platform/status.h"
#include "textfile/last_lines.h"
#include "textfile/present_file.h"

namespace tavik {

// Sets all eight marks from BAR.TXT, DARKBAR.TXT, GARDEN.TXT and DIRT.TXT;
// the garden's from `gardenEnd` instead when the caller has just read all of
// GARDEN.TXT and kept its last two lines.
// With `staged`, a shared file staged there is read in its new content. A
// file that is missing leaves its marks empty; one that is there but cannot
// be read is a failed reading, and the marks stay as they were.
Status TakeMarks(ExchangeSession& session, const LastTwoLines* gardenEnd = nullptr,
                 const std::vector<JournalStaged>* staged = nullptr);

// Replaces TAVIKL.DAT with the eight marks.
Status SaveMarks(ExchangeSession& session);

// Writes the marks as TAVIKL.DAT's new content, staged for a journal.
std::optional<JournalStaged> StageMarks(ExchangeSession& session);

// Reads the marks from TAVIKL.DAT. Missing, or there but not readable (a
// failed reading): either way nothing is changed.
StateLoad LoadMarks(ExchangeSession& session);

// Takes the marks from TAVIKL.DAT when another Tavik has changed it since
// this run last read or wrote it (a timed exchange beside an open menu), so
// that the next export does not send again what that one sent. The marks of
// a save of this run's own that failed stay as they are, and so do all of
// them when the file is missing. A file that is there but cannot be read is
// a failed reading: a command must not go on from marks it could not check.
Status FollowMarksFile(ExchangeSession& session);

// TakeMarks, then SaveMarks: the marks of the files as they now stand.
Status RenewMarks(ExchangeSession& session);

}  // namespace tavik
