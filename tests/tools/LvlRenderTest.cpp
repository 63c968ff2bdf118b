// `lvl render` draws exactly what the editor's drawing surface holds for the
// same level, pixel for pixel, and enlarges it by repeating pixels.

#include <gtest/gtest.h>

#include <QImage>

#include "DrawingSurface.h"
#include "LevelGrid.h"
#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

LevelGrid GridOf(const TestLevel& level) {
  LevelGrid grid;
  for (int row = 0; row < Rows; ++row) {
    for (int column = 0; column < Columns; ++column) grid.Set({column, row}, level.Get(column, row));
  }
  return grid;
}

QImage EditorPicture(const TestLevel& level) {
  DrawingSurface surface(GridPixelSize);
  DrawLevel(surface, GridOf(level));
  return surface.Image().convertToFormat(QImage::Format_RGB32);
}

QImage Decode(const std::string& png) {
  QImage image;
  image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
  return image.convertToFormat(QImage::Format_RGB32);
}

// The first pixel in which the two differ, or "" when they are equal.
std::string FirstDifference(const QImage& actual, const QImage& expected, int scale) {
  if (actual.size() != expected.size() * scale) {
    return "size " + std::to_string(actual.width()) + "x" + std::to_string(actual.height());
  }
  for (int y = 0; y < actual.height(); ++y) {
    for (int x = 0; x < actual.width(); ++x) {
      if (actual.pixel(x, y) != expected.pixel(x / scale, y / scale)) {
        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

TEST(LvlRender, EqualsTheEditorsSurface) {
  ScratchDirectory scratch;
  for (const std::uint32_t seed : {7u, 11u, 4242u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TestLevel level = TestLevel::Random(seed);
    scratch.Write("level.lvl", level.Bytes());
    const LvlResult result = RunLvl({"render", "level.lvl", "level.png"}, scratch.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(FirstDifference(Decode(scratch.Read("level.png")), EditorPicture(level), 1), "");
  }
}

TEST(LvlRender, ScalesByRepeatingPixels) {
  ScratchDirectory scratch;
  const TestLevel level = TestLevel::Random(99);
  for (const int scale : {2, 3}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const LvlResult result =
        RunLvl({"render", "-", "-", "--scale", std::to_string(scale)}, scratch.Path(), level.Bytes());
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(FirstDifference(Decode(result.out), EditorPicture(level), scale), "");
  }
}

// The comparison above would pass if both sides drew nothing; this pins colours
// of the blank level with one gold and one snake cell.
TEST(LvlRender, DrawsEachKindInItsColours) {
  ScratchDirectory scratch;
  TestLevel level = TestLevel::Blank();
  level.Set(5, 2, 5);
  level.Set(10, 20, 13);
  const LvlResult result = RunLvl({"render", "-", "-"}, scratch.Path(), level.Bytes());
  ASSERT_EQ(result.status, 0) << result.err;
  const QImage picture = Decode(result.out);
  ASSERT_EQ(picture.size(), QSize(680, 400));
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));          // wall outline
  EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 0, 0));        // wall fill
  EXPECT_EQ(picture.pixel(50, 20), qRgb(0, 0, 0));        // gold outline
  EXPECT_EQ(picture.pixel(55, 25), qRgb(255, 255, 0));    // gold fill
  EXPECT_EQ(picture.pixel(100, 200), qRgb(0, 0, 255));    // snake outline
  EXPECT_EQ(picture.pixel(105, 205), qRgb(0, 128, 0));    // snake fill
  EXPECT_EQ(picture.pixel(15, 15), qRgb(255, 255, 255));  // empty
}

TEST(LvlRender, TakesTheFormatFromTheExtension) {
  ScratchDirectory scratch;
  const TestLevel level = TestLevel::Random(5);
  scratch.Write("level.lvl", level.Bytes());
  struct Lossless {
    std::string name;
    std::string magic;
  };
  for (const Lossless& out : {Lossless{"out.png", "\x89PNG"}, Lossless{"OUT.PNG", "\x89PNG"}, Lossless{"out.bmp", "BM"},
                              Lossless{"out.ppm", "P6"}}) {
    SCOPED_TRACE(out.name);
    const LvlResult result = RunLvl({"render", "level.lvl", out.name}, scratch.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string bytes = scratch.Read(out.name);
    EXPECT_TRUE(bytes.starts_with(out.magic));
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
    EXPECT_EQ(FirstDifference(image.convertToFormat(QImage::Format_RGB32), EditorPicture(level), 1), "");
  }
  // JPEG, where Qt has its writer, is lossy: only its kind and size are certain.
  const LvlResult jpeg = RunLvl({"render", "level.lvl", "out.jpg"}, scratch.Path());
  if (jpeg.status == 0) {
    const std::string bytes = scratch.Read("out.jpg");
    EXPECT_TRUE(bytes.starts_with("\xff\xd8\xff"));
    QImage image;
    ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size())));
    EXPECT_EQ(image.size(), QSize(680, 400));
  } else {
    EXPECT_EQ(jpeg.status, 2);
    EXPECT_TRUE(jpeg.err.starts_with("lvl render: cannot write pictures of type '.jpg'")) << jpeg.err;
  }
}

// --size N: every cell a square of the largest whole number of pixels that keeps
// the level within N x N, at least one; outlines from 4 pixels on.
struct SizeCase {
  int size;
  int side;  // of a cell, in pixels
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << "--size " << c.size; }

class LvlRenderSize : public testing::TestWithParam<SizeCase> {};

TEST_P(LvlRenderSize, FitsWholeCellsWithinTheSize) {
  const auto [size, cellSide] = GetParam();
  const int side = cellSide;  // lambdas below capture it
  ScratchDirectory scratch;
  TestLevel level = TestLevel::Blank();
  level.Set(5, 2, 5);
  level.Set(10, 20, 13);
  scratch.Write("level.lvl", level.Bytes());
  const LvlResult result = RunLvl({"render", "level.lvl", "--size", std::to_string(size), "thumb.png"}, scratch.Path());
  ASSERT_EQ(result.status, 0) << result.err;
  const QImage picture = Decode(scratch.Read("thumb.png"));
  ASSERT_EQ(picture.size(), QSize(68 * side, 40 * side));

  // The centre of a cell holds its fill colour; its top left corner the outline's
  // once the cell is 4 pixels wide, and the fill colour below that.
  const auto centre = [&](int column, int row) {
    return picture.pixel(column * side + side / 2, row * side + side / 2);
  };
  const auto corner = [&](int column, int row) { return picture.pixel(column * side, row * side); };
  const bool outlined = side >= 4;
  EXPECT_EQ(centre(0, 0), qRgb(255, 0, 0));        // wall
  EXPECT_EQ(centre(5, 2), qRgb(255, 255, 0));      // gold
  EXPECT_EQ(centre(10, 20), qRgb(0, 128, 0));      // snake
  EXPECT_EQ(centre(30, 30), qRgb(255, 255, 255));  // empty
  EXPECT_EQ(corner(67, 39), outlined ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
  EXPECT_EQ(corner(5, 2), outlined ? qRgb(0, 0, 0) : qRgb(255, 255, 0));
  EXPECT_EQ(corner(10, 20), outlined ? qRgb(0, 0, 255) : qRgb(0, 128, 0));
  // The editor's own picture at its own size, and --scale 2's at twice that.
  if (side % 10 == 0) {
    EXPECT_EQ(FirstDifference(picture, EditorPicture(level), side / 10), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Lvl, LvlRenderSize,
                         testing::Values(SizeCase{1, 1}, SizeCase{64, 1}, SizeCase{128, 1}, SizeCase{203, 2},
                                         SizeCase{256, 3}, SizeCase{272, 4}, SizeCase{680, 10}, SizeCase{1360, 20}),
                         [](const testing::TestParamInfo<SizeCase>& info) {
                           return "Size" + std::to_string(info.param.size);
                         });

TEST(LvlRender, SquareCentresThePictureOnTransparency) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Blank().Bytes());
  struct Square {
    int size;
    int side;
  };
  for (const Square& square : {Square{256, 3}, Square{64, 1}}) {
    SCOPED_TRACE(square.size);
    const LvlResult result =
        RunLvl({"render", "--square", "--size", std::to_string(square.size), "level.lvl", "-"}, scratch.Path());
    ASSERT_EQ(result.status, 0) << result.err;
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(reinterpret_cast<const uchar*>(result.out.data()),
                                     static_cast<int>(result.out.size()), "PNG"));
    picture = picture.convertToFormat(QImage::Format_ARGB32);
    const int squareSide = std::max(square.size, 68 * square.side);
    ASSERT_EQ(picture.size(), QSize(squareSide, squareSide));
    const int left = (squareSide - 68 * square.side) / 2;
    const int top = (squareSide - 40 * square.side) / 2;
    EXPECT_EQ(picture.pixel(left, top), square.side >= 4 ? qRgb(0, 0, 0) : qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(left + 68 * square.side - 1, top + 40 * square.side - 1), qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(picture.pixel(left, top - 1)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(squareSide - 1, top + 40 * square.side)), 0);
  }
}

// As gzip does, render refuses to pour picture bytes onto a terminal; `script`
// gives lvl a pseudo-terminal as standard output.
TEST(LvlRender, RefusesToWriteToATerminal) {
  ScratchDirectory scratch;
  scratch.Write("level.lvl", TestLevel::Blank().Bytes());
  const std::string lvl = LvlProgram().string();
  const LvlResult refused = RunLvl({"-qec", "'" + lvl + "' render level.lvl -", "/dev/null"}, scratch.Path(), "",
                                   std::nullopt, "/usr/bin/script");
  if (refused.status == ExitExecFailed) GTEST_SKIP() << "script(1) is not available: " << refused.err;
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out,
            "lvl render: not writing picture data to a terminal\r\n"
            "Redirect standard output to a file or a pipe, or name an output file.\r\n");

  // The same terminal, but the picture goes to a file.
  const LvlResult toFile = RunLvl({"-qec", "'" + lvl + "' render level.lvl out.png", "/dev/null"}, scratch.Path(), "",
                                  std::nullopt, "/usr/bin/script");
  EXPECT_EQ(toFile.status, 0) << toFile.out;
  EXPECT_TRUE(scratch.Read("out.png").starts_with("\x89PNG"));
}

}  // namespace
}  // namespace leveleditor::lvltest
