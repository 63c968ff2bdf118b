#include "PreviewLoader.h"

#include <algorithm>

namespace leveleditor {

PreviewLoader::PreviewLoader(QObject* parent) : QObject(parent) {
  qRegisterMetaType<LevelPreview>();
  pool_.setMaxThreadCount(Workers);
}

PreviewLoader::~PreviewLoader() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
    waiting_.clear();
  }
  pool_.waitForDone();
}

void PreviewLoader::Request(const std::string& folder, const std::string& name) {
  const std::lock_guard lock(mutex_);
  if (stopping_) return;
  std::erase_if(waiting_, [&](const Request_& request) { return request.name == name && request.folder == folder; });
  waiting_.push_front({folder, name});
  if (waiting_.size() > MostWaiting) waiting_.pop_back();
  if (running_ < Workers) {
    ++running_;
    pool_.start([this] { Work(); });
  }
}

void PreviewLoader::Clear() {
  const std::lock_guard lock(mutex_);
  waiting_.clear();
}

void PreviewLoader::Work() {
  for (;;) {
    Request_ request;
    {
      const std::lock_guard lock(mutex_);
      if (waiting_.empty() || stopping_) {
        --running_;
        return;
      }
      request = std::move(waiting_.front());
      waiting_.pop_front();
    }
    const LevelPreview preview = ReadLevelPreview(request.folder, request.name);
    // Delivered on the loader's thread; dropped by Qt where the loader is gone.
    QMetaObject::invokeMethod(
        this,
        [this, folder = QByteArray::fromStdString(request.folder), name = QByteArray::fromStdString(request.name),
         preview] { emit Loaded(folder, name, preview); },
        Qt::QueuedConnection);
  }
}

}  // namespace leveleditor
