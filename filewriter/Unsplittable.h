#pragma once
// Steps of a save that must not be cut in two by the saver's death.

#include <functional>

namespace leveleditor {

// Runs `step` in a child that shares this process's memory (vfork), with every
// signal that can be blocked blocked, in a session of its own. The child writes
// the step's result into that shared memory; the exit status and waitpid carry
// nothing, so a reaping that fails (SIGCHLD ignored, a setting inherited through
// exec, makes the kernel reap the child itself) does not turn a done step into a
// failure.
//
// Survived: any signal sent to the saver alone, SIGKILL included, and signals to
// its process group or session (a group kill, the terminal's hang-up): the step
// runs to its end in the child. Not survived: a kill of every process of a cgroup
// (a service manager stopping the unit, a cgroup's out-of-memory kill), a SIGKILL
// aimed at the child itself, and power loss or a kernel crash. A step cut by such
// a kill reports ECANCELED, where anyone is left to hear it.
//
// `step` returns 0 or an errno; it may only make system calls on data already at
// hand (no allocation, no locks: it runs beside the saver's other threads). Where
// no child can be made, it runs here.
int RunUnsplittable(const std::function<int()>& step);

}  // namespace leveleditor
