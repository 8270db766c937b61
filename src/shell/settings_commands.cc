/*
 * Changes the player number and the host directory in two layers. A front asks on the console and
 * hands the answer to an action step, which checks it, holds the world lock while it changes the
 * session and saves, and returns a result; a show function then turns that result into text.
 * Callers without a menu can enter at the action step, so the checks that protect the world sit
 * there and not in the fronts.
 */
#include "shell/settings_commands.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "hostdata/player_file.h"
#include "hostdata/world_lock.h"
#include "hostdata/world_owner.h"
#include "platform/name_lookup.h"
#include "platform/working_directory.h"
#include "shell/settings.h"
#include "textfile/file_exists.h"

namespace tavik {

namespace {

// Saves the settings after a change; a failure is shown and the command goes on.
SettingResult Saved(Session& session, std::string value) {
  // The session already holds the new value here, so a failed save travels in saved while the
  // outcome stays kDone.
  SettingResult result{Outcome::kDone, std::move(value), SaveSettings(session)};
  if (!result.saved.Ok()) ReportFailureOnOwnLine(session.console, result.saved);
  return result;
}

// The confirmation of a new value, or the refusal that names what was wrong.
void ShowSettingResult(Console& console, const SettingResult& result, const std::string& done,
                       std::string_view refused) {
  // A step that gave up waiting for the world lock has shown why.
  if (result.halted) return;
  console.LineEnd();
  if (result.outcome == Outcome::kDone) {
    WriteColourLine(console, done);
    if (result.ownedBy) {
      const ErrorLines warning(console);
      WriteColourLine(console, OwnedElsewhereWarning(*result.ownedBy));
    }
  } else {
    const ErrorLines refusal(console);
    WriteColourLine(console, refused);
  }
  WaitForKey(console);
}

// What S shows before it asks whether to change a number already set.
void WriteRenumberWarning(Console& console) {
  WriteColourLine(console, "`$Player number already set!");
  console.LineEnd();
  WriteColourLine(console,
                  "`0Changing your player number will interfere with normal game operation.");
  WriteColourLine(console, "`0If you are starting a new game, then proceed.");
}

// Without a host directory, or with a player file that does not open, the answer is false, and
// renumbering is then not held up.
bool PlayerFileConverted(Session& session) {
  if (!session.HostDirSet()) return false;
  const auto playerFile = PlayerFile::Open(session.files, session.HostFile(kPlayerFileName));
  return playerFile && playerFile->IsConverted();
}

}  // namespace

SettingResult RunSetPlayerNumber(Session& session, std::string_view answer,
                                 Renumbering renumbering) {
  // Both "" and "12" fail on length, before the lock is asked for.
  if (answer.size() != 1 || answer[0] < '0' || answer[0] > '9') {
    return {Outcome::kRefused, std::string(answer), {}};
  }
  const auto lock = EnterWorld(session, Interrupted::kLeave);
  // The last field is halted, which keeps ShowSettingResult from adding a second message.
  if (!lock) return {Outcome::kRefused, {}, {}, true};
  const auto number = static_cast<std::int16_t>(answer[0] - '0');
  // The player file is opened last, and just for a real change: with own number 2, answer "2"
  // passes without it, while an unconfirmed "3" is refused if the file is converted.
  if (renumbering == Renumbering::kUnconfirmed && session.OwnNumberSet() &&
      number != session.ownNumber && PlayerFileConverted(session)) {
    SettingResult refused{Outcome::kRefused, std::string(answer), {}};
    refused.renumbering = true;
    return refused;
  }
  session.ownNumber = number;
  return Saved(session, std::string(answer));
}

SettingResult RunSetHostDir(Session& session, std::string_view entry) {
  // Directory names are case-sensitive here, so the entry keeps its case.
  if (entry.empty()) return {Outcome::kRefused, {}, {}};
  // Taken while hostDir still names the old directory, and held until the return, so it covers the
  // check, the change and the save.
  const auto lock = EnterWorld(session, Interrupted::kLeave);
  if (!lock) return {Outcome::kRefused, {}, {}, true};
  std::string candidate(entry);
  // "games/keza" becomes "games/keza/"; back() is valid because an empty entry was refused above.
  if (candidate.back() != '/') candidate += '/';
  // The resolved path serves this test alone; the session keeps the candidate as entered, plus its
  // slash.
  const std::string gameFile = ResolvePath(session.files, candidate + std::string(kGameFileName));
  if (!FileExists(session.files, gameFile)) return {Outcome::kRefused, candidate, {}};
  session.hostDir = candidate;
  // The new directory has just been found to hold the game file, so the note about an absent one
  // no longer applies.
  session.absentHostDir.reset();
  SettingResult result = Saved(session, candidate);
  // Asked after hostDir has changed, so the session passed in already names the new directory.
  result.ownedBy = OtherLiveOwner(session, CurrentDirectory());
  return result;
}

void SetPlayerNumber(Session& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  if (session.OwnNumberSet()) {
    WriteRenumberWarning(console);
    console.LineEnd();
    WriteColour(console, "`3Are you sure you wish to change it? ");
    if (!ReadYesNo(console)) return;
    console.LineEnd();
    console.LineEnd();
  }
  WriteColour(console, "`!Enter new player number`8: `7");
  const char key = static_cast<char>(ReadUpperKey(console));
  const std::string_view answer(&key, 1);
  console.Write(answer);  // the echo comes before the test
  console.LineEnd();
  // Confirmed in either case: the user has said yes above, or no number was set and there was
  // nothing to ask.
  ShowPlayerNumberResult(console, RunSetPlayerNumber(session, answer, Renumbering::kConfirmed));
}

void SetHostDir(Session& session) {
  Console& console = session.console;
  console.LineEnd();
  console.LineEnd();
  WriteColour(console, "`0Enter KEZA directory`8: `7");
  const std::string entry = ReadLineFromConsole(console);
  if (entry.empty()) return;
  ShowHostDirResult(console, RunSetHostDir(session, entry));
}

void ShowPlayerNumberResult(Console& console, const SettingResult& result) {
  // The digit itself was valid here, so the text about valid numbers would mislead; the warning is
  // shown in its place.
  if (result.renumbering) {
    const ErrorLines refusal(console);
    console.LineEnd();
    WriteRenumberWarning(console);
    WaitForKey(console);
    return;
  }
  ShowSettingResult(console, result, "`%Player number is now `7" + result.value,
                    "`0" + std::string(kValidPlayerNumbersText));
}

void ShowHostDirResult(Console& console, const SettingResult& result) {
  // A refused value already ends in a slash, so "games" reads "games/KEZA.DAT not found!".
  ShowSettingResult(console, result, "`%KEZA directory is now " + result.value,
                    "`%" + result.value + "KEZA.DAT not found!  This may not be a KEZA directory.");
}

}  // namespace tavik
