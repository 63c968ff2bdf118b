/*
 * Hands preview requests from the loader to its worker threads and posts the results back to the
 * loader's thread. One mutex guards the queue, the stop flag, the worker count and the owner
 * pointer; it is released during a read, so asking for, clearing or stopping work never waits for
 * a file.
 */
#include "PreviewLoader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace leveleditor {

// What the loader and its workers share; it outlives a loader whose worker is
// stuck in a read.
struct PreviewLoader::State {
  struct Request {
    std::string folder;
    std::string name;
  };
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Request> waiting;
  bool stopping = false;
  int running = 0;
  // Whom results go to; null once the loader is gone.
  PreviewLoader* owner = nullptr;
};

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent), state_(std::make_shared<State>()) {
  qRegisterMetaType<LevelPreview>();
  state_->owner = this;
  // Set before any thread starts, so that a worker that ends lowers a complete count.
  state_->running = Workers;
  for (int i = 0; i < Workers; ++i) workers_.emplace_back([state = state_] { Work(state); });
}

PreviewLoader::~PreviewLoader() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->owner = nullptr;
  state_->waiting.clear();
  state_->changed.notify_all();
  // The wait releases the mutex, which workers need to end. If even one is still reading after the
  // second, both are detached; each thread's own pointer keeps the state alive.
  const bool ended = state_->changed.wait_for(lock, std::chrono::seconds(1), [this] { return state_->running == 0; });
  lock.unlock();
  for (std::thread& worker : workers_) {
    if (ended) {
      worker.join();
    } else {
      worker.detach();
    }
  }
}

void PreviewLoader::Request(const std::string& folder, const std::string& name) {
  {
    const std::lock_guard lock(state_->mutex);
    std::deque<State::Request>& waiting = state_->waiting;
    // Only waiting requests are matched: one already being read has left the queue, so asking
    // again reads it again.
    std::erase_if(waiting,
                  [&](const State::Request& request) { return request.name == name && request.folder == folder; });
    waiting.push_front({folder, name});
    if (waiting.size() > MostWaiting) waiting.pop_back();
  }
  state_->changed.notify_one();
}

void PreviewLoader::Clear() {
  const std::lock_guard lock(state_->mutex);
  state_->waiting.clear();
}

void PreviewLoader::Work(const std::shared_ptr<State>& state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return state->stopping || !state->waiting.empty(); });
    if (state->stopping) break;
    const State::Request request = std::move(state->waiting.front());
    state->waiting.pop_front();
    lock.unlock();
    const LevelPreview preview = ReadLevelPreview(request.folder, request.name);
    lock.lock();
    // Posted while the loader is known to live; Qt drops a posted call whose
    // receiver is deleted before it runs.
    if (PreviewLoader* owner = state->owner) {
      QMetaObject::invokeMethod(
          owner,
          [owner, folder = QByteArray::fromStdString(request.folder), name = QByteArray::fromStdString(request.name),
           preview] { emit owner->Loaded(folder, name, preview); },
          Qt::QueuedConnection);
    }
  }
  // The mutex is still held here after the break, as the destructor's wait reads this count.
  --state->running;
  state->changed.notify_all();
}

}  // namespace leveleditor
