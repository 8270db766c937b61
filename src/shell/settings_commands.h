// Menu commands S and K: set the own player number and the host directory.
// Each is a front that asks on the screen and an action step that takes the
// answer, so that a caller without a menu can give the answer itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/outcome.h"
#include "platform/status.h"
#include "shell/session.h"

namespace tavik {

// S's refusal of a key that is not a digit, which the command line's usage
// error for a number out of range says too.
inline constexpr std::string_view kValidPlayerNumbersText = "Valid player numbers are 0 to 9.";

// Whether a change of a number already set has been confirmed: by the
// answer Y to S's question, or by `tavik player --renumber`.
enum class Renumbering { kConfirmed, kUnconfirmed };

struct SettingResult {
  // Refused: the answer was not a player number, or the directory holds no
  // KEZA.DAT; nothing changed.
  Outcome outcome = Outcome::kDone;
  // The new value as shown: the digit, or the directory with its slash
  // (also when refused).
  std::string value;
  // A failed rewrite of TAVIK.DAT, already shown on its own line; the new
  // value holds for this run all the same.
  Status saved;
  // Another Tavik kept the world lock: nothing changed, and the screen has
  // said so.
  bool halted = false;
  // Refused: the change of a number set was not confirmed while PLAYER.DAT
  // is converted, its records laid out by the numbers; nothing changed.
  bool renumbering = false;
  // Set: another working directory that still points at the new directory
  // owns the game there, so C, I and E will refuse it. The new value holds.
  std::optional<std::string> ownedBy = std::nullopt;
};

// Sets OwnNumber from an answer of one digit 0..9 and saves the settings.
// Unconfirmed, it refuses to change a number already set to another while
// PLAYER.DAT is converted.
SettingResult RunSetPlayerNumber(Session& session, std::string_view answer,
                                 Renumbering renumbering);

// Sets HostDir to a non-empty entry (an empty one is refused), with a slash appended when it has
// none, when KEZA.DAT is found there, and saves the settings.
SettingResult RunSetHostDir(Session& session, std::string_view entry);

// The results of the two steps on the screen, then a key wait.
void ShowPlayerNumberResult(Console& console, const SettingResult& result);
void ShowHostDirResult(Console& console, const SettingResult& result);

void SetPlayerNumber(Session& session);
void SetHostDir(Session& session);

}  // namespace tavik
