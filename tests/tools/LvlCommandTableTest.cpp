// Command lines run through the real lvl executable, each with the standard
// output, standard error and exit status it must give, and the files it may write.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "JsonSchemaCheck.h"
#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

// The blank level with one gold at column 5, row 2 (record 2 * 68 + 5 = 141) and one snake cell at
// column 10, row 20. Both lie inside the ring, so the 212 walls stay and the 2508 empty cells
// become 2506, the figures that the stats cases expect.
TestLevel GoldLevel() {
  TestLevel level = TestLevel::Blank();
  level.Set(5, 2, 5);
  level.Set(10, 20, 13);
  return level;
}

// Set takes any code, so this also makes levels that lvl must refuse. Code 7 at (5, 2) is record
// 141; code -1 at (67, 39) is record 39 * 68 + 67 = 2719, the last one, where it replaces a wall
// of the corner.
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

// Counts 69 bytes a line, as BlankTextWith does, so the result ends with a line feed: 39 lines are
// 2691 bytes. The text without its final newline is cut one byte shorter, at 2690.
std::string FirstLines(const std::string& text, int lines) {
  return text.substr(0, static_cast<std::size_t>(lines) * (Columns + 1));
}

// The standard fixes the numbers that std::mt19937 gives for a seed, so the same seed makes the
// same file on every machine and a failure can be repeated. Each byte is the low eight bits of one
// draw.
std::string RandomBytes(std::size_t count, std::uint32_t seed) {
  std::mt19937 generator(seed);
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += static_cast<char>(generator() & 0xff);
  return bytes;
}

// The quote must be escaped in JSON, and the byte 0xff is never valid in UTF-8, so the JSON case
// expects U+FFFD (ef bf bd) in its place.
const std::string WeirdName = "we\"ird\xff.lvl";
// The line feed would split a message in two, so the text output is expected to quote it as $'\n'
// and the JSON output as \n.
const std::string NewlineName = "two\nlines.lvl";

// The files every case starts from.
std::map<std::string, std::string> FixtureFiles() {
  // A blank level is 2720 records of 4 bytes, 10880 in all; the short and long files miss that by
  // one byte on either side.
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
      {NewlineName, LevelWithCode(5, 2, 7).Bytes()},
      {"it's.lvl", blank},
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

// One row of the table: a command line, what it is fed and all that it may do. The rows are
// brace-initialized by position, so the order of the members is part of the table, and a new
// member belongs at the end with a default value, as `writes` has it.
struct CommandCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores only; GoogleTest stops the whole program otherwise.
  std::string name;
  // The arguments after the program's name; empty for the case that gives no command.
  std::vector<std::string> args;
  std::string input;  // standard input
  std::string out;
  std::string err;
  int status;
  // Maps a file name to its full new contents. A row that leaves it out demands that nothing
  // changes, so MakeTab also checks that no out.lvl is left behind after the failure.
  std::map<std::string, std::string> writes = {};  // files made or replaced; nothing else may change
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it, it
// would dump the raw bytes of the struct.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.name; }

// Namespace-scope objects of one source file are initialized in the order of their definitions, so
// a constant built from another must come after it.
const std::string Blank = TestLevel::Blank().Bytes();
const std::string BlankText = TestLevel::Blank().Text();
// LVL_VERSION must be a macro for a string literal, since it is joined to its neighbours while
// compiling.
const std::string Version = "lvl " LVL_VERSION "\n";
// The end of each message of `make` about a character that is not a cell. Messages about the
// number of cells or rows, and the one about a lone carriage return, end differently and do not
// use it.
const std::string CellAlphabet = ", a cell is one of # $ S .\n";

// The full text that --help, -h and help without an operand must all print. It is compared byte
// for byte, so a new command or a reworded line in lvl needs the same change here, down to the
// spaces that align the columns.
const std::string Overview =
    "usage: lvl COMMAND [OPTIONS] [FILE...]\n"
    "Checks, shows, builds, draws and compares level files.\n"
    "\n"
    "Commands:\n"
    "  check [--json] FILE...      check that each FILE is a valid level\n"
    "  show FILE                   print the level as text\n"
    "  make TEXT OUT               build a level file from its text\n"
    "  new [--force] OUT           write the blank level, a ring of walls\n"
    "  render [OPTIONS] FILE OUT   draw the level as the editor shows it\n"
    "  stats [--json] FILE...      count the cells of each kind\n"
    "  diff A B                    list the cells in which two levels differ\n"
    "  help [COMMAND]              show this help, or a command's\n"
    "\n"
    "'-' stands for standard input, or standard output where a file is written.\n"
    "'lvl help COMMAND' or 'lvl COMMAND --help' tells more about a command;\n"
    "-h is --help, 'lvl --version' shows the version, man lvl the whole story.\n"
    "\n"
    "Exit status:\n"
    "  0  success: every level is valid, or the levels are the same\n"
    "  1  a level is invalid, or the levels differ\n"
    "  2  trouble: a file cannot be read or written, or a usage error\n";

// The one command help compared in full, through `help new` and `new -h`. For the other commands
// LvlCommandHelp looks only at how the help begins.
const std::string NewHelp =
    "usage: lvl new [--force] OUT\n"
    "Writes the level that the editor starts from, every cell empty but the ring of\n"
    "212 walls around the edge, to OUT. An existing OUT is left alone unless\n"
    "--force is given.\n"
    "  --force  replace OUT if it exists, as the editor saves\n"
    "'-' stands for standard input, or standard output where a file is written.\n";

// A fault of the JSON output; every member is always there, null where it does
// not apply.
std::string Fault(const std::string& kind, const std::string& message, const std::string& bytes = "null",
                  const std::string& place = R"("record":null,"column":null,"row":null,"code":null)") {
  // Kind and message are put between quotes as they stand, so they must need no JSON escaping.
  // `bytes` and `place` go in raw, which lets a caller pass a number or null: "10879" gives
  // "bytes":10879. The order of the members matters, because the table compares the output as
  // text.
  return R"({"kind":")" + kind + R"(","message":")" + message + R"(","bytes":)" + bytes + "," + place + "}";
}

// Expected exit statuses follow one order: 2 for trouble outweighs 1 for an invalid level or a
// difference. CheckUnreadableAmongOthers names a directory, a missing file and an invalid level
// and expects 2, with all three still reported. Which stream a fault goes to depends on the
// command: for `check` it is the result and goes to standard output, while `show`, `stats` without
// --json and `diff` put it on standard error. A size is exact for a regular file, but "more than
// 10880" for an overlong stream, as in CheckDevZero.
std::vector<CommandCase> Cases() {
  // Ends each usage error of `render`. Being a std::string, it also lets the rows join it to a
  // literal with +, which two literals do not allow.
  const std::string renderUsage = "usage: lvl render [--scale N | --size N] [--square] FILE OUT\n";
  // Kept as a table, each case on one or two lines.
  // clang-format off
  return {
      // The command line itself.
      {"NoCommand", {}, "", "", "lvl: no command given\nTry 'lvl --help'.\n", 2},
      {"UnknownCommand", {"frobnicate"}, "", "", "lvl: unknown command 'frobnicate'\nTry 'lvl --help'.\n", 2},
      {"UnknownCommandWithNewline", {"fro\nb"}, "", "", "lvl: unknown command 'fro'$'\\n''b'\nTry 'lvl --help'.\n", 2},
      {"UnknownTopOption", {"--frob"}, "", "", "lvl: unknown option '--frob'\nTry 'lvl --help'.\n", 2},
      {"TopVersion", {"--version"}, "", Version, "", 0},
      {"TopHelp", {"--help"}, "", Overview, "", 0},
      {"ShortHelp", {"-h"}, "", Overview, "", 0},
      {"HelpCommand", {"help"}, "", Overview, "", 0},
      {"HelpOfCommand", {"help", "new"}, "", NewHelp, "", 0},
      {"ShortHelpOfCommand", {"new", "-h"}, "", NewHelp, "", 0},
      {"HelpOfUnknownCommand", {"help", "frob"}, "", "",
       "lvl help: unknown command 'frob'\nusage: lvl help [COMMAND]\n", 2},
      {"HelpOfTwoCommands", {"help", "show", "diff"}, "", "",
       "lvl help: too many operands\nusage: lvl help [COMMAND]\n", 2},
      {"MissingOperand", {"check"}, "", "", "lvl check: missing operand\nusage: lvl check [--json] FILE...\n", 2},
      {"TooManyOperands", {"show", "blank.lvl", "gold.lvl"}, "", "",
       "lvl show: too many operands\nusage: lvl show FILE\n", 2},
      {"OptionOfAnotherCommand", {"show", "--json", "blank.lvl"}, "", "",
       "lvl show: unknown option '--json'\nusage: lvl show FILE\n", 2},
      {"ScaleZero", {"render", "blank.lvl", "out.png", "--scale", "0"}, "", "",
       "lvl render: --scale needs a whole number from 1 to 10, not '0'\n" + renderUsage, 2},
      {"ScaleTooLarge", {"render", "blank.lvl", "out.png", "--scale=11"}, "", "",
       "lvl render: --scale needs a whole number from 1 to 10, not '11'\n" + renderUsage, 2},
      {"ScaleWithoutNumber", {"render", "blank.lvl", "out.png", "--scale"}, "", "",
       "lvl render: --scale needs a number\n" + renderUsage, 2},
      {"SizeZero", {"render", "--size", "0", "blank.lvl", "out.png"}, "", "",
       "lvl render: --size needs a whole number from 1 to 4096, not '0'\n" + renderUsage, 2},
      {"SizeNotANumber", {"render", "--size=12px", "blank.lvl", "out.png"}, "", "",
       "lvl render: --size needs a whole number from 1 to 4096, not '12px'\n" + renderUsage, 2},
      {"ScaleAndSize", {"render", "--size", "128", "--scale", "2", "blank.lvl", "out.png"}, "", "",
       "lvl render: --scale and --size exclude each other\n" + renderUsage, 2},
      {"SquareWithoutSize", {"render", "--square", "blank.lvl", "out.png"}, "", "",
       "lvl render: --square needs --size\n" + renderUsage, 2},
      {"StandardInputTwice", {"diff", "-", "-"}, Blank, "",
       "lvl diff: standard input can be read only once\nusage: lvl diff A B\n", 2},
      {"DoubleDashEndsOptions", {"check", "--", "--json"}, "", "",
       "lvl: cannot open '--json': No such file or directory\n", 2},

      // check
      {"CheckValid", {"check", "blank.lvl", "gold.lvl", "-"}, Blank, "", "", 0},
      {"CheckTruncated", {"check", "short.lvl"}, "", "'short.lvl': 10879 bytes, a level has 10880\n", "", 1},
      {"CheckOverlong", {"check", "long.lvl"}, "", "'long.lvl': 10881 bytes, a level has 10880\n", "", 1},
      {"CheckOverlongStream", {"check", "-"}, Blank + "xyz",
       "standard input: more than 10880 bytes, a level has 10880\n", "", 1},
      {"CheckEmpty", {"check", "empty.lvl"}, "", "'empty.lvl': 0 bytes, a level has 10880\n", "", 1},
      {"CheckGarbage", {"check", "garbage.bin"}, "", "'garbage.bin': 37 bytes, a level has 10880\n", "", 1},
      {"CheckUnknownCode", {"check", "code7.lvl"}, "", "'code7.lvl': record 141 (column 5, row 2): unknown code 7\n",
       "", 1},
      {"CheckNegativeCode", {"check", "negative.lvl"}, "",
       "'negative.lvl': record 2719 (column 67, row 39): unknown code -1\n", "", 1},
      {"CheckDevZero", {"check", "/dev/zero"}, "", "'/dev/zero': more than 10880 bytes, a level has 10880\n", "", 1},
      {"CheckStandardInputTruncated", {"check", "-"}, Blank.substr(0, 4000),
       "standard input: 4000 bytes, a level has 10880\n", "", 1},
      {"CheckNameWithNewline", {"check", NewlineName}, "",
       "'two'$'\\n''lines.lvl': record 141 (column 5, row 2): unknown code 7\n", "", 1},
      {"CheckNamesWithQuotesAndBytes", {"check", "it's.lvl", "no'pe.lvl", "\x01\xff'x"}, "", "",
       "lvl: cannot open \"no'pe.lvl\": No such file or directory\n"
       "lvl: cannot open ''$'\\001\\377'\\''x': No such file or directory\n", 2},
      {"CheckUnreadableAmongOthers", {"check", "blank.lvl", "dir", "missing.lvl", "code7.lvl"}, "",
       "'code7.lvl': record 141 (column 5, row 2): unknown code 7\n",
       "lvl: cannot read 'dir': Is a directory\nlvl: cannot open 'missing.lvl': No such file or directory\n", 2},
      {"CheckJson", {"check", "--json", "blank.lvl", "short.lvl", "long.lvl", "code7.lvl", "-"}, Blank + "more",
       R"({"format":1,"valid":false,"files":[)"
       R"({"file":"blank.lvl","valid":true,"faults":[]},)"
       R"({"file":"short.lvl","valid":false,"faults":[)" +
           Fault("too short", "10879 bytes, a level has 10880", "10879") + "]}," +
           R"({"file":"long.lvl","valid":false,"faults":[)" +
           Fault("too long", "10881 bytes, a level has 10880", "10881") + "]}," +
           R"({"file":"code7.lvl","valid":false,"faults":[)" +
           Fault("unknown code", "record 141 (column 5, row 2): unknown code 7", "null",
                 R"("record":141,"column":5,"row":2,"code":7)") +
           "]}," + R"({"file":"-","valid":false,"faults":[)" +
           Fault("too long", "more than 10880 bytes, a level has 10880") + "]}]}\n",
       "", 1},
      {"CheckJsonUnreadable", {"check", "--json", "dir", "gold.lvl"}, "",
       R"({"format":1,"valid":false,"files":[)"
       R"({"file":"dir","valid":false,"faults":[)" +
           Fault("unreadable", "cannot read: Is a directory") + "]}," +
           R"({"file":"gold.lvl","valid":true,"faults":[]}]})" + "\n",
       "lvl: cannot read 'dir': Is a directory\n", 2},
      {"CheckJsonEscapesNames", {"check", "--json", WeirdName, NewlineName}, "",
       "{\"format\":1,\"valid\":false,\"files\":[{\"file\":\"we\\\"ird\xef\xbf\xbd.lvl\",\"valid\":true,\"faults\":[]},"
       "{\"file\":\"two\\nlines.lvl\",\"valid\":false,\"faults\":[" +
           Fault("unknown code", "record 141 (column 5, row 2): unknown code 7", "null",
                 R"("record":141,"column":5,"row":2,"code":7)") +
           "]}]}\n",
       "", 1},

      // show
      {"ShowBlank", {"show", "blank.lvl"}, "", BlankText, "", 0},
      {"ShowStandardInput", {"show", "-"}, GoldLevel().Bytes(), GoldLevel().Text(), "", 0},
      {"ShowUnknownCode", {"show", "code7.lvl"}, "", "",
       "lvl: 'code7.lvl' is not a level: record 141 (column 5, row 2): unknown code 7\n", 1},
      {"ShowTruncated", {"show", "short.lvl"}, "", "",
       "lvl: 'short.lvl' is not a level: 10879 bytes, a level has 10880\n",
       1},
      {"ShowTruncatedStandardInput", {"show", "-"}, "abc", "",
       "lvl: standard input is not a level: 3 bytes, a level has 10880\n", 1},
      {"ShowDirectory", {"show", "dir"}, "", "", "lvl: cannot read 'dir': Is a directory\n", 2},
      {"ShowMissing", {"show", "missing.lvl"}, "", "",
       "lvl: cannot open 'missing.lvl': No such file or directory\n", 2},

      // make
      {"MakeFromText", {"make", "gold.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", GoldLevel().Bytes()}}},
      {"MakeFromCrlf", {"make", "blank-crlf.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", Blank}}},
      {"MakeWithoutFinalNewline", {"make", "blank-noeol.txt", "out.lvl"}, "", "", "", 0, {{"out.lvl", Blank}}},
      {"MakeReplacesExisting", {"make", "blank.txt", "gold.lvl"}, "", "", "", 0, {{"gold.lvl", Blank}}},
      {"MakeBetweenStandardStreams", {"make", "-", "-"}, GoldLevel().Text(), GoldLevel().Bytes(), "", 0},
      {"MakeIntoMissingDirectory", {"make", "blank.txt", "nowhere/out.lvl"}, "", "",
       "lvl: cannot write 'nowhere/out.lvl': No such file or directory\n", 2},
      {"MakeIntoNameWithNewline", {"make", "blank.txt", "no\nwhere/out.lvl"}, "", "",
       "lvl: cannot write 'no'$'\\n''where/out.lvl': No such file or directory\n", 2},
      {"MakeTab", {"make", "tab.txt", "out.lvl"}, "", "",
       "lvl: 'tab.txt': line 3, column 5: unexpected tab" + CellAlphabet,
       1},
      {"MakeSpace", {"make", "space.txt", "out.lvl"}, "", "",
       "lvl: 'space.txt': line 5, column 1: unexpected space" + CellAlphabet, 1},
      {"MakeWrongLetter", {"make", "letter.txt", "out.lvl"}, "", "",
       "lvl: 'letter.txt': line 40, column 68: unexpected character 'x'" + CellAlphabet, 1},
      {"MakeControlByte", {"make", "nul.txt", "out.lvl"}, "", "",
       "lvl: 'nul.txt': line 1, column 2: unexpected control byte 0x00" + CellAlphabet, 1},
      {"MakeNonAscii", {"make", "umlaut.txt", "out.lvl"}, "", "",
       "lvl: 'umlaut.txt': line 2, column 10: unexpected non-ASCII byte 0xc3" + CellAlphabet, 1},
      {"MakeBinaryGarbage", {"make", "garbage.txt", "out.lvl"}, "", "",
       "lvl: 'garbage.txt': line 1, column 1: unexpected non-ASCII byte 0x89" + CellAlphabet, 1},
      {"MakeShortLine", {"make", "short-line.txt", "out.lvl"}, "", "",
       "lvl: 'short-line.txt': line 2, column 68: line ends after 67 cells, a row has 68\n", 1},
      {"MakeLongLine", {"make", "long-line.txt", "out.lvl"}, "", "",
       "lvl: 'long-line.txt': line 40, column 69: line goes on past 68 cells, a row has 68\n", 1},
      {"MakeTooFewLines", {"make", "few-lines.txt", "out.lvl"}, "", "",
       "lvl: 'few-lines.txt': line 40, column 1: text ends after 39 rows, a level has 40\n", 1},
      {"MakeTooFewLinesWithoutFinalNewline", {"make", "few-lines-noeol.txt", "out.lvl"}, "", "",
       "lvl: 'few-lines-noeol.txt': line 39, column 69: text ends after 39 rows, a level has 40\n", 1},
      {"MakeTooManyLines", {"make", "many-lines.txt", "out.lvl"}, "", "",
       "lvl: 'many-lines.txt': line 41, column 1: text goes on past 40 rows, a level has 40\n", 1},
      {"MakeSecondTrailingNewline", {"make", "two-newlines.txt", "out.lvl"}, "", "",
       "lvl: 'two-newlines.txt': line 41, column 1: text goes on past 40 rows, a level has 40\n", 1},
      {"MakeLoneCarriageReturn", {"make", "lone-cr.txt", "out.lvl"}, "", "",
       "lvl: 'lone-cr.txt': line 1, column 69: unexpected carriage return without a line feed\n", 1},
      {"MakeEmpty", {"make", "empty.txt", "out.lvl"}, "", "",
       "lvl: 'empty.txt': line 1, column 1: text ends after 0 rows, a level has 40\n", 1},
      {"MakeFromStandardInputWithFault", {"make", "-", "out.lvl"}, "#", "",
       "lvl: standard input: line 1, column 2: line ends after 1 cells, a row has 68\n", 1},
      {"MakeFailureKeepsExisting", {"make", "tab.txt", "gold.lvl"}, "", "",
       "lvl: 'tab.txt': line 3, column 5: unexpected tab" + CellAlphabet, 1},
      {"MakeFromDirectory", {"make", "dir", "out.lvl"}, "", "", "lvl: cannot read 'dir': Is a directory\n", 2},
      {"MakeFromMissing", {"make", "missing.txt", "out.lvl"}, "", "",
       "lvl: cannot open 'missing.txt': No such file or directory\n", 2},
      {"MakeFromEndlessInput", {"make", "/dev/zero", "out.lvl"}, "", "",
       "lvl: '/dev/zero': line 1, column 1: unexpected control byte 0x00" + CellAlphabet, 1},

      // new
      {"NewWritesTheBlankLevel", {"new", "fresh.lvl"}, "", "", "", 0, {{"fresh.lvl", Blank}}},
      {"NewToStandardOutput", {"new", "-"}, "", Blank, "", 0},
      {"NewRefusesToReplace", {"new", "gold.lvl"}, "", "",
       "lvl: cannot create 'gold.lvl': File exists (--force replaces it)\n", 2},
      {"NewRefusesADirectory", {"new", "dir"}, "", "",
       "lvl: cannot create 'dir': File exists (--force replaces it)\n", 2},
      {"NewForceReplaces", {"new", "--force", "gold.lvl"}, "", "", "", 0, {{"gold.lvl", Blank}}},
      {"NewForceAfterTheOperand", {"new", "gold.lvl", "--force"}, "", "", "", 0, {{"gold.lvl", Blank}}},
      {"NewIntoMissingDirectory", {"new", "nowhere/fresh.lvl"}, "", "",
       "lvl: cannot create 'nowhere/fresh.lvl': No such file or directory\n", 2},
      {"NewForceIntoMissingDirectory", {"new", "--force", "nowhere/fresh.lvl"}, "", "",
       "lvl: cannot write 'nowhere/fresh.lvl': No such file or directory\n", 2},
      {"NewWithoutOperand", {"new", "--force"}, "", "", "lvl new: missing operand\nusage: lvl new [--force] OUT\n", 2},

      // stats
      {"Stats", {"stats", "gold.lvl"}, "", "'gold.lvl': wall 212, gold 1, snake 1, empty 2506\n", "", 0},
      {"StatsOfSeveral", {"stats", "gold.lvl", "-", "blank.lvl"}, Blank,
       "'gold.lvl': wall 212, gold 1, snake 1, empty 2506\n"
       "standard input: wall 212, gold 0, snake 0, empty 2508\n"
       "'blank.lvl': wall 212, gold 0, snake 0, empty 2508\n",
       "", 0},
      {"StatsJson", {"stats", "--json", "gold.lvl", "blank.lvl"}, "",
       R"({"format":1,"file":"gold.lvl","valid":true,"counts":{"wall":212,"gold":1,"snake":1,"empty":2506},)"
       R"("faults":[]})" "\n"
       R"({"format":1,"file":"blank.lvl","valid":true,"counts":{"wall":212,"gold":0,"snake":0,"empty":2508},)"
       R"("faults":[]})" "\n",
       "", 0},
      {"StatsOfInvalid", {"stats", "negative.lvl", "gold.lvl"}, "",
       "'gold.lvl': wall 212, gold 1, snake 1, empty 2506\n",
       "lvl: 'negative.lvl' is not a level: record 2719 (column 67, row 39): unknown code -1\n", 1},
      {"StatsJsonOfInvalid", {"stats", "--json", "negative.lvl"}, "",
       R"({"format":1,"file":"negative.lvl","valid":false,"counts":null,"faults":[)" +
           Fault("unknown code", "record 2719 (column 67, row 39): unknown code -1", "null",
                 R"("record":2719,"column":67,"row":39,"code":-1)") +
           "]}\n",
       "", 1},
      {"StatsJsonOfUnreadable", {"stats", "--json", "missing.lvl", "short.lvl"}, "",
       R"({"format":1,"file":"missing.lvl","valid":false,"counts":null,"faults":[)" +
           Fault("unreadable", "cannot open: No such file or directory") + "]}\n" +
           R"({"format":1,"file":"short.lvl","valid":false,"counts":null,"faults":[)" +
           Fault("too short", "10879 bytes, a level has 10880", "10879") + "]}\n",
       "lvl: cannot open 'missing.lvl': No such file or directory\n", 2},

      // diff: 0 the same, 1 different or invalid, 2 trouble
      {"DiffEqual", {"diff", "gold.lvl", "-"}, GoldLevel().Bytes(), "", "", 0},
      {"DiffDiffering", {"diff", "blank.lvl", "gold.lvl"}, "",
       "column 5, row 2: empty -> gold\ncolumn 10, row 20: empty -> snake\n", "", 1},
      {"DiffBackwards", {"diff", "gold.lvl", "blank.lvl"}, "",
       "column 5, row 2: gold -> empty\ncolumn 10, row 20: snake -> empty\n", "", 1},
      {"DiffInvalid", {"diff", "blank.lvl", "short.lvl"}, "", "",
       "lvl: 'short.lvl' is not a level: 10879 bytes, a level has 10880\n", 1},
      {"DiffUnreadable", {"diff", "missing.lvl", "blank.lvl"}, "", "",
       "lvl: cannot open 'missing.lvl': No such file or directory\n", 2},
      {"DiffReportsBothFaults", {"diff", "short.lvl", "dir"}, "", "",
       "lvl: 'short.lvl' is not a level: 10879 bytes, a level has 10880\nlvl: cannot read 'dir': Is a directory\n", 2},

      // render: the pictures themselves are compared in LvlRenderTest
      {"RenderInvalid", {"render", "code7.lvl", "out.png"}, "", "",
       "lvl: 'code7.lvl' is not a level: record 141 (column 5, row 2): unknown code 7\n", 1},
      {"RenderMissing", {"render", "missing.lvl", "out.png"}, "", "",
       "lvl: cannot open 'missing.lvl': No such file or directory\n", 2},
      {"RenderIntoMissingDirectory", {"render", "blank.lvl", "nowhere/out.png"}, "", "",
       "lvl: cannot write 'nowhere/out.png': No such file or directory\n", 2},
      {"RenderUnknownType", {"render", "blank.lvl", "out.xyz"}, "", "",
       "lvl render: cannot write pictures of type '.xyz'; 'lvl render --help' lists the types\n" + renderUsage, 2},
      {"RenderWithoutExtension", {"render", "blank.lvl", "dir.d/out"}, "", "",
       "lvl render: cannot tell the picture type of 'dir.d/out': name it .png, .bmp, .ppm or another type of "
       "'lvl render --help'\n" + renderUsage, 2},
  };
  // clang-format on
}

// Carries no state of its own; GoogleTest makes a new object for each row.
class LvlCommandTable : public testing::TestWithParam<CommandCase> {};

// Lays out the fixture files, notes the state of the directory, runs lvl once and compares the
// three results and then the directory. The checks are EXPECT and not ASSERT, so one run shows
// every way in which a row is off, such as a wrong message together with a wrong status.
TEST_P(LvlCommandTable, PrintsAndWritesExactly) {
  const CommandCase& c = GetParam();
  // A new directory for each row, so that a file replaced by one case, such as gold.lvl, is whole
  // again for the next and the rows can run in any order.
  ScratchDirectory scratch;
  for (const auto& [name, bytes] : FixtureFiles()) scratch.Write(name, bytes);
  // Must exist before the snapshot is taken, or it would count as a change made by lvl.
  std::filesystem::create_directory(scratch / "dir");
  // Taken from the disk and not from FixtureFiles(), so that it also holds "dir" as "<dir>" and
  // has the same form as the snapshot compared with it below.
  std::map<std::string, std::string> expectedFiles = scratch.Snapshot();
  // Adds a new name or overwrites an old one: MakeFromText adds out.lvl, while
  // MakeReplacesExisting puts the blank level's bytes in the place of gold.lvl.
  for (const auto& [name, bytes] : c.writes) expectedFiles[name] = bytes;

  // The rows give bare file names, which are relative to the scratch directory; so the expected
  // messages need not contain its random path.
  const LvlResult result = RunLvl(c.args, scratch.Path(), c.input);

  EXPECT_EQ(result.out, c.out);
  EXPECT_EQ(result.err, c.err);
  EXPECT_EQ(result.status, c.status);
  // Compares names, kinds and contents of all entries, so a file removed, cut short or left over
  // from a failed save fails the case. Times and permissions are not part of a snapshot.
  EXPECT_EQ(scratch.Snapshot(), expectedFiles) << "files changed other than expected";
  // Every JSON output conforms to the schema that documents it.
  if (std::find(c.args.begin(), c.args.end(), "--json") != c.args.end() && !result.out.empty()) {
    // The search also finds --json where it is an operand (DoubleDashEndsOptions) or a refused
    // option (OptionOfAnotherCommand). Those rows print nothing to standard output, and the test
    // for empty output keeps them from the validator.
    EXPECT_EQ(SchemaViolations(result.out), "");
  }
}

// The last argument names each test after its row instead of its index, as in
// Lvl/LvlCommandTable.PrintsAndWritesExactly/CheckJson, so a single case can be picked with
// --gtest_filter and keeps its name when rows are added before it.
INSTANTIATE_TEST_SUITE_P(Lvl, LvlCommandTable, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// Every command answers --help with its usage and --version with the version, and
// they win over whatever else stands on the line.
class LvlCommandHelp : public testing::TestWithParam<std::string> {};

TEST_P(LvlCommandHelp, HelpAndVersion) {
  ScratchDirectory scratch;
  // An unknown option and a missing file would each be an error on their own. With --help placed
  // last, the command passes only if it does not give up at the first of them.
  const LvlResult help = RunLvl({GetParam(), "--frob", "no-such-file", "--help"}, scratch.Path());
  // The space after the name makes sure that the whole name was printed and that something follows
  // it.
  EXPECT_TRUE(help.out.starts_with("usage: lvl " + GetParam() + " ")) << help.out;
  EXPECT_EQ(help.err, "");
  EXPECT_EQ(help.status, 0);

  // No operand is given, which for these commands is a usage error by itself; --version must win
  // over that too.
  const LvlResult version = RunLvl({GetParam(), "--version"}, scratch.Path());
  EXPECT_EQ(version.out, Version);
  EXPECT_EQ(version.err, "");
  EXPECT_EQ(version.status, 0);
}

// `help` is not in this list, as its --help is not tested here. The tests are numbered from 0 in
// this order, so `new` is number 3. A new command has to be added by hand, here and in the list of
// HelpNamesEveryCommand.
INSTANTIATE_TEST_SUITE_P(Lvl, LvlCommandHelp,
                         testing::Values("check", "show", "make", "new", "render", "stats", "diff"));

TEST(LvlOverview, HelpNamesEveryCommand) {
  ScratchDirectory scratch;
  const LvlResult help = RunLvl({"--help"}, scratch.Path());
  EXPECT_EQ(help.status, 0);
  for (const char* command : {"check", "show", "make", "new", "render", "stats", "diff", "help"}) {
    // The line feed and two spaces in front, and the space behind, match only an entry of the
    // command list. A bare search for "help" would also succeed on the closing hints of the text.
    EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
  }
}

// The schema check of the table can fail: documents that break the documented
// layout are refused, while a conforming one passes.
TEST(LvlJsonSchema, RefusesOtherShapes) {
  // An entry that conforms, shared by the good document and the first two wrong ones, so that
  // those are refused for their outer object alone.
  const std::string file = R"({"file":"a","valid":true,"faults":[]})";
  const std::string shortFault = Fault("too short", "1 bytes, a level has 10880", "1");
  // Has to hold for the rest to mean anything: SchemaViolations also returns text when the
  // validator cannot run, and then every wrong document would seem to be refused.
  EXPECT_EQ(SchemaViolations(R"({"format":1,"valid":true,"files":[)" + file + "]}\n"), "");
  // Each document departs from the layout in one way. In order: no format; an unknown format
  // number; a file called valid that has a fault; a fault without record, column, row and code; an
  // unknown code without its place; a valid file whose counts are null; and counts without
  // "empty". The last two have the shape of `stats` output, the others that of `check`.
  const std::vector<std::string> wrong = {
      R"({"valid":true,"files":[)" + file + "]}",
      R"({"format":2,"valid":true,"files":[)" + file + "]}",
      R"({"format":1,"valid":true,"files":[{"file":"a","valid":true,"faults":[)" + shortFault + "]}]}",
      std::string(R"({"format":1,"valid":false,"files":[{"file":"a","valid":false,"faults":[{"kind":"too short",)") +
          R"("message":"m","bytes":1}]}]})",
      R"({"format":1,"valid":false,"files":[{"file":"a","valid":false,"faults":[)" +
          Fault("unknown code", "m", "null") + "]}]}",
      R"({"format":1,"file":"a","valid":true,"counts":null,"faults":[]})",
      R"({"format":1,"file":"a","valid":true,"counts":{"wall":1,"gold":2,"snake":3},"faults":[]})",
  };
  // The validator takes one document per line, hence the line feed. On failure the message shows
  // the document that was wrongly accepted.
  for (const std::string& document : wrong) EXPECT_NE(SchemaViolations(document + "\n"), "") << document;
}

}  // namespace
}  // namespace leveleditor::lvltest
