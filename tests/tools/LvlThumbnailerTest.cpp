// The freedesktop thumbnailer entry, run as a file manager runs it: the Exec line
// split by the freedesktop Desktop Entry quoting rules, %s %i %o filled in, the program
// found through PATH.

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "LvlProcess.h"
#include "TestLevel.h"

#ifndef LVL_THUMBNAILER
#error "LVL_THUMBNAILER must name the thumbnailer entry"
#endif

namespace leveleditor::lvltest {
namespace {

namespace fs = std::filesystem;

// The keys of the [Thumbnailer Entry] group.
std::map<std::string, std::string> ReadEntry(const fs::path& path) {
  std::ifstream file(path);
  std::map<std::string, std::string> keys;
  std::string line;
  std::string group;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      group = line;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (group == "[Thumbnailer Entry]" && equals != std::string::npos)
      keys[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return keys;
}

// Splits an Exec value into arguments: separated by spaces, an argument in double
// quotes may hold spaces and the escapes \" \` \$ \\. Field codes are replaced in
// the arguments as the file manager does; %% is a literal percent sign.
std::vector<std::string> ExpandExec(const std::string& exec, const std::map<char, std::string>& fields) {
  std::vector<std::string> args;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (std::size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (quoted) {
      if (c == '"') {
        quoted = false;
      } else if (c == '\\' && i + 1 < exec.size()) {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == ' ') {
      if (inArgument) args.push_back(current);
      current.clear();
      inArgument = false;
    } else if (c == '"') {
      quoted = inArgument = true;
    } else if (c == '%' && i + 1 < exec.size()) {
      const char code = exec[++i];
      if (code == '%') {
        current += '%';
      } else {
        const auto field = fields.find(code);
        if (field == fields.end()) throw std::runtime_error(std::string("unknown field code %") + code);
        current += field->second;
      }
      inArgument = true;
    } else {
      current += c;
      inArgument = true;
    }
  }
  if (inArgument) args.push_back(current);
  return args;
}

// Runs the entry's Exec line with PATH holding only the folder of the lvl under test.
LvlResult RunThumbnailer(const std::string& input, const std::string& output, int size, const fs::path& directory) {
  const std::map<std::string, std::string> entry = ReadEntry(LVL_THUMBNAILER);
  const std::vector<std::string> args =
      ExpandExec(entry.at("Exec"), {{'s', std::to_string(size)}, {'i', input}, {'o', output}});
  if (args.empty()) throw std::runtime_error("empty Exec line");
  const fs::path program = LvlProgram().parent_path() / args[0];
  return RunLvl(std::vector<std::string>(args.begin() + 1, args.end()), directory, "", std::nullopt, program);
}

TEST(LvlThumbnailer, EntryNamesLvlAndTheLevelType) {
  const std::map<std::string, std::string> entry = ReadEntry(LVL_THUMBNAILER);
  EXPECT_EQ(entry.at("TryExec"), "lvl");
  EXPECT_EQ(entry.at("Exec"), "lvl render --size %s %i %o");
  EXPECT_EQ(entry.at("MimeType"), "application/x-leveleditor-level;");
}

struct ThumbnailCase {
  int size;
  int side;  // of a cell
};

void PrintTo(const ThumbnailCase& c, std::ostream* os) { *os << "%s = " << c.size; }

class LvlThumbnail : public testing::TestWithParam<ThumbnailCase> {};

TEST_P(LvlThumbnail, DrawsTheLevelWithinTheRequestedSize) {
  const auto [size, cellSide] = GetParam();
  const int side = cellSide;  // the lambda below captures it
  ScratchDirectory scratch;
  TestLevel level = TestLevel::Blank();
  level.Set(20, 10, 5);
  level.Set(40, 30, 13);
  // A name with a space and a quote, as file managers pass whatever the user chose.
  const fs::path input = scratch / "my level's.lvl";
  const fs::path output = scratch / "thumbnail-1234.png";
  scratch.Write(input.filename().string(), level.Bytes());

  const LvlResult result = RunThumbnailer(input.string(), output.string(), size, "/");
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");

  QImage thumbnail(QString::fromStdString(output.string()), "PNG");
  ASSERT_FALSE(thumbnail.isNull());
  // Exactly the level's cells, which lie within the requested size in every case.
  EXPECT_EQ(thumbnail.size(), QSize(68 * side, 40 * side));
  const auto centre = [&](int column, int row) {
    return thumbnail.pixel(column * side + side / 2, row * side + side / 2);
  };
  EXPECT_EQ(centre(0, 20), qRgb(255, 0, 0));       // the wall ring
  EXPECT_EQ(centre(20, 10), qRgb(255, 255, 0));    // gold
  EXPECT_EQ(centre(40, 30), qRgb(0, 128, 0));      // snake
  EXPECT_EQ(centre(33, 20), qRgb(255, 255, 255));  // empty
}

INSTANTIATE_TEST_SUITE_P(Lvl, LvlThumbnail, testing::Values(ThumbnailCase{128, 1}, ThumbnailCase{256, 3}),
                         [](const testing::TestParamInfo<ThumbnailCase>& info) {
                           return "Size" + std::to_string(info.param.size);
                         });

TEST(LvlThumbnailer, InvalidFileGivesNoThumbnail) {
  ScratchDirectory scratch;
  scratch.Write("broken.lvl", TestLevel::Blank().Bytes().substr(0, 100));
  const fs::path output = scratch / "thumbnail.png";
  const LvlResult result = RunThumbnailer((scratch / "broken.lvl").string(), output.string(), 256, "/");
  EXPECT_NE(result.status, 0);
  EXPECT_FALSE(fs::exists(output));
}

}  // namespace
}  // namespace leveleditor::lvltest
