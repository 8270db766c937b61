// How the action step of a command ended. The menu shows it with the screen
// rhythm; a caller without a menu can turn it into an exit status.
#pragma once

namespace tavik {

enum class Outcome {
  kDone,     // everything the command does was done
  kRefused,  // nothing was changed: a guard or the user's answer stopped it
  kFailed,   // a file operation failed; its Status says which
};

}  // namespace tavik
