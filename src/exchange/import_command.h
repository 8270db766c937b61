// Menu command I: lists the datafiles in the working directory, takes a
// name, checks the file whole, then applies it and writes the sender's
// record.
#pragma once

#include "exchange/exchange_session.h"

namespace tavik {

void ImportCommand(ExchangeSession& session);

}  // namespace tavik
