/*
 * Turns single keys into commands and keeps the menu on the screen between them. RunMenu reads a
 * key, Dispatch runs the command behind it, and the KeyAction it returns decides whether to wait
 * on, redraw or quit. The guards stand between key and command and show the first thing that is
 * missing. All of it works on one Session, which StartUp must have filled beforehand.
 */
#include "shell/menu.h"

#include "console/colour_writer.h"
#include "console/keys.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/export_command.h"
#include "exchange/import_command.h"
#include "exchange/marks.h"
#include "hostdata/convert.h"
#include "hostdata/world_lock.h"
#include "round/news_bookkeeping.h"
#include "shell/settings_commands.h"
#include "textfile/file_exists.h"
#include "textfile/present_file.h"
#include "version.h"

namespace tavik {
namespace {

void Quit(Session& session) {
  Console& console = session.console;
  console.RestoreDefaultColours();
  console.LineEnd();
  // A marks file that is there but cannot be read is not missing, so it is
  // not replaced either.
  const std::string marks = session.WorkFile(kMarksFileName);
  // The marks are taken from the host directory's files, so without one set nothing further is
  // looked at and no lock is taken.
  if (session.HostDirSet() && session.unreadableState.Ok() && !FileExists(session.files, marks) &&
      OpenIfPresent(session.files, marks, kMarksFileName).status.Ok()) {
    // Held to the end of this block, so the save below runs entirely under the lock.
    const auto lock = WorldLock::Take(session);
    // A wait or a give-up on the screen leaves its colour behind.
    if (!console.AtLineStart() || !lock || lock->Waited()) console.RestoreDefaultColours();
    // Without the lock the marks stay unsaved, but quitting goes on.
    if (!lock) return;
    // A failed save is only reported: RunMenu still returns kExitDone.
    if (const Status saved = RenewMarks(session); !saved.Ok()) {
      ReportFailureOnOwnLine(console, saved);
      console.RestoreDefaultColours();
    }
  }
}

// A directory TAVIK.DAT names that has lost its game (moved, or not
// mounted) is not one that was never set: the mend is another.
std::string AbsentHostDirText(const std::string& dir) {
  // The working directory is TAVIK.DAT's empty line.
  return "`@The KEZA directory " + (dir.empty() ? std::string("./") : dir) + " holds no KEZA.DAT!";
}

enum class KeyAction { kIgnore, kRedraw, kQuit };

KeyAction Dispatch(Session& session, unsigned char key) {
  switch (key) {
    case 'C':
    case 'I':
    case 'E':
      // A refusal has already shown its message over the menu, so the redraw follows either way.
      if (PassesGuards(session)) {
        if (key == 'C') ConvertPlayerFile(session);
        if (key == 'I') {
          NewsBookkeeping news(session);
          ImportCommand(session, &news);
        }
        if (key == 'E') ExportCommand(session);
      }
      return KeyAction::kRedraw;
    case 'S':
      // S and K supply the very settings PassesGuards asks for, so they check only that the
      // settings file was readable.
      if (StartFilesRead(session, false)) SetPlayerNumber(session);
      return KeyAction::kRedraw;
    case 'K':
      if (StartFilesRead(session, false)) SetHostDir(session);
      return KeyAction::kRedraw;
    case 'Q':
      return KeyAction::kQuit;
    default:
      return KeyAction::kIgnore;
  }
}

}  // namespace

std::string TitleLine(const Session& session) {
  // One text, cut to its bound after the game directory is joined on, so a
  // long directory loses its end.
  const std::string title =
      "`%Tavik `7v" + std::string(kShownVersion) + " `8- `!Using " + session.hostDir;
  // Colour codes count towards the limit too, so fewer characters than that reach the screen.
  return std::string(Bounded(title, kTextLimit));
}

std::string PlayerNumberLine(const Session& session) {
  if (!session.OwnNumberSet()) return "`$Please set your player number.";
  return "`%Player number`8: `7" + IntToText(session.ownNumber);
}

bool StartFilesRead(Session& session, bool changesWorld) {
  for (const Status* unread : {&session.unreadableSettings, &session.unreadableState}) {
    // The settings come first in the list, so they are checked for every caller before this leaves
    // the state out.
    if (unread == &session.unreadableState && !changesWorld) break;
    if (!unread->Ok()) {
      ShowFailureMessage(session.console, *unread);
      return false;
    }
  }
  return true;
}

bool PassesGuards(Session& session) {
  if (!StartFilesRead(session, true)) return false;
  if (!session.OwnNumberSet()) {
    ShowMessage(session.console, "`@You must set your player number first!");
  } else if (!session.HostDirSet()) {
    // HostDirSet is false in both cases; absentHostDir holds a value only when a directory was
    // named.
    ShowMessage(session.console, session.absentHostDir
                                     ? AbsentHostDirText(*session.absentHostDir)
                                     : "`@You must set your KEZA directory first!");
  } else if (session.ownNumber >= kPlayerCount) {
    // A number can be set and still name no record: 42 passes OwnNumberSet and is refused here.
    ShowMessage(session.console, "`@Your player number must be 0 to 9!");
  } else {
    return true;
  }
  return false;
}

void DrawMenu(Session& session) {
  Console& console = session.console;
  console.ClearScreen();
  WriteColourLine(console, TitleLine(session));
  WriteColourLine(console, "`9<->-<->-<->-<->-<->-<->-<->-<->-<->-<->-<->");
  WriteColourLine(console, "`@[`!C`@]`!onvert PLAYER.DAT");
  WriteColourLine(console, "`@[`!I`@]`!mport data");
  WriteColourLine(console, "`@[`!E`@]`!xport data");
  WriteColourLine(console, "`@[`!S`@]`!et player number");
  WriteColourLine(console, "`@[`!K`@]`!EZA directory");
  WriteColourLine(console, "`@[`!Q`@]`!uit");
  console.LineEnd();
  WriteColourLine(console, PlayerNumberLine(session));
  // No line end here: the cursor stays behind the prompt.
  WriteColour(console, "`3Your command`8: `7");
}

int RunMenu(Session& session) {
  try {
    DrawMenu(session);
    for (;;) {
      switch (Dispatch(session, ReadUpperKey(session.console))) {
        case KeyAction::kIgnore:
          // Leaves only the switch; the loop then reads the next key.
          break;
        case KeyAction::kRedraw:
          DrawMenu(session);
          break;
        case KeyAction::kQuit:
          Quit(session);
          return kExitDone;
      }
    }
  } catch (const SessionEnded&) {
    // Thrown from a key wait or from within a command, it skips Quit, so no marks are saved.
    return kExitBroken;
  }
}

}  // namespace tavik
