#pragma once
// Steps of a save that must not be cut in two by the saver's death.

#include <functional>

namespace leveleditor {

// Runs `step` in a child that shares this process's memory (vfork), with every
// signal that can be blocked blocked: a SIGKILL of the saver meanwhile does not
// stop it part-way, it runs to its end. `step` returns 0 or an errno (below 256),
// which is returned; it may only make system calls on data already at hand.
// Where no child can be made, it runs here.
int RunUnsplittable(const std::function<int()>& step);

}  // namespace leveleditor
