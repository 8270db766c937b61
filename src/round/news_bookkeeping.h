// Keeps TAVIKN.DAT in step with every import, the menu's and the batch
// command's as well as a round's: the news lines an import appends are
// noted as received, so that a round never sends them back out.
#pragma once

#include <optional>
#include <vector>

#include "exchange/import_command.h"

namespace tavik {

class NewsBookkeeping final : public ImportBookkeeping {
 public:
  explicit NewsBookkeeping(ExchangeSession& session) : session_(session) {}
  void BeforeApply(const DatafileCheck& check) override;
  Status Stage(std::vector<JournalStaged>& staged) override;

 private:
  ExchangeSession& session_;
  // The news lines before the import, when the datafile carries news: only
  // such a datafile changes the news file, and counting is a read of it.
  std::optional<std::size_t> before_;
};

}  // namespace tavik
