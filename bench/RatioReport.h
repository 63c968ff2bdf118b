#pragma once
// Runs the registered benchmarks and then prints each figure beside its floor,
// measured in the same run, with the ratio and the goal it is held to.

#include <string>
#include <vector>

namespace leveleditor {

struct Comparison {
  std::string what;      // e.g. "save"
  std::string measured;  // benchmark name of our figure
  std::string floor;     // benchmark name of the floor
  double goal;           // the highest acceptable measured / floor
};

// Per-unit cost on top of a base figure, e.g. a stroke's cost per painted cell
// beyond that of a press.
struct Increment {
  std::string what;
  std::string measured;
  std::string base;
  double units;        // how many units the measured figure handles more than the base
  double goalSeconds;  // the highest acceptable cost per unit
};

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<Comparison>& comparisons,
                            const std::vector<Increment>& increments);

}  // namespace leveleditor
