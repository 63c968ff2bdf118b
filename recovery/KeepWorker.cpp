#include "KeepWorker.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>

namespace leveleditor {

namespace {

struct KeepJob {
  int key;
  KeptLevel kept;
};
struct ForgetJob {
  int key;
};
struct ReleaseJob {
  int key;
};
using Job = std::variant<KeepJob, ForgetJob, ReleaseJob, std::function<void(KeptLevelStore&)>>;

}  // namespace

// Shared by the caller and the thread, so that a thread left behind by the
// destructor still finds it.
struct KeepWorker::State {
  State(std::vector<std::string> folders, std::function<void(int, const KeepOutcome&)> reported)
      : store(std::move(folders)), report(std::move(reported)) {}

  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  bool busy = false;
  bool stopping = false;
  bool finished = false;
  std::map<int, KeepOutcome> outcomes;
  // Only the thread touches the store.
  KeptLevelStore store;
  std::function<void(int, const KeepOutcome&)> report;

  void Post(Job job) {
    {
      const std::lock_guard lock(mutex);
      // A keep or forget of a level still waiting is out of date: the new one
      // takes its place in the queue.
      const int* key = std::get_if<KeepJob>(&job)     ? &std::get<KeepJob>(job).key
                       : std::get_if<ForgetJob>(&job) ? &std::get<ForgetJob>(job).key
                                                      : nullptr;
      if (key != nullptr) {
        for (Job& waiting : jobs) {
          const auto* keep = std::get_if<KeepJob>(&waiting);
          const auto* forget = std::get_if<ForgetJob>(&waiting);
          if ((keep != nullptr && keep->key == *key) || (forget != nullptr && forget->key == *key)) {
            waiting = std::move(job);
            return;
          }
        }
      }
      jobs.push_back(std::move(job));
    }
    changed.notify_all();
  }

  void Do(Job& job) {
    if (auto* keep = std::get_if<KeepJob>(&job)) {
      KeepOutcome outcome = store.Keep(keep->key, keep->kept);
      report(keep->key, outcome);
      const std::lock_guard lock(mutex);
      outcomes[keep->key] = std::move(outcome);
    } else if (const auto* forget = std::get_if<ForgetJob>(&job)) {
      store.Forget(forget->key);
    } else if (const auto* release = std::get_if<ReleaseJob>(&job)) {
      store.Release(release->key);
    } else {
      std::get<std::function<void(KeptLevelStore&)>>(job)(store);
    }
  }

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return stopping || !jobs.empty(); });
      if (jobs.empty()) {
        finished = true;
        changed.notify_all();
        return;
      }
      Job job = std::move(jobs.front());
      jobs.pop_front();
      busy = true;
      lock.unlock();
      Do(job);
      lock.lock();
      busy = false;
      changed.notify_all();
    }
  }
};

KeepWorker::KeepWorker(std::vector<std::string> folders, std::function<void(int key, const KeepOutcome&)> report)
    : state_(std::make_shared<State>(std::move(folders), std::move(report))),
      thread_([state = state_] { state->Work(); }) {}

KeepWorker::~KeepWorker() {
  {
    const std::lock_guard lock(state_->mutex);
    state_->stopping = true;
  }
  state_->changed.notify_all();
  std::unique_lock lock(state_->mutex);
  if (state_->changed.wait_for(lock, std::chrono::seconds(1), [this] { return state_->finished; })) {
    lock.unlock();
    thread_.join();
  } else {
    thread_.detach();
  }
}

void KeepWorker::Keep(int key, KeptLevel kept) { state_->Post(KeepJob{key, std::move(kept)}); }
void KeepWorker::Forget(int key) { state_->Post(ForgetJob{key}); }
void KeepWorker::Release(int key) { state_->Post(ReleaseJob{key}); }
void KeepWorker::Run(std::function<void(KeptLevelStore&)> job) { state_->Post(std::move(job)); }

bool KeepWorker::WaitDone(std::chrono::milliseconds bound) {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, bound, [this] { return state_->jobs.empty() && !state_->busy; });
}

std::optional<KeepOutcome> KeepWorker::LastOutcome(int key) const {
  const std::lock_guard lock(state_->mutex);
  const auto found = state_->outcomes.find(key);
  if (found == state_->outcomes.end()) return std::nullopt;
  return found->second;
}

}  // namespace leveleditor
