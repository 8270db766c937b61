#include "shell/settings_commands.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "platform/name_lookup.h"
#include "shell/settings.h"
#include "shell/startup.h"
#include "textfile/file_exists.h"

namespace tavik {

void SetPlayerNumber(Session& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  if (session.OwnNumberSet()) {
    WriteColourLine(console, "`$Player number already set!");
    console.LineEnd();
    WriteColourLine(console,
                    "`0Changing your player number will interfere with normal game operation.");
    WriteColourLine(console, "`0If you are starting a new game, then proceed.");
    console.LineEnd();
    WriteColour(console, "`3Are you sure you wish to change it? ");
    if (!ReadYesNo(console)) return;
    console.LineEnd();
    console.LineEnd();
  }
  WriteColour(console, "`!Enter new player number`8: `7");
  const unsigned char key = ReadUpperKey(console);
  const char digit = static_cast<char>(key);
  console.Write(std::string_view(&digit, 1));  // the echo comes before the test
  console.LineEnd();
  if (key < '0' || key > '9') {
    console.LineEnd();
    WriteColourLine(console, "`0Valid player numbers are 0 to 9.");
    WaitForKey(console);
    return;
  }
  session.ownNumber = static_cast<std::int16_t>(key - '0');
  SaveSettingsReporting(session);
  console.LineEnd();
  WriteColourLine(console, "`%Player number is now `7" + std::string(1, digit));
  WaitForKey(console);
}

void SetHostDir(Session& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  WriteColour(console, "`0Enter KEZA directory`8: `7");
  std::string candidate = ReadLineFromConsole(console);
  if (candidate.empty()) return;
  // Directory names are case-sensitive here, so the entry keeps its case.
  if (candidate.back() != '/') candidate += '/';
  const std::string gameFile = ResolvePath(session.files, candidate + std::string(kGameFileName));
  if (FileExists(session.files, gameFile)) {
    session.hostDir = candidate;
    SaveSettingsReporting(session);
    console.LineEnd();
    WriteColourLine(console, "`%KEZA directory is now " + session.hostDir);
  } else {
    console.LineEnd();
    WriteColourLine(console,
                    "`%" + candidate + "KEZA.DAT not found!  This may not be a KEZA directory.");
  }
  WaitForKey(console);
}

}  // namespace tavik
