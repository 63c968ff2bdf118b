#include <malloc.h>

#include <QByteArray>
#include <cstdio>

#include "EditorBench.h"
#include "RatioReport.h"
#include "ScratchDirectory.h"
#include "TApplication.h"

int main(int argc, char** argv) {
  // Large blocks (a window's backing store, the 1.2 MB picture) stay in the heap for
  // reuse instead of going back to the system when freed. Otherwise whether an
  // iteration gets fresh pages, and pays a page fault for each 4 KiB of them,
  // depends on what ran before, and a figure and its floor would not meet the same
  // conditions.
  if (mallopt(M_MMAP_THRESHOLD, 32 << 20) != 1 || mallopt(M_TRIM_THRESHOLD, 256 << 20) != 1) {
    (void)std::fprintf(stderr, "cannot keep large blocks in the heap\n");
    return 1;
  }

  // The editor's figures are taken on the offscreen platform, which needs no display
  // and whose drawing is done by the same raster engine as on screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The unsaved levels the editor windows keep (from the event loop, at most once a
  // second) go to a tmpfs of the run's own, never into the user's state folder.
  const leveleditor::testsupport::ScratchDirectory keptLevels(leveleditor::testsupport::ScratchDirectory::On::Tmpfs);
  qputenv("XDG_STATE_HOME", QByteArray::fromStdString(keptLevels.Path().string()));
  leveleditor::TApplication application(argc, argv);

  using leveleditor::Comparison;
  using leveleditor::Increment;
  const std::vector<Comparison> comparisons{
      {"press", "BM_PressEditor", "BM_PressFloor", 2.0},
      {"start", "BM_StartEditor", "BM_StartFloor", 1.1},
      {"save", "BM_SaveLevel", "BM_SaveFloor", 1.3},
      {"save/disk", "BM_SaveLevelDisk/real_time", "BM_SaveFloorDisk/real_time", 1.3},
      {"save/rec", "BM_SaveLevel", "BM_SaveRecordByRecord", 1.0},
      {"save/acl", "BM_SaveLevelAcl", "BM_SaveLevel", 1.3},
  };
  const std::vector<Increment> increments{
      {"stroke", "BM_StrokeEditor", "BM_PressEditor", leveleditor::StrokeCellsBeyondPress(), 1e-6},
      {"fill", "BM_FillInside", "BM_PressEditor", leveleditor::InsideCellsBeyondPress(), 1e-6},
      {"rectangle", "BM_RectangleInside", "BM_PressEditor", leveleditor::InsideCellsBeyondPress(), 1e-6},
  };
  return leveleditor::RunBenchmarksWithRatios(argc, argv, comparisons, increments);
}
