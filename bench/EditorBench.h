#pragma once
// What the report needs to know of the editor benchmarks.

namespace leveleditor {

// How many more cells the stroke benchmark paints than the press benchmark.
double StrokeCellsBeyondPress();
// How many more cells a fill or a rectangle over the level's inside changes than a
// press does.
double InsideCellsBeyondPress();

}  // namespace leveleditor
