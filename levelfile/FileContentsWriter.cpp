#include "FileContentsWriter.h"

#include <pthread.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <ctime>

#include "IoError.h"
#include "SaveRoad.h"
#include "SaveRoads.h"
#include "SaveTarget.h"

namespace leveleditor {
namespace {

// The system takes a name only up to its first NUL; saving under that shorter
// name would overwrite some other file. Windows refuses such a name with 123.
void RefuseNul(const std::string& path) {
  if (path.find('\0') != std::string::npos) throw EInOutError(ErrorInvalidName, EINVAL);
}

// For the length of a save: a file-size limit too small for the contents fails
// the save before anything is written, and SIGXFSZ, which a write past the limit
// sends, cannot end the saver (its default action): it is blocked for this
// thread, and one that the save drew is taken off again before the mask is
// restored. The write itself then fails with EFBIG and is reported.
class FileSizeLimitGuard {
 public:
  explicit FileSizeLimitGuard(std::size_t size) {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < size) {
      ThrowErrno(EFBIG);
    }
    sigemptyset(&xfsz_);
    sigaddset(&xfsz_, SIGXFSZ);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGXFSZ) == 1;
    pthread_sigmask(SIG_BLOCK, &xfsz_, &previous_);
  }
  ~FileSizeLimitGuard() {
    sigset_t pending;
    if (!alreadyPending_ && sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ) == 1) {
      const timespec now{};
      sigtimedwait(&xfsz_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  FileSizeLimitGuard(const FileSizeLimitGuard&) = delete;
  FileSizeLimitGuard& operator=(const FileSizeLimitGuard&) = delete;

 private:
  sigset_t xfsz_;
  sigset_t previous_;
  bool alreadyPending_ = false;
};

enum class Intent { Replace, CreateOnly };

// Finds the target, lets ChooseRoad choose the road, and takes it. A name that
// another saver creates between the look and the creation is looked at again, to
// be replaced as asked; a replacement the directory turns down late goes in place.
void PutContents(const std::string& path, std::span<const std::uint8_t> bytes, Intent intent) {
  RefuseNul(path);
  const FileSizeLimitGuard limitGuard(bytes.size());
  for (int look = 0; look < 8; ++look) {
    const SaveTarget target = intent == Intent::Replace ? FindSaveTarget(path) : FindNewFileTarget(path);
    const SaveRoad road = ChooseRoad(target);
    switch (road.road) {
      case Road::Refuse:
        if (road.notRegularFile) throw EInOutError::NotRegularFile();
        ThrowErrno(road.refusal);
      case Road::Create:
        if (CreateNewFile(target, road, bytes)) return;
        if (intent == Intent::CreateOnly) ThrowErrno(EEXIST);
        break;  // taken meanwhile: look again
      case Road::ReplaceAtomically:
        if (ReplaceAtomically(target, road.metadata, bytes)) return;
        return WriteInPlace(target, road, bytes);
      case Road::WriteInPlace: return WriteInPlace(target, road, bytes);
    }
  }
  ThrowErrno(EEXIST);
}

}  // namespace

void ReplaceFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  PutContents(path, bytes, Intent::Replace);
}

void CreateFileContents(const std::string& path, std::span<const std::uint8_t> bytes) {
  PutContents(path, bytes, Intent::CreateOnly);
}

}  // namespace leveleditor
