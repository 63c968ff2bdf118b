// A picture of a level, or of a rectangle cut from it, reads back as its cells at
// any whole scale; any other picture reads as nothing.

#include <gtest/gtest.h>

#include <ostream>
#include <random>

#include "ObjectKind.h"
#include "PictureCells.h"
#include "RenderLevel.h"

namespace leveleditor {
namespace {

// Each cell, the ring of walls included, gets a code drawn from ObjectKinds, since a code outside
// that table reads back as empty and would spoil the comparison. A seed fixes the level for one
// standard library; another library may draw a different one from it.
LevelGrid RandomLevel(unsigned seed) {
  std::mt19937 random(seed);
  LevelGrid grid;
  grid.Reset();
  std::uniform_int_distribution<std::size_t> kind(0, ObjectKinds.size() - 1);
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) grid.Set(Cell{column, row}, ObjectKinds[kind(random)].code);
  }
  return grid;
}

// Turns cells into pixels: at scale 2 a cell is 20 pixels wide, so a part of 3 x 2 cells is cut as
// 60 x 40 pixels. The cut has to start on a cell's edge, or the squares no longer line up.
QImage PartOf(const QImage& picture, CellRect rect, int scale) {
  const int side = CellSize * scale;
  return picture.copy(rect.left * side, rect.top * side, rect.Width() * side, rect.Height() * side);
}

TEST(PictureCellsTest, AWholeLevelReadsBackAtEachScale) {
  for (const int scale : {1, 2, 3}) {
    const LevelGrid grid = RandomLevel(static_cast<unsigned>(scale));
    // The reader is not told the scale and has to find it from the pixels.
    const std::optional<LevelRegion> read = ReadPictureCells(RenderLevel(grid, scale));
    ASSERT_TRUE(read) << "scale " << scale;
    EXPECT_EQ(*read, LevelRegion::CopiedFrom(grid, CellRect::WholeGrid())) << "scale " << scale;
  }
}

TEST(PictureCellsTest, PartsReadBackAsTheirCells) {
  const LevelGrid grid = RandomLevel(7);
  std::mt19937 random(33);
  for (const int scale : {1, 2}) {
    const QImage picture = RenderLevel(grid, scale);
    for (int i = 0; i < 40; ++i) {
      std::uniform_int_distribution<int> column(0, GridColumns - 1);
      std::uniform_int_distribution<int> row(0, GridRows - 1);
      // Between puts two corners in order, so the drawn cells may come in either order or be the
      // same. Small parts matter here: 2 x 2 cells at scale 1 are 20 x 20 pixels, also the size of
      // one cell at scale 2, so the size alone does not settle the scale.
      const CellRect rect = CellRect::Between(Cell{column(random), row(random)}, Cell{column(random), row(random)});
      const std::optional<LevelRegion> read = ReadPictureCells(PartOf(picture, rect, scale));
      ASSERT_TRUE(read) << rect.Width() << " x " << rect.Height() << " at scale " << scale;
      EXPECT_EQ(*read, LevelRegion::CopiedFrom(grid, rect)) << rect.Width() << " x " << rect.Height();
    }
  }
}

TEST(PictureCellsTest, ThePngTheEditorCopiesReadsBack) {
  const LevelGrid grid = RandomLevel(11);
  const CellRect rect = CellRect::Between(Cell{3, 4}, Cell{20, 9});
  // PNG keeps colours exactly, but the decoded image may have another pixel format than the
  // rendered one. The part is 18 x 6 cells.
  const QByteArray png = EncodePicture(PartOf(RenderLevel(grid, 1), rect, 1), "png");
  const std::optional<LevelRegion> read = ReadPictureCells(QImage::fromData(png, "png"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, LevelRegion::CopiedFrom(grid, rect));
}

TEST(PictureCellsTest, CodesNoKindHasReadBackEmpty) {
  LevelGrid grid;
  grid.Reset();
  // No kind has the code 7. A picture carries no code, so the number is lost and this one cell is
  // expected as empty.
  grid.Set(Cell{5, 5}, 7);
  LevelGrid expected = grid;
  expected.Set(Cell{5, 5}, EmptyCode);
  const std::optional<LevelRegion> read = ReadPictureCells(RenderLevel(grid, 1));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, LevelRegion::CopiedFrom(expected, CellRect::WholeGrid()));
}

TEST(PictureCellsTest, AWhitePictureIsEmptyCellsAtTheSmallestScale) {
  // 40 x 20 pixels could be 4 x 2 cells at scale 1 or 2 x 1 at scale 2. White has nothing to tell
  // them apart, so the smaller scale counts.
  QImage white(40, 20, QImage::Format_RGB32);
  white.fill(Qt::white);
  EXPECT_EQ(ReadPictureCells(white), LevelRegion(4, 2, EmptyCode));
}

// Changes to a picture of a 3 x 2 part; each leaves no picture of cells.
struct Spoiled {
  const char* what;
  // A plain function pointer, so the lambdas below can capture nothing. It takes the picture by
  // reference because some rows replace it whole.
  void (*spoil)(QImage&);
};

// GoogleTest finds this by the argument's namespace and would otherwise print the struct's raw
// bytes.
void PrintTo(const Spoiled& spoiled, std::ostream* out) { *out << spoiled.what; }

class PictureCellsRefusedTest : public testing::TestWithParam<Spoiled> {};

TEST_P(PictureCellsRefusedTest, ReadsAsNothing) {
  LevelGrid grid;
  grid.Reset();
  grid.Set(Cell{1, 1}, GoldCode);
  grid.Set(Cell{2, 1}, SnakeCode);
  // ARGB32 keeps the alpha that two of the rows set. Cells are 20 pixels wide, so gold starts at
  // pixel (20, 20) and the snake at (40, 20).
  QImage picture =
      PartOf(RenderLevel(grid, 2), CellRect::Between(Cell{0, 0}, Cell{2, 1}), 2).convertToFormat(QImage::Format_ARGB32);
  // Read once before the change, so that a refusal below can come from the change alone.
  ASSERT_TRUE(ReadPictureCells(picture)) << "the unspoiled picture";
  GetParam().spoil(picture);
  EXPECT_FALSE(ReadPictureCells(picture)) << GetParam().what;
}

// The resized rows are 59 x 40 and 60 x 41 pixels, which no cell size divides both ways. Test
// names may hold no spaces, hence Row0, Row1 and so on in place of the descriptions.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, PictureCellsRefusedTest,
    testing::Values(Spoiled{"a ring pixel of another colour", [](QImage& p) { p.setPixel(20, 21, qRgb(0, 0, 1)); }},
                    Spoiled{"a fill pixel of another colour",
                            [](QImage& p) { p.setPixel(30, 30, qRgb(255, 255, 254)); }},
                    Spoiled{"a see-through pixel", [](QImage& p) { p.setPixel(0, 0, qRgba(0, 0, 0, 0)); }},
                    Spoiled{"a half-transparent pixel", [](QImage& p) { p.setPixel(45, 5, qRgba(255, 0, 0, 128)); }},
                    Spoiled{"a ring of another kind's colour",
                            [](QImage& p) {
                              for (int x = 20; x < 40; ++x) p.setPixel(x, 20, qRgb(0, 0, 255));
                            }},
                    Spoiled{"a pixel column short", [](QImage& p) { p = p.copy(0, 0, p.width() - 1, p.height()); }},
                    Spoiled{"a pixel row more", [](QImage& p) { p = p.copy(0, 0, p.width(), p.height() + 1); }},
                    Spoiled{"nothing at all", [](QImage& p) { p = QImage(); }}),
    [](const testing::TestParamInfo<Spoiled>& info) { return "Row" + std::to_string(info.index); });

TEST(PictureCellsTest, MoreCellsThanALevelHasReadAsNothing) {
  // 690 x 10 pixels: the height of 10 forces cells of 10, which makes 69 columns where a level has
  // 68.
  QImage wide(10 * (GridColumns + 1), 10, QImage::Format_RGB32);
  wide.fill(Qt::white);
  QImage tall(10, 10 * (GridRows + 1), QImage::Format_RGB32);
  tall.fill(Qt::white);
  // White pictures read as empty cells wherever they fit (above); these are one
  // square too wide or too tall for a level, and no larger square divides them.
  EXPECT_FALSE(ReadPictureCells(wide));
  EXPECT_FALSE(ReadPictureCells(tall));
}

}  // namespace
}  // namespace leveleditor
