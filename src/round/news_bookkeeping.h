// Keeps TAVIKN.DAT in step with every import, the menu's and the batch
// command's as well as a round's: the news lines an import appends are
// noted as received, so that a round never sends them back out.
#pragma once

#include <vector>

#include "exchange/import_command.h"

namespace tavik {

class NewsBookkeeping final : public ImportBookkeeping {
 public:
  explicit NewsBookkeeping(ExchangeSession& session) : session_(session) {}
  Status Stage(std::vector<JournalStaged>& staged, const AppliedDatafile& applied) override;

 private:
  ExchangeSession& session_;
};

}  // namespace tavik
