// Feeds arbitrary bytes to the import as a datafile: the check alone, then
// the one pass that checks and applies it against a throw-away world, which
// must come to the same verdict. Any crash, hang, sanitizer report or
// verdict that differs is a bug. The world lives in memory, so an input
// costs no disk operation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "memory_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace {

using tavik::testing::CrLf;

// A small world with one file of each kind and some missing, so that both
// the appending and the seeding paths run.
void LayOutWorld(tavik::testing::MemoryFileSystem& files) {
  std::string records;
  for (int k = 0; k < 10; ++k)
    records += tavik::testing::RecordBytes(tavik::testing::MakeCharacter("P"));
  files.WriteFile("host/keza.dat", "");
  files.WriteFile("host/PLAYER.DAT", records);
  files.WriteFile("host/BAR.TXT", CrLf(tavik::testing::BoardOf("b")));
  files.WriteFile("host/lognow.txt", CrLf({"1", "2", "3", "4"}));
  files.WriteFile("host/dstart", CrLf({"seed"}));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tavik::testing::MemoryFileSystem files;
  LayOutWorld(files);
  files.WriteFile("tkdata.in", std::string(reinterpret_cast<const char*>(data), size));
  tavik::testing::ScriptedConsole console;
  tavik::testing::FixedClock clock;
  tavik::ExchangeSession session(console, files, clock);
  session.hostDir = "host/";
  session.ownNumber = 3;
  for (tavik::PeerSlot& slot : session.peerSlots) tavik::ResetSlot(slot);
  const tavik::ImportLedger ledger;
  const tavik::DatafileCheck check = tavik::CheckDatafile(session, "tkdata.in", ledger);
  if (!check.refusal.Refused() && (check.sender < 0 || check.sender > 9 || check.sender == 3)) {
    __builtin_trap();
  }
  tavik::ChangeGate gate;
  gate.beforeFirstChange = [](std::int32_t) { return tavik::Status(); };
  gate.mayAppend = [](const std::string&) { return true; };
  const tavik::ImportedDatafile imported =
      tavik::CheckAndApplyDatafile(session, "tkdata.in", ledger, tavik::OwnMail::kTake, gate);
  if (imported.check.refusal.reason != check.refusal.reason ||
      imported.check.contentDigest != check.contentDigest) {
    __builtin_trap();
  }
  return 0;
}
