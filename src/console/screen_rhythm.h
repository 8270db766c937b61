// The few shapes in which every command reports to the user, so each message
// comes with the same line ends and key waits wherever it is shown. Each of
// them reports a failure or a refusal, and marks its lines as such.
#pragma once

#include <string_view>

#include "console/console.h"

namespace tavik {

// Two line ends, the colour-coded message on its line, then a key wait.
void ShowMessage(Console& console, std::string_view message);

// Ends a progress line ("Exporting...") with "Error", then an empty line, the
// message and a key wait.
void FailProgress(Console& console, std::string_view message);

// Shows a message on a line of its own without waiting, for a failure that
// the command survives (a settings or marks file that cannot be written).
void ReportOnOwnLine(Console& console, std::string_view message);

}  // namespace tavik
