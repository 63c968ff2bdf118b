// The kept file's format: what it writes reads back, and nothing else reads as a
// kept level.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KeptLevel.h"
#include "KeptLevelStore.h"

namespace leveleditor {
namespace {

KeptLevel Painted(std::string name) {
  KeptLevel kept{std::move(name), {}};
  kept.grid.Reset();
  kept.grid.Set({5, 2}, 5);
  kept.grid.Set({6, 2}, 13);
  kept.grid.Set({0, 0}, 0);
  return kept;
}

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

TEST(KeptLevelFormat, ReadsBackWhatItWrites) {
  for (const std::string& name :
       std::vector<std::string>{"Level001", "", "levels/Höhle", std::string("bad\xff", 4), std::string(4096, 'x')}) {
    const KeptLevel kept = Painted(name);
    const std::optional<KeptLevel> read = DecodeKeptLevel(EncodeKeptLevel(kept));
    ASSERT_TRUE(read.has_value()) << "name of " << name.size() << " bytes";
    EXPECT_EQ(*read, kept);
    EXPECT_LE(EncodeKeptLevel(kept).size(), KeptFileLimit());
  }
}

TEST(KeptLevelFormat, StartsWithItsHeaderAndEndsWithTheLevelFile) {
  const std::vector<std::uint8_t> bytes = EncodeKeptLevel(Painted("ab"));
  const std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.substr(0, 30), std::string("leveleditor kept level 1\n2\nab") + '\0');
  EXPECT_EQ(bytes.size(), 25u + 2u + 2u + 10880u);
}

struct Damage {
  const char* what;
  std::vector<std::uint8_t> bytes;
};

std::vector<Damage> Damages() {
  const std::vector<std::uint8_t> good = EncodeKeptLevel(Painted("ab"));
  const auto changed = [&](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good;
    bytes.at(at) = value;
    return bytes;
  };
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  std::vector<std::uint8_t> nameWithNul = EncodeKeptLevel(Painted(std::string("a\0b", 3)));
  std::vector<std::uint8_t> tooLongName = EncodeKeptLevel(Painted(std::string(4097, 'x')));
  return {
      {"empty", {}},
      {"a level file alone", std::vector<std::uint8_t>(good.end() - 10880, good.end())},
      {"other header", changed(0, 'L')},
      {"other version", changed(23, '2')},
      {"length not a number", changed(25, 'x')},
      {"length too large", changed(25, '3')},
      {"length too small", changed(25, '1')},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"one byte long", longer},
      {"unknown code in a cell", changed(good.size() - 4, 7)},
      {"name with a NUL", nameWithNul},
      {"name beyond the limit", tooLongName},
      {"text", Bytes("leveleditor kept level 1\n")},
  };
}

class KeptLevelDamage : public ::testing::TestWithParam<Damage> {};

TEST_P(KeptLevelDamage, IsNoKeptLevel) { EXPECT_FALSE(DecodeKeptLevel(GetParam().bytes).has_value()); }

INSTANTIATE_TEST_SUITE_P(Files, KeptLevelDamage, ::testing::ValuesIn(Damages()), [](const auto& info) {
  std::string name = info.param.what;
  for (char& c : name) {
    if (c == ' ') c = '_';
  }
  return name;
});

struct DirectoryCase {
  const char* stateHome;
  const char* home;
  const char* directory;
};

class KeptLevelDirectoryTest : public ::testing::TestWithParam<DirectoryCase> {};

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
