/*
 * Turns the arguments of the command line into one result: a command to run, a help text, the
 * version, the menu or a usage error. Two constant tables describe the options and the commands;
 * the parser and the help texts both read them, so they cannot disagree about names. The parser
 * walks the arguments once, storing options as it meets them and collecting operands, which are
 * counted and checked at the end, when the whole line is known. An error ends the walk, except
 * after a help or version request that came before any command, where only a stray operand still
 * counts.
 */
#include "shell/batch_arguments.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "hostdata/peer_slots.h"
#include "shell/settings_commands.h"
#include "version.h"

namespace tavik {
namespace {

enum class OptionId { kHelp, kVersion, kDirectory, kOverwrite, kKeep, kQuiet, kRenumber, kJson };

// The options a command takes besides --help and --version.
enum OptionSet : unsigned {
  // The sets below are single bits, so that a command's row can join several: exchange takes 2 | 8
  // = 10, and an & with either bit finds it. A further option needs an unused power of two, the
  // next being 32.
  kNoOptions = 0,
  kOverwriteOption = 1,
  kKeepOption = 2,
  kRenumberOption = 4,
  kQuietOption = 8,
  kJsonOption = 16,
};

struct OptionSpec {
  OptionId id;
  std::string_view longName;  // without the two dashes
  char shortName;             // 0: none
  std::string_view value;     // the value's name; empty: the option takes none
  std::string_view help;
  unsigned set;  // for a command's own option, its bit in CommandSpec::options
};

// A command's own help lists its options in this order. Each OptionId needs a row, since OptionOf
// relies on finding one. Rows with kNoOptions belong to no command: Apply handles them by id
// before it looks at a command's set.
constexpr std::array<OptionSpec, 8> kOptions = {{
    {OptionId::kDirectory, "directory", 'C', "DIR", "work in DIR; given alone, runs the menu there",
     kNoOptions},
    {OptionId::kHelp, "help", 'h', "", "show this help and end", kNoOptions},
    {OptionId::kVersion, "version", 'V', "", "show the version and end", kNoOptions},
    {OptionId::kOverwrite, "overwrite", 0, "", "replace an existing TKDATA.OUT", kOverwriteOption},
    {OptionId::kKeep, "keep", 0, "DAYS", "prune own datafiles seen by all, DAYS old (30)",
     kKeepOption},
    {OptionId::kQuiet, "quiet", 'q', "", "show only failures, refusals and slips", kQuietOption},
    {OptionId::kRenumber, "renumber", 0, "", "change a set number after PLAYER.DAT is converted",
     kRenumberOption},
    {OptionId::kJson, "json", 0, "", "show the same in JSON, for scripts", kJsonOption},
}};

// What a number on the command line must be: decimal digits, no sign, from
// `least` to `most`; `valid` tells the user so.
struct NumberRule {
  int least;
  int most;
  std::string_view what;
  std::string_view valid;
};

constexpr NumberRule kPlayerNumbers{0, kPlayerCount - 1, "a player number",
                                    kValidPlayerNumbersText};
// The sentence repeats the bounds as text, so a change to them has to be made in both places.
constexpr NumberRule kDays{0, 100000, "a number of days", "Valid numbers of days are 0 to 100000."};

struct CommandSpec {
  std::string_view name;
  BatchCommand command;
  // The last word must be the required operand, because Finish takes it for its message: "[--keep
  // DAYS] [--quiet] DIR" yields "'exchange' needs DIR".
  std::string_view operands;  // as the usage line shows them
  std::size_t minOperands;
  std::size_t maxOperands;
  unsigned options;
  // With a rule set, an argument such as -1 counts as an operand of this command, and Finish
  // checks the first operand and rewrites it as plain digits.
  const NumberRule* number;  // the rule of a number operand; null: not a number
  std::string_view summary;
  std::string_view details;
};

// The largest std::size_t: no count of operands exceeds it, so the check for too many never
// applies.
constexpr std::size_t kAny = static_cast<std::size_t>(-1);

// The general help lists the commands in this order. The array's size has to match the rows: a row
// too many would be filled with an empty name, which an empty argument would then match.
constexpr std::array<CommandSpec, 9> kCommands = {{
    {"convert", BatchCommand::kConvert, "", 0, 0, kNoOptions, nullptr,
     "convert PLAYER.DAT for a Tavik game (menu C)",
     "Turns the one-character PLAYER.DAT into the file of ten records, as menu C\n"
     "does once its question is answered with Y.\n"},
    {"export", BatchCommand::kExport, "[--overwrite]", 0, 0, kOverwriteOption, nullptr,
     "write the datafile TKDATA.OUT (menu E)",
     "Writes TKDATA.OUT as menu E does. An existing TKDATA.OUT may hold mail that\n"
     "has not been sent yet: it is kept and the command refused, unless --overwrite.\n"},
    {"import", BatchCommand::kImport, "FILE...", 1, kAny, kNoOptions, nullptr,
     "import each datafile in turn (menu I)",
     "Imports each FILE as menu I does, going on with the next after a refusal.\n"},
    {"player", BatchCommand::kPlayer, "[--renumber] [N]", 0, 1, kRenumberOption, &kPlayerNumbers,
     "show the player number, or set it to N (menu S)",
     "Without N, shows the own player number; with N (0 to 9), sets it as menu S\n"
     "does. Once PLAYER.DAT is converted, its records are laid out by number: a\n"
     "number already set is then changed only with --renumber, the answer Y to\n"
     "menu S's question; without it the command is refused with S's warning.\n"},
    {"game", BatchCommand::kGame, "[DIR]", 0, 1, kNoOptions, nullptr,
     "show the KEZA directory, or set it to DIR (menu K)",
     "Without DIR, shows the KEZA directory; with DIR, sets it as menu K does: DIR\n"
     "must hold KEZA.DAT.\n"},
    {"exchange", BatchCommand::kExchange, "[--keep DAYS] [--quiet] DIR", 1, 1,
     kKeepOption | kQuietOption, nullptr, "one exchange round through the shared folder DIR",
     "Makes one exchange round through the folder DIR, which a sync tool or a file\n"
     "area shares with the other participants: publishes the own new datafile\n"
     "under the next free name TKDATA.<player number><two characters 0-9A-Z>, then\n"
     "imports every other participant's datafile not imported yet, from a private\n"
     "copy so that the shared file stays for the others. A round with nothing new\n"
     "publishes nothing. A line says what was published and imported; a datafile\n"
     "refused is named in the round that first meets it, and passed over quietly\n"
     "while it stays as it was. With --quiet, only what needs you is shown.\n"},
    {"forget", BatchCommand::kForget, "N", 1, 1, kNoOptions, &kPlayerNumbers,
     "let the next datafile of player N stand for them",
     "Forgets which world published player N's datafiles, so that the next one with\n"
     "the number N is taken for player N, from whatever world it comes: for a\n"
     "participant who moved to a new machine. Until then a datafile of N from\n"
     "another world is named by every round and never imported.\n"},
    {"abandon", BatchCommand::kAbandon, "", 0, 0, kNoOptions, nullptr,
     "go on past a damaged journal, doubling nothing",
     "A journal TAVIKJ.DAT that cannot be read whole stops every command that\n"
     "changes files. abandon puts back what its readable part names where that is\n"
     "sure (appended lines that are exactly the datafile's, copies not yet in\n"
     "place), keeps the datafile it names from being imported again and the mail\n"
     "it names from being sent again, and removes it. Nothing comes in or goes out\n"
     "twice; a line of that datafile may be lost: ask its sender for the lines you\n"
     "miss.\n"},
    {"status", BatchCommand::kStatus, "[--json] [DIR]", 0, 1, kJsonOption, nullptr,
     "show this world, and the folder DIR, at a glance",
     "Shows this world: the player number and character, the KEZA directory and\n"
     "game day, the world's identity, a journal left pending, a TKDATA.OUT not\n"
     "sent yet and the mail files waiting for an export. With DIR, the exchange\n"
     "folder, shows each participant in it: number, character, world, newest\n"
     "datafile and its age, how many of theirs wait to be imported, whether they\n"
     "have seen your newest; and the free names left for yours. It reads what\n"
     "Tavik holds already: it writes no file and waits for no lock. Exit status 1\n"
     "when something needs you: a pending journal, a player number used by two\n"
     "worlds, a participant who has not seen your datafiles for more than a week.\n"},
}};

constexpr std::string_view kUsage = "Usage: tavik [-C DIR] COMMAND [OPTIONS] [ARGS]";

// Names match exactly, case included, so "Export" is unknown. The pointer leads into the constant
// table and stays valid; null means there is no such command.
const CommandSpec* FindCommand(std::string_view name) {
  const auto found =
      std::find_if(kCommands.begin(), kCommands.end(),
                   [name](const CommandSpec& command) { return command.name == name; });
  return found == kCommands.end() ? nullptr : &*found;
}

// Expects the name without its dashes and compares it whole: an abbreviation such as "over" finds
// nothing.
const OptionSpec* FindLong(std::string_view name) {
  const auto found =
      std::find_if(kOptions.begin(), kOptions.end(),
                   [name](const OptionSpec& option) { return option.longName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

// Options without a short name hold 0 there, which no typed letter equals.
const OptionSpec* FindShort(char name) {
  const auto found =
      std::find_if(kOptions.begin(), kOptions.end(),
                   [name](const OptionSpec& option) { return option.shortName == name; });
  return found == kOptions.end() ? nullptr : &*found;
}

// Has no result for a missing row: the id must be in kOptions.
const OptionSpec& OptionOf(OptionId id) {
  return *std::find_if(kOptions.begin(), kOptions.end(),
                       [id](const OptionSpec& option) { return option.id == id; });
}

// The parts one after another. Built by appending: GCC 12 at -O3 warns of
// an overlap that cannot happen where a literal is added before a string.
std::string Joined(std::initializer_list<std::string_view> parts) {
  // The views are copied before the call returns, so callers may pass temporaries, as HelpLine
  // does with its string of blanks.
  std::string text;
  for (const std::string_view part : parts) text.append(part);
  return text;
}

std::string Quoted(std::string_view text) { return Joined({"'", text, "'"}); }

// Where the explanations of the help's commands and options start.
constexpr std::size_t kHelpColumn = 28;

// One help line: the indented name, then its explanation at kHelpColumn.
// A name too long for its column stands on a line of its own, so that no
// line is wider than a terminal.
std::string HelpLine(std::string name, std::string_view help) {
  // A name of 27 characters still leaves one blank before its explanation, one of 28 would leave
  // none. "exchange [--keep DAYS] [--quiet] DIR" has 36 and so gets its own line. The column is
  // counted after the indent of two, so explanations start after 30 characters either way.
  if (name.size() >= kHelpColumn) {
    return Joined({"  ", name, "\n  ", std::string(kHelpColumn, ' '), help, "\n"});
  }
  name.resize(kHelpColumn, ' ');
  return Joined({"  ", name, help, "\n"});
}

std::string OptionLine(const OptionSpec& option) {
  std::string names;
  if (option.shortName != 0) {
    // Two characters with no closing zero, which is why the view below is given its length.
    const char shortName[] = {'-', option.shortName};
    names = Joined(
        {std::string_view(shortName, 2), option.value.empty() ? "" : " ", option.value, ", "});
  }
  names.append("--").append(option.longName);
  if (!option.value.empty()) names.append("=").append(option.value);
  return HelpLine(std::move(names), option.help);
}

std::string GeneralHelp() {
  std::string text = std::string(kUsage) + "\n";
  text +=
      "Without arguments, tavik runs its menu. Each command does the work of a menu\n"
      "command, in the working directory and with the settings of its TAVIK.DAT,\n"
      "and shows the same lines without colours; errors and refusals go to the\n"
      "standard error. Exit status: 0 done, 1 refused, 2 a usage error or a failed\n"
      "file operation, 255 a break or a signal.\n\nCommands:\n";
  for (const CommandSpec& command : kCommands) {
    // For a command without operands the name ends in a blank, which disappears in HelpLine's
    // padding.
    text += HelpLine(Joined({command.name, " ", command.operands}), command.summary);
  }
  text += HelpLine("help COMMAND", "show a command's own help") + "\nOptions:\n";
  for (const OptionId id : {OptionId::kDirectory, OptionId::kHelp, OptionId::kVersion}) {
    text += OptionLine(OptionOf(id));
  }
  return text;
}

std::string CommandHelp(const CommandSpec& command) {
  std::string text = Joined({"Usage: tavik [-C DIR] ", command.name});
  if (!command.operands.empty()) text.append(" ").append(command.operands);
  text.append("\n").append(command.details);
  if (command.options != kNoOptions) {
    text += "\nOptions:\n";
    for (const OptionSpec& option : kOptions) {
      // An option whose set is 0 fails this test for each command, so -C, --help and --version
      // stay out of a command's own help.
      if ((option.set & command.options) != 0) text += OptionLine(option);
    }
  }
  return text;
}

std::optional<int> ParseNumber(std::string_view text, const NumberRule& rule) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // std::from_chars would accept a minus sign and stop quietly at a letter, as in "3x"; asking for
  // digits throughout rules out both, and a plus sign too.
  if (text.empty() || !std::all_of(text.begin(), text.end(), digit)) return std::nullopt;
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // A number too big for int, such as 99999999999, comes back as an error and not as a wrapped
  // value, so it is refused like any other out of range. Leading zeros pass: "07" is 7.
  if (error != std::errc() || number < rule.least || number > rule.most) return std::nullopt;
  return number;
}

// "'player' needs a player number, not '10'. Valid player numbers are 0 to 9."
std::string NumberError(std::string_view needer, std::string_view text, const NumberRule& rule) {
  return Joined({needer, " needs ", rule.what, ", not ", Quoted(text), ". ", rule.valid});
}

// A negative number where a command takes a number is an operand out of
// range, not an option.
bool IsNegativeNumber(std::string_view argument) {
  // Only the first character after the dash is looked at, so "-3x" counts too and ends in the
  // message about valid numbers, while "-x" and a lone "-" do not.
  return argument.size() > 1 && argument[0] == '-' && argument[1] >= '0' && argument[1] <= '9';
}

// Walks the arguments once, left to right. The first help, version or error
// met decides, as a getopt loop that acts on each option at once would; but
// --help or --version before any command takes no operand, so an operand
// after it is an error even so.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> arguments) : arguments_(arguments) {}

  ParsedArguments Run() {
    // Option may move next_ past a value it has taken, so this index, not a range loop, is what
    // keeps that value from being read twice.
    for (next_ = 0; next_ < arguments_.size() && !decided_; ++next_) {
      const std::string_view argument = arguments_[next_];
      if (!optionsEnded_ && argument == "--") {
        optionsEnded_ = true;
      } else if (!optionsEnded_ && argument.size() > 1 && argument[0] == '-' &&
                 !(command_ != nullptr && command_->number != nullptr &&
                   IsNegativeNumber(argument))) {
        Option(argument);
      } else {
        Word(argument);
      }
    }
    // After an early --help or --version the result is stored already, and Finish would replace it
    // with "no command given" or the menu.
    if (!decided_ && programOption_.empty()) Finish();
    return result_;
  }

 private:
  // After a --help or --version that decided, the options are passed over.
  void Fail(std::string error) {
    if (!programOption_.empty()) return;
    result_.kind = ParsedArguments::Kind::kUsageError;
    result_.error = std::move(error);
    decided_ = true;
  }

  void Word(std::string_view word) {
    if (!programOption_.empty()) {
      // The name is saved and the member cleared before the call, because Fail ignores errors as
      // long as programOption_ is set. The error then replaces the stored help or version.
      const std::string option(programOption_);
      programOption_ = {};
      return Fail("unexpected argument " + Quoted(word) + " after " + Quoted(option));
    }
    if (command_ != nullptr || helpWord_) {
      // Once a command is known, a later word is an operand even if it names a command: "import
      // export" imports a file called export.
      operands_.emplace_back(word);
    } else if (word == "help") {
      helpWord_ = true;
    } else if ((command_ = FindCommand(word)) == nullptr) {
      Fail("unknown command " + Quoted(word));
    }
  }

  void Option(std::string_view argument) {
    const OptionSpec* known = nullptr;
    std::optional<std::string_view> value;
    std::string_view shown = argument;
    if (argument.starts_with("--")) {
      // The first '=' divides name from value, so a value may hold more of them: --directory=a=b
      // gives "a=b". Messages quote the part before it.
      const std::size_t equals = argument.find('=');
      shown = argument.substr(0, equals);
      known = FindLong(shown.substr(2));
      if (equals != std::string_view::npos) value = argument.substr(equals + 1);
    } else {
      // Whatever follows the letter is its value, as in -C/w. Short options therefore cannot be
      // bundled: "-qh" is -q with the value "h" and is refused.
      shown = argument.substr(0, 2);
      known = FindShort(argument[1]);
      if (argument.size() > 2) value = argument.substr(2);
    }
    if (known == nullptr) return Fail("unknown option " + Quoted(shown));
    // Tests whether a value was given, not whether it has text, so "--overwrite=" is refused as
    // well.
    if (known->value.empty() && value) {
      return Fail("option " + Quoted(shown) + " takes no value");
    }
    if (!known->value.empty() && !value) {
      if (next_ + 1 >= arguments_.size()) {
        return Fail("option " + Quoted(shown) + " needs a value (" + std::string(known->value) +
                    ")");
      }
      // The next argument is taken whatever it looks like, so "--keep -1" has the value -1 and
      // "--keep --" the value "--". It is taken even after an early --version: otherwise
      // "--version -C /w" would fail over /w as a stray operand.
      value = arguments_[++next_];
    }
    Apply(*known, shown, value.value_or(""));
  }

  void Apply(const OptionSpec& option, std::string_view shown, std::string_view value) {
    // The first --help or --version has decided the result; later options must not change it.
    if (!programOption_.empty()) return;
    switch (option.id) {
      case OptionId::kHelp:
        result_.kind = ParsedArguments::Kind::kHelp;
        result_.helpText = command_ ? CommandHelp(*command_) : GeneralHelp();
        return Decide(shown);
      case OptionId::kVersion:
        result_.kind = ParsedArguments::Kind::kVersion;
        return Decide(shown);
      case OptionId::kDirectory:
        if (command_ != nullptr || helpWord_) {
          return Fail("option " + Quoted(shown) + " must come before the command");
        }
        if (value.empty()) return Fail("option " + Quoted(shown) + " needs a directory");
        // A repeated -C replaces the directory before it, so "-C /a -C /b" works in /b.
        result_.request.workDir = value;
        return;
      case OptionId::kOverwrite:
      case OptionId::kKeep:
      case OptionId::kQuiet:
      case OptionId::kRenumber:
      case OptionId::kJson:
        break;
    }
    // A command's own option: only after that command.
    if (command_ == nullptr || (command_->options & option.set) == 0) {
      // The command is named only if there is one: "--overwrite export" gives "unknown option
      // '--overwrite'", "import --overwrite f" adds "for 'import'".
      const std::string owner = command_ ? " for " + Quoted(command_->name) : std::string();
      return Fail("unknown option " + Quoted(shown) + owner);
    }
    if (option.id == OptionId::kOverwrite) {
      result_.request.overwrite = true;
    } else if (option.id == OptionId::kRenumber) {
      result_.request.renumber = true;
    } else if (option.id == OptionId::kQuiet) {
      result_.request.quiet = true;
    } else if (option.id == OptionId::kJson) {
      result_.request.json = true;
    } else if (const auto days = ParseNumber(value, kDays)) {
      // The branch is reached by --keep alone, the others having been handled above. Another
      // command option needs a branch of its own ahead of it, or its value would be read as days.
      result_.request.keepDays = *days;
    } else {
      Fail(NumberError("option " + Quoted(shown), value, kDays));
    }
  }

  // A help or version request; one before any command still has its
  // operands checked.
  void Decide(std::string_view shown) {
    if (command_ == nullptr && !helpWord_) {
      // Leaves decided_ false, so that Run walks on and Word can still object to an operand.
      programOption_ = shown;
    } else {
      decided_ = true;
    }
  }

  void Finish() {
    if (helpWord_) {
      // Counted before the name is looked up, so "help frob export" is told of too many arguments,
      // not of an unknown command.
      if (operands_.size() > 1) return Fail("too many arguments for 'help'");
      const CommandSpec* asked = operands_.empty() ? nullptr : FindCommand(operands_[0]);
      // A null `asked` means either no name or an unknown one; only the second is an error, the
      // first shows the general help.
      if (!operands_.empty() && asked == nullptr) {
        return Fail("unknown command " + Quoted(operands_[0]));
      }
      result_.kind = ParsedArguments::Kind::kHelp;
      result_.helpText = asked ? CommandHelp(*asked) : GeneralHelp();
      return;
    }
    // A directory that is not empty proves that -C was given, since Apply refuses an empty one.
    if (command_ == nullptr && !result_.request.workDir.empty()) {
      result_.kind = ParsedArguments::Kind::kMenu;
      return;
    }
    if (command_ == nullptr) return Fail("no command given");
    if (operands_.size() < command_->minOperands) {
      // Picks the last word of the operands text. In "FILE..." there is no blank: rfind gives
      // npos, adding 1 wraps it to 0, and the whole text is used.
      return Fail(Quoted(command_->name) + " needs " +
                  std::string(command_->operands.substr(command_->operands.rfind(' ') + 1)));
    }
    if (operands_.size() > command_->maxOperands) {
      return Fail("too many arguments for " + Quoted(command_->name));
    }
    // An empty folder name would be the working directory, which a variable
    // left unset in a timed job must not make the exchange folder.
    const bool takesFolder =
        command_->command == BatchCommand::kExchange || command_->command == BatchCommand::kStatus;
    // status may do without a folder, so a missing operand passes here and only an empty one is
    // refused.
    if (takesFolder && !operands_.empty() && operands_[0].empty()) {
      return Fail(Quoted(command_->name) + " needs DIR, not an empty name");
    }
    if (command_->number != nullptr && !operands_.empty()) {
      const auto number = ParseNumber(operands_[0], *command_->number);
      if (!number)
        return Fail(NumberError(Quoted(command_->name), operands_[0], *command_->number));
      // Stores the number in its plain form, "07" as "7", so that whoever reads the request sees
      // one digit for a player.
      operands_[0] = std::to_string(*number);
    }
    result_.kind = ParsedArguments::Kind::kRun;
    result_.request.command = command_->command;
    // The operands are moved out, so this comes after the last check that reads them.
    result_.request.operands = std::move(operands_);
  }

  std::span<const std::string_view> arguments_;
  // The argument being read; Run and Option both move it on.
  std::size_t next_ = 0;
  bool optionsEnded_ = false;
  bool decided_ = false;
  bool helpWord_ = false;
  // A view into the caller's arguments, kept as typed (-h or --help) for the message. While it is
  // not empty, errors and further options are passed over.
  std::string_view programOption_;  // the --help or --version met before any command
  const CommandSpec* command_ = nullptr;
  std::vector<std::string> operands_;
  ParsedArguments result_;
};

}  // namespace

ParsedArguments ParseBatchArguments(std::span<const std::string_view> arguments) {
  // A parser serves one call: it starts from the defaults of its members, and its views into the
  // arguments end with it. The result owns its strings.
  return Parser(arguments).Run();
}

std::string_view UsageLine() { return kUsage; }

std::string VersionLine() { return "tavik " + std::string(kShownVersion); }

}  // namespace tavik
