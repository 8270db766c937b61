#include "shell/batch_arguments.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tavik {
namespace {

using Kind = ParsedArguments::Kind;

ParsedArguments Parse(std::initializer_list<std::string_view> arguments) {
  return ParseBatchArguments(
      std::span<const std::string_view>(arguments.begin(), arguments.size()));
}

TEST(BatchArguments, CommandsWithTheirOptionsAndOperandsInAnyOrder) {
  struct Case {
    std::initializer_list<std::string_view> arguments;
    BatchCommand command;
    std::vector<std::string> operands;
    bool overwrite;
    int keepDays;
    std::string workDir;
  };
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
    ASSERT_EQ(parsed.kind, Kind::kRun) << shown << ": " << parsed.error;
    EXPECT_EQ(parsed.request.command, c.command) << shown;
    EXPECT_EQ(parsed.request.operands, c.operands) << shown;
    EXPECT_EQ(parsed.request.overwrite, c.overwrite) << shown;
    EXPECT_EQ(parsed.request.keepDays, c.keepDays) << shown;
    EXPECT_EQ(parsed.request.workDir, c.workDir) << shown;
  }
}

TEST(BatchArguments, UsageErrorsNameWhatIsWrong) {
  struct Case {
    std::initializer_list<std::string_view> arguments;
    std::string error;
  };
  const Case cases[] = {
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"Export"}, "unknown command 'Export'"},
      {{"-C", "/w"}, "no command given"},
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
      {{"exchange", "--keep", "x", "/s"}, "option '--keep' needs a number of days, not 'x'"},
      {{"exchange", "--keep=-1", "/s"}, "option '--keep' needs a number of days, not '-1'"},
      {{"export", "--overwrite=yes"}, "option '--overwrite' takes no value"},
      {{"import"}, "'import' needs FILE..."},
      {{"exchange"}, "'exchange' needs DIR"},
      {{"exchange", "a", "b"}, "too many arguments for 'exchange'"},
      {{"exchange", ""}, "'exchange' needs DIR, not an empty name"},
      {{"convert", "now"}, "too many arguments for 'convert'"},
      {{"player", "1", "2"}, "too many arguments for 'player'"},
      {{"help", "frob"}, "unknown command 'frob'"},
      {{"help", "export", "import"}, "too many arguments for 'help'"},
  };
  for (const Case& c : cases) {
    const ParsedArguments parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.kind, Kind::kUsageError) << c.error;
    EXPECT_EQ(parsed.error, c.error);
  }
}

TEST(BatchArguments, HelpAndVersionAnywhereTheFirstMetDecides) {
  const ParsedArguments general = Parse({"--help"});
  ASSERT_EQ(general.kind, Kind::kHelp);
  EXPECT_TRUE(general.helpText.starts_with(std::string(UsageLine()) + "\n"));
  for (const std::string_view command :
       {"convert", "export", "import", "player", "game", "exchange"}) {
    EXPECT_NE(general.helpText.find("\n  " + std::string(command) + " "), std::string::npos)
        << command;
  }
  EXPECT_EQ(Parse({"help"}).helpText, general.helpText);

  const ParsedArguments exportHelp = Parse({"export", "--help"});
  ASSERT_EQ(exportHelp.kind, Kind::kHelp);
  EXPECT_TRUE(exportHelp.helpText.starts_with("Usage: tavik [-C DIR] export [--overwrite]\n"));
  EXPECT_NE(exportHelp.helpText.find("--overwrite "), std::string::npos);
  EXPECT_EQ(Parse({"help", "export"}).helpText, exportHelp.helpText);
  EXPECT_EQ(Parse({"-C", "/w", "export", "--overwrite", "--help"}).helpText, exportHelp.helpText);
  // Help before a missing operand is found missing, and before a later error.
  EXPECT_EQ(Parse({"import", "--help"}).kind, Kind::kHelp);
  EXPECT_EQ(Parse({"export", "--help", "--bogus"}).kind, Kind::kHelp);
  EXPECT_EQ(Parse({"export", "--bogus", "--help"}).kind, Kind::kUsageError);
  EXPECT_NE(Parse({"help", "exchange"}).helpText.find("--keep=DAYS"), std::string::npos);

  EXPECT_EQ(Parse({"--version"}).kind, Kind::kVersion);
  EXPECT_EQ(Parse({"exchange", "--version"}).kind, Kind::kVersion);
  EXPECT_EQ(Parse({"--version", "--help"}).kind, Kind::kVersion);
  // After "--" they are operands.
  EXPECT_EQ(Parse({"import", "--", "--help"}).request.operands, std::vector<std::string>{"--help"});
}

TEST(BatchArguments, TheVersionIsTheMenuTitles) { EXPECT_EQ(VersionLine(), "tavik 1.30"); }

}  // namespace
}  // namespace tavik
