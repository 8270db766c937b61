// The command line of the batch commands, `tavik [-C DIR] COMMAND [OPTIONS]
// [ARGS]`: parsed in the GNU manner (options and operands in any order after
// the command, `--` ends the options, `--name=value` or `--name value`), into
// one request, a help or version request, the menu in another directory, or
// a usage error that names itself. The texts of --help and --version live
// here too.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tavik {

enum class BatchCommand {
  kConvert,
  kExport,
  kImport,
  kPlayer,
  kGame,
  kExchange,
  kForget,
  kStatus,
  kAbandon
};

inline constexpr int kDefaultKeepDays = 30;

struct BatchRequest {
  std::string workDir;  // from -C; empty: the current directory
  BatchCommand command = BatchCommand::kConvert;
  bool overwrite = false;             // export
  bool renumber = false;              // player: may change a number set on a converted world
  int keepDays = kDefaultKeepDays;    // exchange
  bool quiet = false;                 // exchange: only what needs the user
  bool json = false;                  // status: JSON for scripts
  std::vector<std::string> operands;  // FILE..., N (one digit), DIR
};

struct ParsedArguments {
  enum class Kind {
    kRun,         // request holds the command to run
    kHelp,        // helpText is to be shown
    kVersion,     // the version line is to be shown
    kMenu,        // -C DIR alone: the menu is to run, in request.workDir
    kUsageError,  // error names what was wrong; the usage line follows it
  };
  Kind kind = Kind::kUsageError;
  BatchRequest request;
  std::string helpText;
  std::string error;
};

// Parses the arguments after the program name; there is at least one.
ParsedArguments ParseBatchArguments(std::span<const std::string_view> arguments);

// "Usage: tavik [-C DIR] COMMAND [OPTIONS] [ARGS]", the line a usage error ends with.
std::string_view UsageLine();

// "tavik 1.30", from the version the build was made with.
std::string VersionLine();

}  // namespace tavik
