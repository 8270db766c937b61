// Feeds arbitrary bytes to the import as a datafile: the checking pass
// always, and the applying pass, against a throw-away world, whenever the
// check accepts the file. Any crash, hang or sanitizer report is a bug.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "exchange/import_ledger.h"
#include "exchange/import_passes.h"
#include "platform/posix_file_system.h"
#include "scripted_console.h"
#include "world.h"

namespace {

using tavik::testing::CrLf;

struct FuzzWorld {
  tavik::testing::World world;
  tavik::testing::ScriptedConsole console;
  tavik::PosixFileSystem files;
  tavik::testing::FixedClock clock;

  void Reset() {
    std::string records;
    for (int k = 0; k < 10; ++k)
      records += tavik::testing::RecordBytes(tavik::testing::MakeCharacter("P"));
    world.WriteHost("PLAYER.DAT", records);
    world.WriteHost("BAR.TXT", CrLf(tavik::testing::BoardOf("b")));
    world.WriteHost("lognow.txt", CrLf({"1", "2", "3", "4"}));
    world.WriteHost("dstart", CrLf({"seed"}));
    std::filesystem::remove(world.Host("darkbar.txt"));
    std::filesystem::remove(world.Host("garden.txt"));
    std::filesystem::remove(world.Host("mail3.dat"));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static FuzzWorld fuzz;
  fuzz.Reset();
  fuzz.world.WriteWork("tkdata.in", std::string(reinterpret_cast<const char*>(data), size));
  tavik::ExchangeSession session(fuzz.console, fuzz.files, fuzz.clock);
  session.hostDir = fuzz.world.hostDir();
  session.ownNumber = 3;
  for (tavik::PeerSlot& slot : session.peerSlots) tavik::ResetSlot(slot);
  const tavik::ImportLedger ledger;
  const tavik::DatafileCheck check = tavik::CheckDatafile(session, "tkdata.in", ledger);
  if (!check.refusal.Refused()) {
    if (check.sender < 0 || check.sender > 9 || check.sender == 3) __builtin_trap();
    (void)tavik::ApplyDatafile(session, "tkdata.in", check.sender);
  }
  return 0;
}
