// The few shapes in which every command reports to the user, so each message
// comes with the same line ends and key waits wherever it is shown. Those
// that report a failure or a refusal mark their lines as such.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "platform/status.h"

namespace tavik {

// Starts a progress line ("`0Reading datafile...") and puts it on the screen
// at once, so that it shows while the step it announces runs.
void ShowProgress(Console& console, std::string_view text);

// Ends a progress line that went well: "Done" and the line end.
void EndProgress(Console& console);

// Two line ends, the colour-coded message on its line, then a key wait.
void ShowMessage(Console& console, std::string_view message);

// Ends a progress line ("Exporting...") with "Error", then an empty line, the
// message and a key wait.
void FailProgress(Console& console, std::string_view message);

// Shows a message on a line of its own without waiting, for a failure that
// the command survives (a settings or marks file that cannot be written).
void ReportOnOwnLine(Console& console, std::string_view message);

// A failed file operation as the screen names it: "`@Error writing NAME!".
std::string FailureText(const Status& failure);

// Where and why it failed, for a log: " (/home/a/tavik/tavikl.dat:
// Permission denied)"; empty when the failure does not tell.
std::string FailureDetailText(const Status& failure);

// ShowMessage with the failure's text, and in a log where and why.
void ShowFailureMessage(Console& console, const Status& failure);

// FailProgress with the failure's text (and in a log where and why): the one
// way a command that stops on a failed file operation shows it.
void ShowFailure(Console& console, const Status& failure);

// FailProgress for several failures at once, each named on its own line.
void ShowFailures(Console& console, const std::vector<Status>& failures);

// ReportOnOwnLine with the failure's text, for a failure the command survives.
void ReportFailureOnOwnLine(Console& console, const Status& failure);

}  // namespace tavik
