#include "FolderWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <array>
#include <cerrno>
#include <cstring>

namespace leveleditor {
namespace {

// A file closed after writing is reported, not each write into it; a file
// truncated or written in place by a program that keeps it open is reported
// as modified too, once per batch.
constexpr std::uint32_t WatchedEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE |
                                        IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch(const std::string& folder, QObject* parent) : QObject(parent) {
  batch_.setSingleShot(true);
  batch_.setInterval(BatchMilliseconds);
  connect(&batch_, &QTimer::timeout, this, &FolderWatch::Report);
  inotify_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return;
  watch_ = inotify_add_watch(inotify_, folder.c_str(), WatchedEvents);
  if (watch_ < 0) return;
  notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &FolderWatch::ReadEvents);
}

FolderWatch::~FolderWatch() {
  if (inotify_ >= 0) close(inotify_);
}

void FolderWatch::ReadEvents() {
  alignas(inotify_event) std::array<char, 16384> buffer{};
  for (;;) {
    const ssize_t length = read(inotify_, buffer.data(), buffer.size());
    if (length <= 0) break;
    for (ssize_t at = 0; at < length;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + at, sizeof event);
      const char* name = buffer.data() + at + sizeof event;
      if ((event.mask & (IN_Q_OVERFLOW | IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) != 0) {
        folderChanged_ = true;
      } else if (event.len > 0) {
        changed_.insert(QByteArray(name, static_cast<qsizetype>(strnlen(name, event.len))));
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
  if (!batch_.isActive()) batch_.start();
}

void FolderWatch::Report() {
  if (folderChanged_) {
    folderChanged_ = false;
    changed_.clear();
    emit FolderChanged();
    return;
  }
  if (changed_.isEmpty()) return;
  const QByteArrayList names(changed_.begin(), changed_.end());
  changed_.clear();
  emit NamesChanged(names);
}

}  // namespace leveleditor
