#include "shell/batch_commands.h"

#include "console/colour_writer.h"
#include "console/screen_rhythm.h"
#include "console/text.h"
#include "exchange/export_command.h"
#include "exchange/import_command.h"
#include "exchange/journal_recovery.h"
#include "hostdata/convert.h"
#include "hostdata/world_lock.h"
#include "platform/working_directory.h"
#include "round/exchange_round.h"
#include "round/news_bookkeeping.h"
#include "round/status_command.h"
#include "shell/batch_arguments.h"
#include "shell/menu.h"
#include "shell/settings_commands.h"
#include "shell/startup.h"

namespace tavik {
namespace {

int ExitStatusOf(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return kExitDone;
    case Outcome::kRefused:
      return kExitRefused;
    case Outcome::kFailed:
      break;
  }
  return kExitFailed;
}

int UsageError(Console& console, std::string_view error) {
  const ErrorLines lines(console);
  WriteLines(console, "tavik: " + std::string(error));
  WriteLines(console, UsageLine());
  WriteLines(console, "Try 'tavik --help' for more.");
  return kExitFailed;
}

int Convert(Session& session) {
  const ConvertResult result = RunConvert(session);
  ShowConvertResult(session.console, result);
  return ExitStatusOf(result.outcome);
}

int Export(Session& session, bool overwrite) {
  Console& console = session.console;
  // The command line is the answer to the overwrite question.
  ExportedDatafile exported;
  const ExportResult result = RunExport(
      session,
      [&console, overwrite] {
        if (!overwrite) {
          const ErrorLines refusal(console);
          WriteColourLine(console, kDatafileExistsText);
        }
        return overwrite;
      },
      {}, &exported);
  ShowExportResult(console, result);
  // A mail file left undeleted or marks left unsaved send lines twice at
  // the next export: the job that ran this one has to hear of it.
  if (result.outcome == Outcome::kDone && !exported.survived.empty()) return kExitFailed;
  return ExitStatusOf(result.outcome);
}

// Each file in turn, going on after a refusal; a failed file operation
// stops the command.
int Import(Session& session, const std::vector<std::string>& files) {
  int status = kExitDone;
  for (const std::string& file : files) {
    NewsBookkeeping news(session);
    const ImportResult result = RunImport(session, file, &news);
    ShowImportResult(session.console, file, result);
    if (result.outcome == Outcome::kFailed) return kExitFailed;
    if (result.outcome == Outcome::kRefused && status == kExitDone) status = kExitRefused;
  }
  return status;
}

int Player(Session& session, const BatchRequest& request) {
  if (request.operands.empty()) {
    WriteColourLine(session.console, PlayerNumberLine(session));
    return kExitDone;
  }
  // --renumber is the answer to S's question whether to change a number set.
  const SettingResult result =
      RunSetPlayerNumber(session, request.operands[0],
                         request.renumber ? Renumbering::kConfirmed : Renumbering::kUnconfirmed);
  ShowPlayerNumberResult(session.console, result);
  return ExitStatusOf(result.outcome);
}

int Game(Session& session, const std::vector<std::string>& operands) {
  if (operands.empty()) {
    WriteColourLine(session.console, TitleLine(session));
    return kExitDone;
  }
  const SettingResult result = RunSetHostDir(session, operands[0]);
  ShowHostDirResult(session.console, result);
  return ExitStatusOf(result.outcome);
}

int Abandon(Session& session) {
  const auto lock = EnterWorld(session, Interrupted::kLeave);
  if (!lock) return kExitRefused;
  if (Status abandoned = AbandonDamagedJournal(session); !abandoned.Ok()) {
    ReportFailureOnOwnLine(session.console, abandoned);
    return kExitFailed;
  }
  WriteColourLine(session.console, "`0The journal is gone; nothing it named can come in twice.");
  return kExitDone;
}

int Exchange(Session& session, const BatchRequest& request) {
  return ExitStatusOf(
      RunExchangeRound(session, {request.operands[0], request.keepDays, request.quiet}));
}

int Status(Session& session, const BatchRequest& request) {
  const std::optional<std::string> folder =
      request.operands.empty() ? std::nullopt : std::optional(request.operands[0]);
  return ExitStatusOf(
      RunStatus(session, folder, request.json ? StatusForm::kJson : StatusForm::kTable));
}

int RunCommand(Session& session, const BatchRequest& request) {
  // The player number and the game directory are what the guards ask for,
  // so showing or setting them must not wait on them; the status shows
  // whatever there is.
  const bool guarded = request.command != BatchCommand::kPlayer &&
                       request.command != BatchCommand::kGame &&
                       request.command != BatchCommand::kStatus;
  // A file there but unreadable is a failed file operation, not a refusal.
  if (!StartFilesRead(session, guarded)) return kExitFailed;
  // What the start-up could not finish or undo it has named: abandon is
  // the one command that goes on past it.
  if (session.recoveryStopped && request.command != BatchCommand::kAbandon && guarded) {
    return kExitFailed;
  }
  if (guarded && !PassesGuards(session)) return kExitRefused;
  switch (request.command) {
    case BatchCommand::kConvert:
      return Convert(session);
    case BatchCommand::kExport:
      return Export(session, request.overwrite);
    case BatchCommand::kImport:
      return Import(session, request.operands);
    case BatchCommand::kPlayer:
      return Player(session, request);
    case BatchCommand::kGame:
      return Game(session, request.operands);
    case BatchCommand::kForget:
      return ExitStatusOf(ForgetPlayer(session, *TextToInt16(request.operands[0])));
    case BatchCommand::kStatus:
      return Status(session, request);
    case BatchCommand::kAbandon:
      return Abandon(session);
    case BatchCommand::kExchange:
      break;
  }
  return Exchange(session, request);
}

// A command that only shows what is set writes no file, not even at the
// start-up.
bool ShowsOnly(const BatchRequest& request) {
  if (request.command == BatchCommand::kStatus) return true;
  return (request.command == BatchCommand::kPlayer || request.command == BatchCommand::kGame) &&
         request.operands.empty();
}

}  // namespace

std::optional<int> RunBatch(std::span<const std::string_view> arguments, Session& session) {
  Console& console = session.console;
  try {
    const ParsedArguments parsed = ParseBatchArguments(arguments);
    switch (parsed.kind) {
      case ParsedArguments::Kind::kHelp:
        WriteLines(console, parsed.helpText);
        return kExitDone;
      case ParsedArguments::Kind::kVersion:
        WriteLines(console, VersionLine());
        return kExitDone;
      case ParsedArguments::Kind::kUsageError:
        return UsageError(console, parsed.error);
      case ParsedArguments::Kind::kMenu:
      case ParsedArguments::Kind::kRun:
        break;
    }
    const BatchRequest& request = parsed.request;
    if (!request.workDir.empty()) {
      if (const std::string error = ChangeWorkingDirectory(request.workDir); !error.empty()) {
        return UsageError(console,
                          "cannot change to directory '" + request.workDir + "': " + error);
      }
    }
    if (parsed.kind == ParsedArguments::Kind::kMenu) return std::nullopt;
    // The command runs inside the lock the start-up took, if it took one.
    const auto lock =
        StartUp(session, ShowsOnly(request) ? StartUpMode::kShowing : StartUpMode::kChanging);
    return RunCommand(session, request);
  } catch (const SessionEnded&) {
    return kExitBroken;
  }
}

}  // namespace tavik
