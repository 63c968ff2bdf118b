// A part of a level as text: what a copied selection puts on the clipboard and
// what a paste of less than a level reads.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "LevelText.h"
#include "ObjectKind.h"

namespace leveleditor {
namespace {

std::optional<LevelRegion> Parse(const std::string& text) {
  return ParseRegion({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

struct RegionCase {
  const char* name;
  std::string text;
  int width;  // 0: no region
  int height;
};

class RegionText : public ::testing::TestWithParam<RegionCase> {};

TEST_P(RegionText, ReadsRectanglesOfCellsOnly) {
  const RegionCase& c = GetParam();
  const std::optional<LevelRegion> region = Parse(c.text);
  if (c.width == 0) {
    EXPECT_FALSE(region) << c.name;
    return;
  }
  ASSERT_TRUE(region) << c.name;
  EXPECT_EQ(region->Width(), c.width);
  EXPECT_EQ(region->Height(), c.height);
}

const std::string Row68(68, '.');

INSTANTIATE_TEST_SUITE_P(
    Texts, RegionText,
    ::testing::Values(RegionCase{"one cell", "#", 1, 1}, RegionCase{"one cell and a line end", "$\n", 1, 1},
                      RegionCase{"two lines", "#$S.\n....\n", 4, 2}, RegionCase{"CRLF", "#$\r\nS.\r\n", 2, 2},
                      RegionCase{"last line open", "#$\nS.", 2, 2}, RegionCase{"a full row", Row68 + "\n", 68, 1},
                      RegionCase{"lines of two lengths", "##\n###\n", 0, 0}, RegionCase{"empty", "", 0, 0},
                      RegionCase{"an empty line", "\n", 0, 0}, RegionCase{"a blank line between", "##\n\n##\n", 0, 0},
                      RegionCase{"another letter", "#x\n", 0, 0}, RegionCase{"a space", "# \n", 0, 0},
                      RegionCase{"a lone carriage return", "#\r#\n", 0, 0},
                      RegionCase{"too wide", std::string(69, '#') + "\n", 0, 0}));

TEST(RegionText, FortyLinesAreTheMostAndShowReadsBack) {
  std::string forty;
  for (int row = 0; row < GridRows; ++row) forty += Row68 + "\n";
  ASSERT_TRUE(Parse(forty));
  EXPECT_TRUE(Parse(forty)->IsWholeLevel());
  EXPECT_FALSE(Parse(forty + Row68 + "\n"));

  LevelRegion region(3, 2, EmptyCode);
  region.Set(0, 0, WallCode);
  region.Set(1, 0, GoldCode);
  region.Set(2, 1, SnakeCode);
  EXPECT_EQ(ShowRegion(region), "#$.\n..S\n");
  EXPECT_EQ(Parse(ShowRegion(region)), region);
}

}  // namespace
}  // namespace leveleditor
