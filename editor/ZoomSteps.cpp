#include "ZoomSteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "GridGeometry.h"

namespace leveleditor {
namespace {

// Zooms computed the same way compare equal; this allows for those that were not.
constexpr double Tolerance = 1e-9;
constexpr double LargestZoom = 4.0;

}  // namespace

std::vector<double> ZoomSteps(double deviceRatio) {
  std::vector<double> steps{1.0};
  const double ratio = deviceRatio > 0 ? deviceRatio : 1.0;
  for (int n = 1; n / ratio <= LargestZoom + Tolerance; ++n) {
    const double zoom = n / ratio;
    if (std::abs(zoom - 1.0) > Tolerance) steps.push_back(zoom);
  }
  std::sort(steps.begin(), steps.end());
  return steps;
}

double ZoomStepFrom(double zoom, int steps, double deviceRatio) {
  const std::vector<double> all = ZoomSteps(deviceRatio);
  // The index of the largest step not above `zoom` (the smallest where all are).
  const auto above = std::upper_bound(all.begin(), all.end(), zoom + Tolerance);
  const long at = std::max<long>(std::distance(all.begin(), above) - 1, 0);
  const long to = std::clamp<long>(at + steps, 0, static_cast<long>(all.size()) - 1);
  return all[static_cast<std::size_t>(to)];
}

double ZoomToFit(int width, int height, double deviceRatio) {
  const std::vector<double> all = ZoomSteps(deviceRatio);
  double fitting = all.front();
  for (const double zoom : all) {
    if (GridColumns * CellSize * zoom <= width + Tolerance && GridRows * CellSize * zoom <= height + Tolerance) {
      fitting = zoom;
    }
  }
  return fitting;
}

}  // namespace leveleditor
