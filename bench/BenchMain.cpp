#include "RatioReport.h"

int main(int argc, char** argv) {
  using leveleditor::Comparison;
  const std::vector<Comparison> comparisons{
      {"save", "BM_SaveLevel", "BM_SaveFloor", 1.3},
      {"save/rec", "BM_SaveLevel", "BM_SaveRecordByRecord", 1.0},
  };
  return leveleditor::RunBenchmarksWithRatios(argc, argv, comparisons, {});
}
