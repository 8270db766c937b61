// TKDATA.OUT, written by E or `tavik export` for those who exchange by
// hand. Its mail went out of the game with it, so the folder sees that mail
// only if a round carries the file there: the next round does, once, as a
// datafile of its own, with of its news only the lines no round has sent or
// received (E sends the whole day's news, and sending the others' news back
// to them would give them their lines twice).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "datafile/datafile_format.h"
#include "exchange/exchange_session.h"
#include "exchange/news_selection.h"
#include "platform/status.h"
#include "textfile/text_writer.h"

namespace tavik {

struct HandExport {
  std::string path;
  std::string digest;         // of its bytes: each is carried once
  std::size_t newsLines = 0;  // the news lines it carries
  // They are the news file's first lines as it stands now: the same game
  // day, so the news count tells which of them a round has sent or received.
  bool newsOfToday = false;
};

struct LookedAtHandExport {
  Status status;  // TKDATA.OUT is there but cannot be read
  // nullopt when there is none, it was carried already (its digest is in
  // `carried`), or it is not a whole datafile of the own.
  std::optional<HandExport> found;
};
LookedAtHandExport LookAtHandExport(ExchangeSession& session,
                                    const std::vector<std::string>& carried);

// Copies it into `out` as the folder's datafile `header` names: its header
// with the round's lines, its news with only the lines `news` selects, the
// rest as the datafile reader reads it.
Status CopyHandExport(ExchangeSession& session, const HandExport& hand, const RoundHeader& header,
                      const NewsSelection& news, TextWriter& out);

}  // namespace tavik
