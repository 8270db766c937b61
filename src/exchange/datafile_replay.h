// What the transaction of an import cannot know by itself: the bytes that
// its datafile appends to each file, and how a board or the dirt takes the
// datafile's section again once the game has changed it. Both come from
// reading the datafile once more, as the import did.
#pragma once

#include <vector>

#include "exchange/exchange_session.h"
#include "exchange/import_passes.h"
#include "journal/transaction.h"

namespace tavik {

class DatafileReplay final : public ChangeSource {
 public:
  DatafileReplay(ExchangeSession& session, const Journal& journal)
      : session_(session), journal_(journal) {}

  Status ReplayAppends(const std::function<ByteSink*(const std::string& path)>& sinkFor) override;
  Status Remerge(const std::string& section, std::string& tempPath) override;
  // The marks follow the boards as they now stand.
  Status AfterRemerge() override;

 private:
  // The datafile whole, or a round's parts of it, in order.
  std::vector<DatafileStretch> Stretches() const;

  ExchangeSession& session_;
  const Journal& journal_;
};

}  // namespace tavik
