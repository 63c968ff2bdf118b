#pragma once
// What the report needs to know of the editor benchmarks.

namespace leveleditor {

// How many more cells the stroke benchmark paints than the press benchmark.
double StrokeCellsBeyondPress();

}  // namespace leveleditor
