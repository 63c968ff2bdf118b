// The kept file's format: what it writes reads back, and nothing else reads as a
// kept level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeptLevel.h"
#include "KeptLevelStore.h"

namespace leveleditor {
namespace {

// Three cells are set after Reset, among them a 0 at {0, 0}. The file name is a fixed absolute
// path, which callers replace where its length or form matters.
KeptLevel Painted(std::string name, std::optional<LevelGrid> base = std::nullopt) {
  KeptLevel kept{std::move(name), "/home/user/levels/Level001.lvl", std::move(base), {}};
  kept.grid.Reset();
  kept.grid.Set({5, 2}, 5);
  kept.grid.Set({6, 2}, 13);
  kept.grid.Set({0, 0}, 0);
  return kept;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// The contents are unlike those of Painted, so a decoder that mixed up base and level would fail
// the comparison.
LevelGrid BlankWithWallAt(int column) {
  LevelGrid grid;
  grid.Reset();
  grid.Set({column, 7}, 9);
  return grid;
}

TEST(KeptLevelFormat, ReadsBackWhatItWrites) {
  // Lengths have to be counted in bytes: the names include an empty one, one beyond ASCII, one
  // that is not valid UTF-8 and one of 4096 bytes.
  for (const std::string& name :
       std::vector<std::string>{"Level001", "", "levels/Höhle", std::string("bad\xff", 4), std::string(4096, 'x')}) {
    for (const std::optional<LevelGrid>& base : {std::optional<LevelGrid>(), std::optional(BlankWithWallAt(3))}) {
      KeptLevel kept = Painted(name, base);
      // The file name's length follows the name's: 8 bytes give "/ffffffff.lvl", an empty name
      // gives "/.lvl", and 4096 bytes leave 96 letters.
      kept.file = "/" + std::string(name.size() % 4000, 'f') + ".lvl";
      const std::optional<KeptLevel> read = DecodeKeptLevel(EncodeKeptLevel(kept));
      ASSERT_TRUE(read.has_value()) << "name of " << name.size() << " bytes";
      EXPECT_EQ(*read, kept);
      EXPECT_LE(EncodeKeptLevel(kept).size(), KeptFileLimit());
    }
  }
  // With both names at their limit and a base present, the size must equal the file limit exactly.
  // The leading slash counts towards the limit, hence the one letter less.
  KeptLevel longest = Painted(std::string(KeptNameLimit, 'n'), BlankWithWallAt(4));
  longest.file = "/" + std::string(KeptNameLimit - 1, 'f');
  EXPECT_EQ(EncodeKeptLevel(longest).size(), KeptFileLimit());
}

TEST(KeptLevelFormat, StartsWithItsHeaderAndEndsWithTheLevelFile) {
  KeptLevel kept = Painted("ab");
  kept.file = "/x.lvl";
  const std::vector<std::uint8_t> bytes = EncodeKeptLevel(kept);
  const std::string text(bytes.begin(), bytes.end());
  // The first 39 bytes are the header line (25), the name with its length line (4), the file with
  // its own (8) and the sign line for no base (2). The 40th is the first byte of the level; it is
  // appended separately because a string built from a literal ends at a NUL.
  EXPECT_EQ(text.substr(0, 40), std::string("leveleditor kept level 2\n2\nab6\n/x.lvl-\n") + '\0');
  EXPECT_EQ(bytes.size(), 25u + 2u + 2u + 2u + 6u + 2u + 10880u);
  kept.base = BlankWithWallAt(5);
  const std::vector<std::uint8_t> withBase = EncodeKeptLevel(kept);
  // The sign stands at 25 + 2 + 2 + 2 + 6 = 37, and a base adds exactly one more grid of 10880
  // bytes.
  EXPECT_EQ(std::string(withBase.begin() + 37, withBase.begin() + 39), "+\n");
  EXPECT_EQ(withBase.size(), bytes.size() + 10880u);
}

// The files an older editor kept, with the name and the level only, still read:
// their level saves where its name leads, as it did.
TEST(KeptLevelFormat, ReadsTheOlderFormat) {
  const KeptLevel expected{"Level004", "", std::nullopt, BlankWithWallAt(6)};
  // Only the level's 10880 bytes are taken from this encoding. The version 1 header in front of
  // them has no file name and no sign line, so the file reads back as empty.
  const std::vector<std::uint8_t> encoded = EncodeKeptLevel(expected);
  const std::string file = "leveleditor kept level 1\n8\nLevel004" + std::string(encoded.end() - 10880, encoded.end());
  EXPECT_EQ(DecodeKeptLevel(Bytes(file)), expected);
  // The length must match to the byte: a single trailing NUL is enough to refuse the file.
  EXPECT_FALSE(DecodeKeptLevel(Bytes(file + '\0')).has_value());
}

struct Damage {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<Damage> Damages() {
  KeptLevel kept = Painted("ab");
  kept.file = "/x.lvl";
  const std::vector<std::uint8_t> good = EncodeKeptLevel(kept);  // the name's length at 25, the file's at 29
  // Works on a copy, so each case differs from the good file in one byte only and a refusal can be
  // put down to that byte.
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes.at(at) = value;
    return bytes;
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  // The explicit length keeps the NUL in the name; without it the string would end after "a".
  std::vector<std::uint8_t> nameWithNul = EncodeKeptLevel(Painted(std::string("a\0b", 3)));
  std::vector<std::uint8_t> tooLongName = EncodeKeptLevel(Painted(std::string(4097, 'x')));
  KeptLevel relative = Painted("ab");
  relative.file = "x.lvl";
  KeptLevel withBase = Painted("ab", BlankWithWallAt(3));
  withBase.file = "/x.lvl";
  std::vector<std::uint8_t> badBase = EncodeKeptLevel(withBase);
  // The base starts at 39, right after the sign line, so this changes the base and leaves the
  // level after it intact.
  badBase.at(39 + 8) = 7;  // a code no kind has, in the base
  // A wrong length shifts all that follows. With 3 the name becomes "ab6" and the file's length
  // line is empty; with 1 that line reads "b6"; with a file length of 7 the path swallows the
  // sign. Read as version 1, the good file has 10 bytes too many after the name.
  return {
      {"empty", {}},
      {"a level file alone", std::vector<std::uint8_t>(good.end() - 10880, good.end())},
      {"other header", changed(0, 'L')},
      {"other version", changed(23, '3')},
      {"version 1 with a file name", changed(23, '1')},
      {"length not a number", changed(25, 'x')},
      {"length too large", changed(25, '3')},
      {"length too small", changed(25, '1')},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"one byte long", longer},
      {"unknown code in a cell", changed(good.size() - 4, 7)},
      {"name with a NUL", nameWithNul},
      {"name beyond the limit", tooLongName},
      {"file length too large", changed(29, '7')},
      {"relative file name", EncodeKeptLevel(relative)},
      {"no sign before the base", changed(37, '*')},
      {"unknown code in the base", badBase},
      {"text", Bytes("leveleditor kept level 2\n")},
  };
}

class KeptLevelDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(KeptLevelDamage, IsNoKeptLevel) { EXPECT_FALSE(DecodeKeptLevel(GetParam().bytes).has_value()); }

INSTANTIATE_TEST_SUITE_P(Files, KeptLevelDamage, ::testing::ValuesIn(Damages()), [](const auto& info) {
  std::string name = info.param.what;
  // GoogleTest takes only letters, digits and underscores in these names, and they must be unique,
  // so two descriptions must not be alike.
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
});

// A null pointer stands for a variable that is not set.
struct DirectoryCase {
  const char* stateHome;
  const char* home;
  const char* directory;
};

class KeptLevelDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

// An absolute state home wins; an empty or relative one counts as unset and leads to .local/state
// under the home. Without a home either, the result is empty.
TEST_P(KeptLevelDirectoryTest, FollowsTheXdgBaseDirectories) {
  const DirectoryCase& c = GetParam();
  EXPECT_EQ(KeptLevelDirectory(c.stateHome, c.home), c.directory);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environments, KeptLevelDirectoryTest, ::testing::Values(
    DirectoryCase{"/s", "/h", "/s/leveleditor"},
    DirectoryCase{nullptr, "/h", "/h/.local/state/leveleditor"},
    DirectoryCase{"", "/h", "/h/.local/state/leveleditor"},
    DirectoryCase{"relative/state", "/h", "/h/.local/state/leveleditor"},
    DirectoryCase{nullptr, nullptr, ""},
    DirectoryCase{nullptr, "", ""}));
// clang-format on

}  // namespace
}  // namespace leveleditor
