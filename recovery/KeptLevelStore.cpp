#include "KeptLevelStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>
#include <utility>

#include "IoError.h"
#include "LevelReader.h"
#include "SaveLevel.h"
#include "SystemCalls.h"

namespace leveleditor {
namespace {

constexpr const char* KeptEnding = ".kept";
constexpr const char* LockEnding = ".lock";

// Makes a folder and the folders above it that are missing, each private to its
// owner.
int MakeDirectories(const std::string& path) {
  for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// A slot name no other editor makes: the time in nanoseconds and the process.
std::string NewSlot() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return std::to_string(nanoseconds) + "-" + std::to_string(::getpid());
}

// The modification time of a file in nanoseconds; nothing where it is no regular file.
std::optional<std::int64_t> ModifiedAt(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec;
}

}  // namespace

std::string KeptLevelDirectory(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/leveleditor";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/leveleditor";
  return {};
}

KeptLevelStore::KeptLevelStore(std::string directory) : directory_(std::move(directory)) {}

KeptLevelStore::~KeptLevelStore() { Release(); }

std::string KeptLevelStore::PathOf(const std::string& slot, const char* ending) const {
  return directory_ + "/" + slot + ending;
}

void KeptLevelStore::HoldOwnSlot() {
  if (ownLock_.Valid()) return;
  if (directory_.empty()) throw EInOutError(ErrorPathNotFound);
  ThrowIfFailed(MakeDirectories(directory_));
  const std::string slot = NewSlot();
  const std::string lockPath = PathOf(slot, LockEnding);
  FileDescriptor lock(
      RetryOnEintr([&] { return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600); }));
  if (!lock.Valid()) ThrowErrno(errno);
  if (RetryOnEintr([&] { return ::flock(lock.Get(), LOCK_EX | LOCK_NB); }) != 0) ThrowErrno(errno);
  ownSlot_ = slot;
  ownLock_ = std::move(lock);
  heldBefore_.insert(slot);
}

void KeptLevelStore::Keep(const KeptLevel& kept) {
  HoldOwnSlot();
  SaveFileContents(PathOf(ownSlot_, KeptEnding), EncodeKeptLevel(kept));
  kept_ = true;
  RemoveOldest();
}

void KeptLevelStore::Forget() {
  if (!kept_) return;
  if (::unlink(PathOf(ownSlot_, KeptEnding).c_str()) != 0 && errno != ENOENT) ThrowErrno(errno);
  kept_ = false;
}

void KeptLevelStore::Release() {
  if (!ownLock_.Valid()) return;
  // A slot without a kept level means nothing: its lock file goes too. One with a
  // level keeps its lock file, so that whoever takes it next locks the same file.
  if (!kept_) (void)::unlink(PathOf(ownSlot_, LockEnding).c_str());
  ownLock_.Reset();
  ownSlot_.clear();
  kept_ = false;
}

KeptLevelStore::Contents KeptLevelStore::Scan() const {
  std::vector<std::pair<std::int64_t, std::string>> kept;
  std::set<std::string> locks;
  if (DIR* folder = ::opendir(directory_.c_str())) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): this stream has one reader
    while (const dirent* entry = ::readdir(folder)) {
      const std::string_view name = entry->d_name;
      for (const std::string_view ending : {std::string_view(KeptEnding), std::string_view(LockEnding)}) {
        if (!name.ends_with(ending) || name.size() == ending.size()) continue;
        std::string slot(name.substr(0, name.size() - ending.size()));
        if (ending == LockEnding) {
          locks.insert(std::move(slot));
        } else if (const auto modified = ModifiedAt(PathOf(slot, KeptEnding))) {
          kept.emplace_back(*modified, std::move(slot));
        }
      }
    }
    ::closedir(folder);
  }
  std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a > b; });
  Contents contents;
  for (auto& [modified, slot] : kept) {
    locks.erase(slot);
    contents.kept.push_back(std::move(slot));
  }
  contents.lockOnly.assign(locks.begin(), locks.end());
  return contents;
}

std::optional<KeptLevel> KeptLevelStore::Read(const std::string& slot) const {
  const BoundedInput input = ReadAtMost(PathOf(slot, KeptEnding), KeptFileLimit() + 1, InputKinds::RegularFilesOnly);
  return input.Ok() ? DecodeKeptLevel(input.bytes) : std::nullopt;
}

FileDescriptor KeptLevelStore::TryHold(const std::string& slot) const {
  const std::string lockPath = PathOf(slot, LockEnding);
  // A slot whose lock file is gone (its editor ended after it kept the level) is
  // held again through a new lock file.
  FileDescriptor lock(
      RetryOnEintr([&] { return ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600); }));
  if (!lock.Valid()) return {};
  if (RetryOnEintr([&] { return ::flock(lock.Get(), LOCK_EX | LOCK_NB); }) != 0) return {};
  return lock;
}

void KeptLevelStore::RemoveSlot(const std::string& slot) const {
  (void)::unlink(PathOf(slot, KeptEnding).c_str());
  (void)::unlink(PathOf(slot, LockEnding).c_str());
}

void KeptLevelStore::RemoveOldest() const {
  Contents contents = Scan();
  std::vector<std::string> stale = std::move(contents.lockOnly);
  if (contents.kept.size() > Newest) stale.insert(stale.end(), contents.kept.begin() + Newest, contents.kept.end());
  for (const std::string& slot : stale) {
    if (heldBefore_.contains(slot)) continue;
    const FileDescriptor lock = TryHold(slot);
    if (lock.Valid()) RemoveSlot(slot);
  }
}

std::optional<KeptLevel> KeptLevelStore::TakeNewest() {
  for (const std::string& slot : Scan().kept) {
    if (heldBefore_.contains(slot)) continue;
    FileDescriptor lock = TryHold(slot);
    if (!lock.Valid()) continue;
    std::optional<KeptLevel> kept = Read(slot);
    if (!kept) continue;
    heldBefore_.insert(slot);
    taken_.push_back({slot, kept->name, std::move(lock)});
    return kept;
  }
  return std::nullopt;
}

void KeptLevelStore::ForgetTaken(const std::string& name) {
  std::erase_if(taken_, [&](const Taken& taken) {
    if (taken.name != name) return false;
    RemoveSlot(taken.slot);
    return true;
  });
}

std::size_t KeptLevelStore::CountAvailable() const {
  std::size_t available = 0;
  for (const std::string& slot : Scan().kept) {
    if (heldBefore_.contains(slot)) continue;
    if (TryHold(slot).Valid() && Read(slot)) ++available;
  }
  return available;
}

}  // namespace leveleditor
