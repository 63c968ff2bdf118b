// Command lines run through the real lvl executable, each with the standard
// output, standard error and exit status it must give, and the files it may write.

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "LevelBytes.h"
#include "LvlProcess.h"

namespace leveleditor::lvltest {
namespace {

TestLevel GoldLevel() {
  TestLevel level = TestLevel::Blank();
  level.Set(5, 2, 5);
  level.Set(10, 20, 13);
  return level;
}

TestLevel LevelWithCode(int column, int row, std::int32_t code) {
  TestLevel level = TestLevel::Blank();
  level.Set(column, row, code);
  return level;
}

// The blank level's text with the byte at (line, column), both counted from 1,
// replaced by `replacement`.
std::string BlankTextWith(int line, int column, const std::string& replacement) {
  std::string text = TestLevel::Blank().Text();
  text.replace(static_cast<std::size_t>((line - 1) * (Columns + 1) + column - 1), 1, replacement);
  return text;
}

std::string FirstLines(const std::string& text, int lines) {
  return text.substr(0, static_cast<std::size_t>(lines * (Columns + 1)));
}

std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(generator() & 0xff);
  return bytes;
}

const std::string WeirdName = "we\"ird\xff.lvl";

// The files every case starts from.
std::map<std::string, std::string> FixtureFiles() {
  const std::string blank = TestLevel::Blank().Bytes();
  const std::string blankText = TestLevel::Blank().Text();
  std::string noFinalNewline = blankText;
  noFinalNewline.pop_back();
  return {
      {"blank.lvl", blank},
      {"gold.lvl", GoldLevel().Bytes()},
      {"code7.lvl", LevelWithCode(5, 2, 7).Bytes()},
      {"negative.lvl", LevelWithCode(67, 39, -1).Bytes()},
      {"short.lvl", blank.substr(0, blank.size() - 1)},
      {"long.lvl", blank + '\0'},
      {"empty.lvl", ""},
      {"garbage.bin", RandomBytes(37, 2024)},
      {WeirdName, blank},
      {"blank.txt", blankText},
      {"blank-crlf.txt", TestLevel::Blank().Text("\r\n")},
      {"blank-noeol.txt", noFinalNewline},
      {"gold.txt", GoldLevel().Text()},
      {"empty.txt", ""},
      {"tab.txt", BlankTextWith(3, 5, "\t")},
      {"space.txt", BlankTextWith(5, 1, " ")},
      {"letter.txt", BlankTextWith(40, 68, "x")},
      {"nul.txt", BlankTextWith(1, 2, std::string(1, '\0'))},
      {"umlaut.txt", BlankTextWith(2, 10, "\xc3\xa4")},
      {"short-line.txt", BlankTextWith(2, 1, "")},
      {"long-line.txt", BlankTextWith(40, 1, "##")},
      {"few-lines.txt", FirstLines(blankText, 39)},
      {"few-lines-noeol.txt", FirstLines(blankText, 39).substr(0, 39 * (Columns + 1) - 1)},
      {"many-lines.txt", blankText + FirstLines(blankText, 1)},
      {"two-newlines.txt", blankText + "\n"},
      {"lone-cr.txt", BlankTextWith(1, 69, "\r")},
      {"garbage.txt", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
  };
}

struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  std::string input;  // standard input
  std::string out;
  std::string err;
  int status;
  std::map<std::string, std::string> writes = {};  // files made or replaced; nothing else may change
};

void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

const std::string Blank = TestLevel::Blank().Bytes();
const std::string BlankText = TestLevel::Blank().Text();
const std::string Version = "lvl " LVL_VERSION "\n";
const std::string CellAlphabet = ", a cell is one of # $ S .\n";

std::vector<CommandCase> Cases() {
  return {
      // The command line itself.
      {"NoCommand", {}, "", "", "lvl: no command given\nTry 'lvl --help'.\n", 2},
      {"UnknownCommand", {"frobnicate"}, "", "", "lvl: unknown command 'frobnicate'\nTry 'lvl --help'.\n", 2},
      {"UnknownTopOption", {"--frob"}, "", "", "lvl: unknown option '--frob'\nTry 'lvl --help'.\n", 2},
      {"TopVersion", {"--version"}, "", Version, "", 0},
      {"MissingOperand", {"check"}, "", "", "lvl check: missing operand\nusage: lvl check [--json] FILE...\n", 2},
      {"TooManyOperands", {"show", "blank.lvl", "gold.lvl"}, "", "",
       "lvl show: too many operands\nusage: lvl show FILE\n", 2},
      {"OptionOfAnotherCommand", {"show", "--json", "blank.lvl"}, "", "",
       "lvl show: unknown option '--json'\nusage: lvl show FILE\n", 2},
      {"ScaleZero", {"render", "blank.lvl", "out.png", "--scale", "0"}, "", "",
       "lvl render: --scale needs a whole number from 1 to 10, not '0'\n"
       "usage: lvl render FILE OUT.png [--scale N]\n", 2},
      {"ScaleTooLarge", {"render", "blank.lvl", "out.png", "--scale=11"}, "", "",
       "lvl render: --scale needs a whole number from 1 to 10, not '11'\n"
       "usage: lvl render FILE OUT.png [--scale N]\n", 2},
      {"ScaleWithoutNumber", {"render", "blank.lvl", "out.png", "--scale"}, "", "",
       "lvl render: --scale needs a number\nusage: lvl render FILE OUT.png [--scale N]\n", 2},
      {"StandardInputTwice", {"diff", "-", "-"}, Blank, "",
       "lvl diff: standard input can be read only once\nusage: lvl diff A B\n", 2},
      {"DoubleDashEndsOptions", {"check", "--", "--json"}, "", "", "--json: cannot open: No such file or directory\n", 1},

      // check
      {"CheckValid", {"check", "blank.lvl", "gold.lvl", "-"}, Blank, "", "", 0},
      {"CheckTruncated", {"check", "short.lvl"}, "", "short.lvl: 10879 bytes, a level has 10880\n", "", 1},
      {"CheckOverlong", {"check", "long.lvl"}, "", "long.lvl: more than 10880 bytes, a level has 10880\n", "", 1},
      {"CheckEmpty", {"check", "empty.lvl"}, "", "empty.lvl: 0 bytes, a level has 10880\n", "", 1},
      {"CheckGarbage", {"check", "garbage.bin"}, "", "garbage.bin: 37 bytes, a level has 10880\n", "", 1},
      {"CheckUnknownCode", {"check", "code7.lvl"}, "", "code7.lvl: record 141 (column 5, row 2): unknown code 7\n", "", 1},
      {"CheckNegativeCode", {"check", "negative.lvl"}, "",
       "negative.lvl: record 2719 (column 67, row 39): unknown code -1\n", "", 1},
      {"CheckDevZero", {"check", "/dev/zero"}, "", "/dev/zero: more than 10880 bytes, a level has 10880\n", "", 1},
      {"CheckStandardInputTruncated", {"check", "-"}, Blank.substr(0, 4000),
       "(standard input): 4000 bytes, a level has 10880\n", "", 1},
      {"CheckUnreadableAmongOthers", {"check", "blank.lvl", "dir", "missing.lvl", "code7.lvl"}, "",
       "code7.lvl: record 141 (column 5, row 2): unknown code 7\n",
       "dir: cannot read: Is a directory\nmissing.lvl: cannot open: No such file or directory\n", 1},
      {"CheckJson", {"check", "--json", "blank.lvl", "short.lvl", "long.lvl", "code7.lvl", "dir"}, "",
       R"({"valid":false,"files":[)"
       R"({"file":"blank.lvl","valid":true,"faults":[]},)"
       R"({"file":"short.lvl","valid":false,"faults":[{"fault":"too short","bytes":10879,)"
       R"("message":"10879 bytes, a level has 10880"}]},)"
       R"({"file":"long.lvl","valid":false,"faults":[{"fault":"too long",)"
       R"("message":"more than 10880 bytes, a level has 10880"}]},)"
       R"({"file":"code7.lvl","valid":false,"faults":[{"fault":"unknown code","record":141,"column":5,"row":2,)"
       R"("code":7,"message":"record 141 (column 5, row 2): unknown code 7"}]},)"
       R"({"file":"dir","valid":false,"faults":[{"fault":"unreadable","message":"cannot read: Is a directory"}]}]})"
       "\n",
       "dir: cannot read: Is a directory\n", 1},
      {"CheckJsonEscapesNames", {"check", "--json", WeirdName}, "",
       "{\"valid\":true,\"files\":[{\"file\":\"we\\\"ird\xef\xbf\xbd.lvl\",\"valid\":true,\"faults\":[]}]}\n", "", 0},

      // show
      {"ShowBlank", {"show", "blank.lvl"}, "", BlankText, "", 0},
      {"ShowStandardInput", {"show", "-"}, GoldLevel().Bytes(), GoldLevel().Text(), "", 0},
      {"ShowUnknownCode", {"show", "code7.lvl"}, "", "", "code7.lvl: record 141 (column 5, row 2): unknown code 7\n", 1},
      {"ShowTruncated", {"show", "short.lvl"}, "", "", "short.lvl: 10879 bytes, a level has 10880\n", 1},
      {"ShowDirectory", {"show", "dir"}, "", "", "dir: cannot read: Is a directory\n", 1},

      // make
      {"MakeFromText", {"make", "gold.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", GoldLevel().Bytes()}}},
      {"MakeFromCrlf", {"make", "blank-crlf.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", Blank}}},
      {"MakeWithoutFinalNewline", {"make", "blank-noeol.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", Blank}}},
      {"MakeReplacesExisting", {"make", "blank.txt", "gold.lvl"}, "", "", "", 0, {{"gold.lvl", Blank}}},
      {"MakeBetweenStandardStreams", {"make", "-", "-"}, GoldLevel().Text(), GoldLevel().Bytes(), "", 0},
      {"MakeIntoMissingDirectory", {"make", "blank.txt", "nowhere/out.lvl"}, "", "",
       "nowhere/out.lvl: cannot write: Ungültiger Dateiname\n", 1},
      {"MakeTab", {"make", "tab.txt", "out.lvl"}, "", "", "tab.txt: line 3, column 5: unexpected tab" + CellAlphabet, 1},
      {"MakeSpace", {"make", "space.txt", "out.lvl"}, "", "",
       "space.txt: line 5, column 1: unexpected space" + CellAlphabet, 1},
      {"MakeWrongLetter", {"make", "letter.txt", "out.lvl"}, "", "",
       "letter.txt: line 40, column 68: unexpected character 'x'" + CellAlphabet, 1},
      {"MakeControlByte", {"make", "nul.txt", "out.lvl"}, "", "",
       "nul.txt: line 1, column 2: unexpected control byte 0x00" + CellAlphabet, 1},
      {"MakeNonAscii", {"make", "umlaut.txt", "out.lvl"}, "", "",
       "umlaut.txt: line 2, column 10: unexpected non-ASCII byte 0xc3" + CellAlphabet, 1},
      {"MakeBinaryGarbage", {"make", "garbage.txt", "out.lvl"}, "", "",
       "garbage.txt: line 1, column 1: unexpected non-ASCII byte 0x89" + CellAlphabet, 1},
      {"MakeShortLine", {"make", "short-line.txt", "out.lvl"}, "", "",
       "short-line.txt: line 2, column 68: line ends after 67 cells, a row has 68\n", 1},
      {"MakeLongLine", {"make", "long-line.txt", "out.lvl"}, "", "",
       "long-line.txt: line 40, column 69: line goes on past 68 cells, a row has 68\n", 1},
      {"MakeTooFewLines", {"make", "few-lines.txt", "out.lvl"}, "", "",
       "few-lines.txt: line 40, column 1: text ends after 39 rows, a level has 40\n", 1},
      {"MakeTooFewLinesWithoutFinalNewline", {"make", "few-lines-noeol.txt", "out.lvl"}, "", "",
       "few-lines-noeol.txt: line 39, column 69: text ends after 39 rows, a level has 40\n", 1},
      {"MakeTooManyLines", {"make", "many-lines.txt", "out.lvl"}, "", "",
       "many-lines.txt: line 41, column 1: text goes on past 40 rows, a level has 40\n", 1},
      {"MakeSecondTrailingNewline", {"make", "two-newlines.txt", "out.lvl"}, "", "",
       "two-newlines.txt: line 41, column 1: text goes on past 40 rows, a level has 40\n", 1},
      {"MakeLoneCarriageReturn", {"make", "lone-cr.txt", "out.lvl"}, "", "",
       "lone-cr.txt: line 1, column 69: unexpected carriage return without a line feed\n", 1},
      {"MakeEmpty", {"make", "empty.txt", "out.lvl"}, "", "",
       "empty.txt: line 1, column 1: text ends after 0 rows, a level has 40\n", 1},
      {"MakeFailureKeepsExisting", {"make", "tab.txt", "gold.lvl"}, "", "",
       "tab.txt: line 3, column 5: unexpected tab" + CellAlphabet, 1},
      {"MakeFromDirectory", {"make", "dir", "out.lvl"}, "", "", "dir: cannot read: Is a directory\n", 1},
      {"MakeFromEndlessInput", {"make", "/dev/zero", "out.lvl"}, "", "",
       "/dev/zero: line 1, column 1: unexpected control byte 0x00" + CellAlphabet, 1},

      // stats
      {"Stats", {"stats", "gold.lvl"}, "", "wall: 212\ngold: 1\nsnake: 1\nempty: 2506\n", "", 0},
      {"StatsJson", {"stats", "--json", "gold.lvl"}, "",
       R"({"file":"gold.lvl","wall":212,"gold":1,"snake":1,"empty":2506})" "\n", "", 0},
      {"StatsOfInvalid", {"stats", "--json", "negative.lvl"}, "", "",
       "negative.lvl: record 2719 (column 67, row 39): unknown code -1\n", 1},

      // diff
      {"DiffEqual", {"diff", "gold.lvl", "-"}, GoldLevel().Bytes(), "", "", 0},
      {"DiffDiffering", {"diff", "blank.lvl", "gold.lvl"}, "",
       "column 5, row 2: empty -> gold\ncolumn 10, row 20: empty -> snake\n", "", 1},
      {"DiffBackwards", {"diff", "gold.lvl", "blank.lvl"}, "",
       "column 5, row 2: gold -> empty\ncolumn 10, row 20: snake -> empty\n", "", 1},
      {"DiffReportsBothFaults", {"diff", "short.lvl", "dir"}, "", "",
       "short.lvl: 10879 bytes, a level has 10880\ndir: cannot read: Is a directory\n", 1},

      // render: the pictures themselves are compared in LvlRenderTest
      {"RenderInvalid", {"render", "code7.lvl", "out.png"}, "", "",
       "code7.lvl: record 141 (column 5, row 2): unknown code 7\n", 1},
      {"RenderIntoMissingDirectory", {"render", "blank.lvl", "nowhere/out.png"}, "", "",
       "nowhere/out.png: cannot write: Ungültiger Dateiname\n", 1},
  };
}

class LvlCommandTable : public testing::TestWithParam<CommandCase> {};

TEST_P(LvlCommandTable, PrintsAndWritesExactly) {
  const CommandCase& c = GetParam();
  ScratchDirectory scratch;
  for (const auto& [name, bytes] : FixtureFiles()) scratch.Write(name, bytes);
  std::filesystem::create_directory(scratch / "dir");
  std::map<std::string, std::string> expectedFiles = scratch.Snapshot();
  for (const auto& [name, bytes] : c.writes) expectedFiles[name] = bytes;

  const LvlResult result = RunLvl(c.args, scratch.Path(), c.input);

  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
  EXPECT_EQ(scratch.Snapshot(), expectedFiles) << "files changed other than expected";
}

INSTANTIATE_TEST_SUITE_P(Lvl, LvlCommandTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Every command answers --help with its usage and --version with the version, and
// they win over whatever else stands on the line.
class LvlCommandHelp : public testing::TestWithParam<std::string> {};

TEST_P(LvlCommandHelp, HelpAndVersion) {
  ScratchDirectory scratch;
  const LvlResult help = RunLvl({GetParam(), "--frob", "no-such-file", "--help"}, scratch.Path());
  EXPECT_TRUE(help.out.starts_with("usage: lvl " + GetParam() + " ")) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  const LvlResult version = RunLvl({GetParam(), "--version"}, scratch.Path());
  EXPECT_EQ(version.out, Version);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Lvl, LvlCommandHelp,
                         testing::Values("check", "show", "make", "render", "stats", "diff"));

TEST(LvlOverview, HelpNamesEveryCommand) {
  ScratchDirectory scratch;
  const LvlResult help = RunLvl({"--help"}, scratch.Path());
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"check", "show", "make", "render", "stats", "diff"}) {
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
}

}  // namespace
}  // namespace leveleditor::lvltest
