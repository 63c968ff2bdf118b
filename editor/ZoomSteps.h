#pragma once
// The sizes the level can be shown at, and the one that fits an area.

#include <vector>

namespace leveleditor {

// The zooms of the level's picture on a screen of `deviceRatio` device pixels per
// logical pixel, ascending: 1 (the picture as it is, a cell 10 logical pixels)
// and each whole number n of device pixels per picture pixel up to 4 times the
// picture, as the zoom n / deviceRatio. Each of the latter shows every cell as a
// square of 10 n device pixels, crisp; on a screen scaled by 2, n = 1 is the zoom
// 0.5, which shows every pixel of the picture as one device pixel.
std::vector<double> ZoomSteps(double deviceRatio);

// The step `steps` places above (or, negative, below) `zoom` among ZoomSteps; at
// either end, the end. A zoom between two steps counts as the lower one.
double ZoomStepFrom(double zoom, int steps, double deviceRatio);

// The largest step at which the whole grid fits within width x height logical
// pixels; the smallest step where none fits.
double ZoomToFit(int width, int height, double deviceRatio);

}  // namespace leveleditor
