/*
 * Takes the status once, derives the needs from it and writes both before reporting any failure,
 * so whatever could be read still reaches the user. The outcome is settled last: a failure
 * outranks a need.
 */
#include "round/status_command.h"

#include "console/colour_writer.h"
#include "console/screen_rhythm.h"
#include "round/status_view.h"
#include "round/world_status.h"

namespace tavik {

Outcome RunStatus(ExchangeSession& session, const std::optional<std::string>& folder,
                  StatusForm form) {
  Console& console = session.console;
  const WorldStatus status = ReadWorldStatus(session, folder);
  const std::vector<std::string> needs = NeedsOfUser(status);
  if (form == StatusForm::kJson) {
    WriteLines(console, StatusJson(status, needs));
  } else {
    for (const std::string& line : StatusLines(status, needs)) {
      console.Write(line);
      console.LineEnd();
    }
  }
  if (!status.unread.empty() || status.folderUnlisted) {
    const ErrorLines failures(console);
    for (const Status& failure : status.unread) WriteColourLine(console, FailureText(failure));
    if (status.folderUnlisted) {
      // Dereferencing is sound here: ReadWorldStatus sets folderUnlisted only after it was given a
      // folder.
      WriteColourLine(console, "`@The exchange folder " + *folder + " cannot be read!");
    }
    return Outcome::kFailed;
  }
  return needs.empty() ? Outcome::kDone : Outcome::kRefused;
}

}  // namespace tavik
