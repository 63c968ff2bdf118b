// `lvl render` draws exactly what the editor's drawing surface holds for the
// same level, pixel for pixel, and enlarges it by repeating pixels.

#include <gtest/gtest.h>

#include <QImage>

#include "DrawingSurface.h"
#include "LevelBytes.h"
#include "LevelGrid.h"
#include "LvlProcess.h"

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
  EXPECT_EQ(picture.pixel(0, 0), qRgb(0, 0, 0));        // wall outline
  EXPECT_EQ(picture.pixel(5, 5), qRgb(255, 0, 0));      // wall fill
  EXPECT_EQ(picture.pixel(50, 20), qRgb(0, 0, 0));      // gold outline
  EXPECT_EQ(picture.pixel(55, 25), qRgb(255, 255, 0));  // gold fill
  EXPECT_EQ(picture.pixel(100, 200), qRgb(0, 0, 255));  // snake outline
  EXPECT_EQ(picture.pixel(105, 205), qRgb(0, 128, 0));  // snake fill
  EXPECT_EQ(picture.pixel(15, 15), qRgb(255, 255, 255));  // empty
}

}  // namespace
}  // namespace leveleditor::lvltest
