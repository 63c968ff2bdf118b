// Level names and their files, and the faults told of a file that is no level.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "IoError.h"
#include "LevelFault.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"
#include "LevelReader.h"

namespace leveleditor {
namespace {

struct NameCase {
  const char* name;
  const char* home;
  std::optional<std::string> path;  // nothing: refused as "Ungültiger Dateiname"
};

void PrintTo(const NameCase& c, std::ostream* out) { *out << "'" << c.name << "' at home '" << c.home << "'"; }

// clang-format off
const NameCase NameCases[] = {
    {"Level001", "/home/u", "Level001.lvl"},
    {"Doppelt.lvl", "/home/u", "Doppelt.lvl"},
    {"Doppelt.LVL", "/home/u", "Doppelt.LVL.lvl"},
    {"levels/Cave09", "/home/u", "levels/Cave09.lvl"},
    {"../levels/x.lvl", "/home/u", "../levels/x.lvl"},
    {" Level 7 ", "/home/u", " Level 7 .lvl"},
    {"~/levels/x", "/home/u", "/home/u/levels/x.lvl"},
    {"~/levels/x", "", "~/levels/x.lvl"},
    {"~levels/x", "/home/u", "~levels/x.lvl"},
    {"a/~/x", "/home/u", "a/~/x.lvl"},
    {".lvl", "/home/u", ".lvl"},
    {"bad\xff", "/home/u", "bad\xff.lvl"},
    {"", "/home/u", std::nullopt},
    {"../levels/", "/home/u", std::nullopt},
    {"/", "/home/u", std::nullopt},
    {"~/", "/home/u", std::nullopt},
};
// clang-format on

class LevelFilePathTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LevelFilePathTest, GivesTheFileOrRefusesTheName) {
  const NameCase& c = GetParam();
  if (c.path) {
    EXPECT_EQ(LevelFilePath(c.name, c.home), *c.path);
    return;
  }
  try {
    const std::string path = LevelFilePath(c.name, c.home);
    ADD_FAILURE() << "gave '" << path << "'";
  } catch (const EInOutError& error) {
    EXPECT_EQ(error.ErrorCode(), ErrorPathNotFound);
    EXPECT_EQ(error.what(), IoErrorText(ErrorPathNotFound));
  }
}

INSTANTIATE_TEST_SUITE_P(Names, LevelFilePathTest, ::testing::ValuesIn(NameCases));

struct FileNameCase {
  const char* file;
  const char* name;
};

class LevelNameForFileTest : public ::testing::TestWithParam<FileNameCase> {};

// The name of an opened file leads back to exactly that file, or, for a file with
// another ending, to a new file beside it.
TEST_P(LevelNameForFileTest, NameSavesBackToTheFileOrBesideIt) {
  const FileNameCase& c = GetParam();
  EXPECT_EQ(LevelNameForFile(c.file), c.name);
  const std::string file = c.file;
  const bool isLevelFile = file.ends_with(".lvl");
  EXPECT_EQ(LevelFilePath(LevelNameForFile(c.file), "/h"), isLevelFile ? file : file + ".lvl");
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, LevelNameForFileTest, ::testing::Values(
    FileNameCase{"a.lvl", "a"},
    FileNameCase{"/tmp/d/Level002.lvl", "/tmp/d/Level002"},
    FileNameCase{"a.dat", "a.dat"},
    FileNameCase{"d.lvl/a", "d.lvl/a"},
    FileNameCase{".lvl", ".lvl"},
    FileNameCase{"d/.lvl", "d/.lvl"},
    FileNameCase{"bad\xff.lvl", "bad\xff"}));
// clang-format on

std::vector<std::uint8_t> Level() {
  LevelGrid grid;
  grid.Reset();
  const LevelFileBytes bytes = EncodeLevel(grid);
  return {bytes.begin(), bytes.end()};
}

void SetRecord(std::vector<std::uint8_t>& bytes, std::size_t record, std::uint8_t code) { bytes.at(record * 4) = code; }

struct FaultCase {
  const char* what;
  std::vector<std::uint8_t> bytes;
  std::optional<std::uint64_t> fileSize;
  const char* fault;
};

std::vector<FaultCase> FaultCases() {
  std::vector<std::uint8_t> oneUnknown = Level();
  SetRecord(oneUnknown, 347, 7);
  std::vector<std::uint8_t> twoUnknown = oneUnknown;
  SetRecord(twoUnknown, 2719, 1);
  std::vector<std::uint8_t> fourUnknown = twoUnknown;
  SetRecord(fourUnknown, 0, 2);
  SetRecord(fourUnknown, 68, 3);
  std::vector<std::uint8_t> tooLong = Level();
  tooLong.push_back(0);
  return {
      {"empty", {}, 0, "0 Bytes; ein Level hat 10880"},
      {"short", std::vector<std::uint8_t>(100, 0), 100, "100 Bytes; ein Level hat 10880"},
      {"long file", tooLong, 20000, "20000 Bytes; ein Level hat 10880"},
      {"long stream", tooLong, std::nullopt, "mehr als 10880 Bytes; ein Level hat 10880"},
      {"one unknown code", oneUnknown, std::nullopt, "Zelle Spalte 7, Zeile 5: unbekannter Code 7"},
      {"two", twoUnknown, std::nullopt, "Zelle Spalte 7, Zeile 5: unbekannter Code 7 (und 1 weitere Zelle)"},
      {"four", fourUnknown, std::nullopt, "Zelle Spalte 0, Zeile 0: unbekannter Code 2 (und 3 weitere Zellen)"},
  };
}

class LevelFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(LevelFaultTest, TellsSizeOrFirstUnknownCell) {
  const FaultCase& c = GetParam();
  EXPECT_EQ(DescribeLevelFault(InspectLevel(c.bytes, c.fileSize)), c.fault);
}

INSTANTIATE_TEST_SUITE_P(Reports, LevelFaultTest, ::testing::ValuesIn(FaultCases()), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name) {
    if (ch == ' ') ch = '_';
  }
  return name;
});

}  // namespace
}  // namespace leveleditor
