#pragma once
// Keeps levels off the caller's thread: every write, flush and removal in the
// folders of kept levels runs on a thread of its own, in the order asked, so that
// a folder whose file system stalls (a network home that stops answering) never
// holds up the window. A newer keep of a level replaces one of it still waiting.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "KeptLevelStore.h"

namespace leveleditor {

class KeepWorker {
 public:
  // `report` is called on the worker's thread after each keep, with its outcome.
  KeepWorker(std::vector<std::string> folders, std::function<void(int key, const KeepOutcome&)> report);
  // Waits for the work asked for at most a second; a thread still stuck in a
  // stalled file system then stays behind, to end with the process.
  ~KeepWorker();
  KeepWorker(const KeepWorker&) = delete;
  KeepWorker& operator=(const KeepWorker&) = delete;

  // KeptLevelStore::Keep, Forget and Release on the worker's thread.
  void Keep(int key, KeptLevel kept);
  void Forget(int key);
  void Release(int key);
  // Runs `job` with the store on the worker's thread, after everything asked before.
  void Run(std::function<void(KeptLevelStore&)> job);

  // Waits until everything asked for is done, at most `bound`; true when it is.
  bool WaitDone(std::chrono::milliseconds bound);
  // The outcome of the latest keep of `key` that has ended; nothing before one has.
  std::optional<KeepOutcome> LastOutcome(int key) const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace leveleditor
