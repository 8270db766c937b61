/*
 * Tests the command line parser through its public functions, mostly with tables that pair a list
 * of arguments with the request or the exact error text expected. The tests for requests check the
 * kind first, since the other fields mean little if parsing failed. Help texts are compared with
 * each other and searched for short pieces, so their wording can change without touching the
 * tests. Those pieces include blanks or line breaks that tie them to one place in the text.
 */
#include "shell/batch_arguments.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tavik {
namespace {

using Kind = ParsedArguments::Kind;

// The span points into the caller's list, which has to live until the call returns. Nothing in the
// result points back to it, as ParsedArguments holds strings of its own.
ParsedArguments Parse(std::initializer_list<std::string_view> arguments) {
  return ParseBatchArguments(
      std::span<const std::string_view>(arguments.begin(), arguments.size()));
}

TEST(BatchArguments, CommandsWithTheirOptionsAndOperandsInAnyOrder) {
  struct Case {
    // A list only refers to its array. Because Case is an aggregate initialized with braces, the
    // arrays live as long as `cases`; with a constructor that took the list they would be gone
    // before the loop.
    std::initializer_list<std::string_view> arguments;
    BatchCommand command;
    std::vector<std::string> operands;
    bool overwrite;
    int keepDays;
    std::string workDir;
  };
  // Less obvious rows: after "--" even -C is a file name, a lone "-" is one without it, --keep=0
  // is a real value and not a missing one, and of two -C the last counts. The 30 is the default
  // number of days, expected wherever --keep is absent.
  const Case cases[] = {
      {{"convert"}, BatchCommand::kConvert, {}, false, 30, ""},
      {{"export"}, BatchCommand::kExport, {}, false, 30, ""},
      {{"export", "--overwrite"}, BatchCommand::kExport, {}, true, 30, ""},
      {{"import", "a", "b", "c"}, BatchCommand::kImport, {"a", "b", "c"}, false, 30, ""},
      {{"import", "--", "--odd", "-C"}, BatchCommand::kImport, {"--odd", "-C"}, false, 30, ""},
      {{"import", "-"}, BatchCommand::kImport, {"-"}, false, 30, ""},
      {{"player"}, BatchCommand::kPlayer, {}, false, 30, ""},
      {{"player", "7"}, BatchCommand::kPlayer, {"7"}, false, 30, ""},
      {{"game", "/games/keza"}, BatchCommand::kGame, {"/games/keza"}, false, 30, ""},
      {{"exchange", "/share"}, BatchCommand::kExchange, {"/share"}, false, 30, ""},
      {{"exchange", "--keep", "7", "/share"}, BatchCommand::kExchange, {"/share"}, false, 7, ""},
      {{"exchange", "/share", "--keep=0"}, BatchCommand::kExchange, {"/share"}, false, 0, ""},
      {{"-C", "/w", "convert"}, BatchCommand::kConvert, {}, false, 30, "/w"},
      {{"-C/w", "export"}, BatchCommand::kExport, {}, false, 30, "/w"},
      {{"--directory=/w", "player", "3"}, BatchCommand::kPlayer, {"3"}, false, 30, "/w"},
      {{"-C", "/a", "-C", "/b", "game"}, BatchCommand::kGame, {}, false, 30, "/b"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = Parse(c.arguments);
    const std::string shown = std::string(*c.arguments.begin()) + " ...";
    // Stops the test at a wrong kind, showing the parser's own message, before fields of a failed
    // request are compared.
    ASSERT_EQ(parsed.kind, Kind::kRun) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.request.command, c.command) << shown;
    EXPECT_EQ(parsed.request.operands, c.operands) << shown;
    EXPECT_EQ(parsed.request.overwrite, c.overwrite) << shown;
    EXPECT_EQ(parsed.request.keepDays, c.keepDays) << shown;
    EXPECT_EQ(parsed.request.workDir, c.workDir) << shown;
  }
}

TEST(BatchArguments, StatusTakesJsonAndAFolder) {
  // --json is tried before the end and after the folder, because options may follow operands.
  const struct {
    std::initializer_list<std::string_view> arguments;
    std::vector<std::string> operands;
    bool json;
  } cases[] = {
      {{"status"}, {}, false},
      {{"status", "/share"}, {"/share"}, false},
      {{"status", "--json"}, {}, true},
      {{"status", "/share", "--json"}, {"/share"}, true},
  };
  for (const auto& c : cases) {
    const ParsedArguments parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.kind, Kind::kRun) << parsed.error;
    EXPECT_EQ(parsed.request.command, BatchCommand::kStatus);
    EXPECT_EQ(parsed.request.operands, c.operands);
    EXPECT_EQ(parsed.request.json, c.json);
  }
  // A command that has no --json leaves the flag at its default.
  EXPECT_FALSE(Parse({"export"}).request.json);
}

TEST(BatchArguments, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::initializer_list<std::string_view> arguments;
    std::string error;
  };
  // Errors quote an option as it was typed, -h or --help, without its value. In the row with
  // --bogus, the early --help makes the parser pass over the unknown option, "--" then ends the
  // options, and -x becomes the stray operand that is reported. "--" alone is an error, whereas
  // after -C DIR it still leads to the menu.
  const Case cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"Export"}, "unknown command 'Export'"},
      {{"--"}, "no command given"},
      {{"--version", "extra"}, "unexpected argument 'extra' after '--version'"},
      {{"-h", "export"}, "unexpected argument 'export' after '-h'"},
      {{"-C", "/w", "--help", "--bogus", "--", "-x"}, "unexpected argument '-x' after '--help'"},
      {{"--renumber", "player", "3"}, "unknown option '--renumber'"},
      {{"game", "--renumber", "/g"}, "unknown option '--renumber' for 'game'"},
      {{"--bogus", "export"}, "unknown option '--bogus'"},
      {{"-x", "export"}, "unknown option '-x'"},
      {{"export", "--bogus=1"}, "unknown option '--bogus'"},
      {{"import", "--overwrite", "f"}, "unknown option '--overwrite' for 'import'"},
      {{"--overwrite", "export"}, "unknown option '--overwrite'"},
      {{"export", "--keep", "3"}, "unknown option '--keep' for 'export'"},
      {{"export", "-C", "/w"}, "option '-C' must come before the command"},
      {{"-C"}, "option '-C' needs a value (DIR)"},
      {{"--directory="}, "option '--directory' needs a directory"},
      {{"exchange", "/share", "--keep"}, "option '--keep' needs a value (DAYS)"},
      {{"export", "--overwrite=yes"}, "option '--overwrite' takes no value"},
      {{"import"}, "'import' needs FILE..."},
      {{"exchange"}, "'exchange' needs DIR"},
      {{"exchange", "a", "b"}, "too many arguments for 'exchange'"},
      {{"exchange", ""}, "'exchange' needs DIR, not an empty name"},
      {{"status", ""}, "'status' needs DIR, not an empty name"},
      {{"status", "a", "b"}, "too many arguments for 'status'"},
      {{"status", "--json=yes"}, "option '--json' takes no value"},
      {{"export", "--json"}, "unknown option '--json' for 'export'"},
      {{"convert", "now"}, "too many arguments for 'convert'"},
      {{"player", "1", "2"}, "too many arguments for 'player'"},
      {{"help", "frob"}, "unknown command 'frob'"},
      {{"help", "export", "import"}, "too many arguments for 'help'"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = Parse(c.arguments);
    // The expected error labels a failure here, since the cases have no other name.
    EXPECT_EQ(parsed.kind, Kind::kUsageError) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

// Every number out of range, or not a number, is one usage error that says
// what the valid numbers are.
TEST(BatchArguments, NumbersOutOfRangeAreUsageErrorsThatGiveTheRange) {
  const std::string_view kPlayer = "'player' needs a player number, not ";
  const std::string_view kDays = "option '--keep' needs a number of days, not ";
  // The rows fail for different reasons: 10 and 100001 exceed their range by one, "+3", "x" and
  // the empty text are not digits throughout, and 99999999999 does not fit an int. A minus sign
  // arrives by several ways: "-1" after player as an operand, "-3" after "--", and "-1" after
  // --keep as the option's value.
  const struct {
    std::initializer_list<std::string_view> arguments;
    std::string_view needs;
    std::string_view given;
  } kCases[] = {
      {{"player", "10"}, kPlayer, "'10'"},
      {{"player", "-1"}, kPlayer, "'-1'"},
      {{"player", "x"}, kPlayer, "'x'"},
      {{"player", ""}, kPlayer, "''"},
      {{"player", "+3"}, kPlayer, "'+3'"},
      {{"player", "--renumber", "99999999999"}, kPlayer, "'99999999999'"},
      {{"player", "--", "-3"}, kPlayer, "'-3'"},
      {{"exchange", "--keep", "x", "/s"}, kDays, "'x'"},
      {{"exchange", "--keep=-1", "/s"}, kDays, "'-1'"},
      {{"exchange", "--keep", "-1", "/s"}, kDays, "'-1'"},
      {{"exchange", "--keep=100001", "/s"}, kDays, "'100001'"},
  };
  for (const auto& c : kCases) {
    const ParsedArguments parsed = Parse(c.arguments);
    // The two beginnings differ as text, so comparing them tells which range the message has to
    // give.
    const std::string range = c.needs == kPlayer ? ". Valid player numbers are 0 to 9."
                                                 : ". Valid numbers of days are 0 to 100000.";
    EXPECT_EQ(parsed.kind, Kind::kUsageError) << c.given;
    EXPECT_EQ(parsed.error, std::string(c.needs) + std::string(c.given) + range);
  }
  // The bounds themselves are numbers, written plainly.
  const struct {
    std::initializer_list<std::string_view> arguments;
    std::string operand;
    bool renumber;
    int keepDays;
  } kValid[] = {
      {{"player", "0"}, "0", false, 30},
      {{"player", "9", "--renumber"}, "9", true, 30},
      {{"player", "--renumber", "07"}, "7", true, 30},
      {{"exchange", "--keep=100000", "/s"}, "/s", false, 100000},
  };
  for (const auto& c : kValid) {
    const ParsedArguments parsed = Parse(c.arguments);
    ASSERT_EQ(parsed.kind, Kind::kRun) << c.operand << ": " << parsed.error;
    EXPECT_EQ(parsed.request.operands, std::vector<std::string>{c.operand});
    EXPECT_EQ(parsed.request.renumber, c.renumber) << c.operand;
    EXPECT_EQ(parsed.request.keepDays, c.keepDays) << c.operand;
  }
}

// -C DIR without a command is the menu, in DIR.
TEST(BatchArguments, TheDirectoryAloneIsTheMenuThere) {
  // The long form and the joined short form name the same option, so /b replaces /a. A closing
  // "--" adds no operand and leaves the line a request for the menu.
  const struct {
    std::initializer_list<std::string_view> arguments;
    std::string workDir;
  } kCases[] = {
      {{"-C", "/w"}, "/w"}, {{"--directory=/a", "-C/b"}, "/b"}, {{"-C", "/w", "--"}, "/w"}};
  for (const auto& c : kCases) {
    const ParsedArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.kind, Kind::kMenu) << c.workDir << ": " << parsed.error;
    EXPECT_EQ(parsed.request.workDir, c.workDir);
  }
}

TEST(BatchArguments, HelpAndVersionAnywhereTheFirstMetDecides) {
  const ParsedArguments general = Parse({"--help"});
  ASSERT_EQ(general.kind, Kind::kHelp);
  EXPECT_TRUE(general.helpText.starts_with(std::string(UsageLine()) + "\n"));
  for (const std::string_view command :
       {"convert", "export", "import", "player", "game", "exchange", "status"}) {
    // The line break and the indent pin the match to the list of commands; the bare word "export"
    // also occurs in the explanations of others.
    EXPECT_NE(general.helpText.find("\n  " + std::string(command) + " "), std::string::npos)
        << command;
  }
  // The word help is answered once all arguments are read, --help at once; both have to give the
  // same text.
  EXPECT_EQ(Parse({"help"}).helpText, general.helpText);

  const ParsedArguments exportHelp = Parse({"export", "--help"});
  ASSERT_EQ(exportHelp.kind, Kind::kHelp);
  EXPECT_TRUE(exportHelp.helpText.starts_with("Usage: tavik [-C DIR] export [--overwrite]\n"));
  // The closing blank matters: the usage line has "--overwrite]" and the details "--overwrite.",
  // so only the padded line in the list of options can match.
  EXPECT_NE(exportHelp.helpText.find("--overwrite "), std::string::npos);
  EXPECT_EQ(Parse({"help", "export"}).helpText, exportHelp.helpText);
  // A directory and an option ahead of --help do not change the text.
  EXPECT_EQ(Parse({"-C", "/w", "export", "--overwrite", "--help"}).helpText, exportHelp.helpText);
  // Help before a missing operand is found missing, and before a later error.
  EXPECT_EQ(Parse({"import", "--help"}).kind, Kind::kHelp);
  // The pair shows that order decides: help ends the walk before --bogus is seen, while --bogus
  // first is an error that a later --help does not undo.
  EXPECT_EQ(Parse({"export", "--help", "--bogus"}).kind, Kind::kHelp);
  EXPECT_EQ(Parse({"export", "--bogus", "--help"}).kind, Kind::kUsageError);
  // The form with "=" occurs in the list of options alone; the usage line writes "--keep DAYS".
  EXPECT_NE(Parse({"help", "exchange"}).helpText.find("--keep=DAYS"), std::string::npos);
  // Without a short name the line starts with the long one right after the indent.
  EXPECT_NE(Parse({"help", "status"}).helpText.find("\n  --json "), std::string::npos);

  EXPECT_EQ(Parse({"--version"}).kind, Kind::kVersion);
  EXPECT_EQ(Parse({"exchange", "--version"}).kind, Kind::kVersion);
  // With no command both requests are of the deferred kind, and the second is passed over.
  EXPECT_EQ(Parse({"--version", "--help"}).kind, Kind::kVersion);
  // The short names, and options after the first that are passed over.
  EXPECT_EQ(Parse({"-V"}).kind, Kind::kVersion);
  EXPECT_EQ(Parse({"-h"}).helpText, general.helpText);
  EXPECT_EQ(Parse({"export", "-h"}).helpText, exportHelp.helpText);
  // Here -C must still take /w as its value, though it has no effect; left over, /w would count as
  // an unexpected argument.
  EXPECT_EQ(Parse({"--version", "--bogus", "-C", "/w"}).kind, Kind::kVersion);
  EXPECT_NE(general.helpText.find("\n  -h, --help "), std::string::npos) << general.helpText;
  // After "--" they are operands.
  EXPECT_EQ(Parse({"import", "--", "--help"}).request.operands, std::vector<std::string>{"--help"});
}

// The number is written out here, so it has to be changed together with the version of the build.
TEST(BatchArguments, TheVersionIsTheMenuTitles) { EXPECT_EQ(VersionLine(), "tavik 1.30"); }

}  // namespace
}  // namespace tavik
