#include "KeptLevelStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string_view>
#include <utility>

#include "SystemCalls.h"

namespace leveleditor {
namespace {

constexpr std::string_view KeptEnding = ".kept";
constexpr std::string_view LockEnding = ".lock";

std::string FileName(const std::string& slot, std::string_view ending) { return slot + std::string(ending); }

// A slot name no other editor makes: the time in nanoseconds and the process.
std::string NewSlotName() {
  static std::atomic<int> made = 0;
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
  return std::to_string(nanoseconds) + "-" + std::to_string(::getpid()) + "-" + std::to_string(++made);
}

bool Lock(const FileDescriptor& lock) {
  return lock.Valid() && RetryOnEintr([&] { return ::flock(lock.Get(), LOCK_EX | LOCK_NB); }) == 0;
}

}  // namespace

std::string KeptLevelDirectory(const char* xdgStateHome, const char* home) {
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') return std::string(xdgStateHome) + "/leveleditor";
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/leveleditor";
  return {};
}

std::vector<std::string> KeptLevelFolders(const char* xdgStateHome, const char* home, const char* temporaryDirectory,
                                          const char* runtimeDirectory) {
  const auto absolute = [](const char* path) { return path != nullptr && path[0] == '/'; };
  std::vector<std::string> folders;
  if (std::string state = KeptLevelDirectory(xdgStateHome, home); !state.empty()) folders.push_back(std::move(state));
  const std::string user = std::to_string(::geteuid());
  const bool temporarySet = absolute(temporaryDirectory);
  folders.push_back((temporarySet ? std::string(temporaryDirectory) : "/var/tmp") + "/leveleditor-" + user);
  if (absolute(runtimeDirectory)) folders.push_back(std::string(runtimeDirectory) + "/leveleditor");
  if (!temporarySet) folders.push_back("/tmp/leveleditor-" + user);
  return folders;
}

KeptLevelStore::KeptLevelStore(std::vector<std::string> folders) : folders_(std::move(folders)) {}

KeptLevelStore::~KeptLevelStore() {
  while (!slots_.empty()) Release(slots_.begin()->first);
}

FolderFault KeptLevelStore::OpenFolder(std::size_t folder, bool create, FileDescriptor& opened) const {
  return OpenPrivateFolder(folders_.at(folder), create, opened);
}

std::optional<KeptLevelStore::Slot> KeptLevelStore::NewSlot(std::size_t folder, FolderFault& fault) {
  FileDescriptor directory;
  fault = OpenFolder(folder, true, directory);
  if (!fault.Ok()) return std::nullopt;
  Slot slot{folder, NewSlotName(), {}, false};
  const std::string lockName = FileName(slot.name, LockEnding);
  slot.lock = FileDescriptor(RetryOnEintr([&] {
    return ::openat(directory.Get(), lockName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  }));
  if (!slot.lock.Valid()) {
    fault = FolderFault::FromErrno(errno);
    return std::nullopt;
  }
  if (!Lock(slot.lock)) {
    fault = FolderFault::FromErrno(errno);
    (void)::unlinkat(directory.Get(), lockName.c_str(), 0);
    return std::nullopt;
  }
  heldBefore_.emplace(folder, slot.name);
  return slot;
}

FolderFault KeptLevelStore::Write(const Slot& slot, const KeptLevel& kept) const {
  FileDescriptor directory;
  if (FolderFault fault = OpenFolder(slot.folder, true, directory); !fault.Ok()) return fault;
  return WritePrivateFile(directory.Get(), FileName(slot.name, KeptEnding), EncodeKeptLevel(kept));
}

void KeptLevelStore::RemoveFiles(std::size_t folder, const std::string& name) const {
  FileDescriptor directory;
  if (!OpenFolder(folder, false, directory).Ok()) return;
  (void)::unlinkat(directory.Get(), FileName(name, KeptEnding).c_str(), 0);
  (void)::unlinkat(directory.Get(), FileName(name, LockEnding).c_str(), 0);
}

KeepOutcome KeptLevelStore::Keep(int key, const KeptLevel& kept) {
  KeepOutcome outcome;
  auto held = slots_.find(key);
  // The slot's own folder first, then every folder in order.
  std::vector<std::size_t> order;
  if (held != slots_.end()) order.push_back(held->second.folder);
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    if (order.empty() || folder != order.front()) order.push_back(folder);
  }
  for (const std::size_t folder : order) {
    FolderFault fault;
    if (held != slots_.end() && held->second.folder == folder) {
      fault = Write(held->second, kept);
      if (fault.Ok()) held->second.kept = true;
    } else if (std::optional<Slot> slot = NewSlot(folder, fault)) {
      fault = Write(*slot, kept);
      if (fault.Ok()) {
        slot->kept = true;
        // The level moved: the older copy of it in the slot it had goes.
        if (held != slots_.end()) RemoveFiles(held->second.folder, held->second.name);
        slots_[key] = *std::move(slot);
      } else {
        RemoveFiles(folder, slot->name);
      }
    }
    if (fault.Ok()) {
      outcome.folder = folders_[folder];
      return outcome;
    }
    outcome.refused.emplace_back(folders_[folder], fault);
  }
  return outcome;
}

void KeptLevelStore::Forget(int key) {
  const auto held = slots_.find(key);
  if (held == slots_.end() || !held->second.kept) return;
  FileDescriptor directory;
  if (!OpenFolder(held->second.folder, false, directory).Ok()) return;
  const std::string kept = FileName(held->second.name, KeptEnding);
  if (::unlinkat(directory.Get(), kept.c_str(), 0) == 0 || errno == ENOENT) held->second.kept = false;
}

void KeptLevelStore::Release(int key) {
  const auto held = slots_.find(key);
  if (held == slots_.end()) return;
  // A slot without a kept level means nothing: its lock file goes too. One with a
  // level keeps its lock file, so that whoever takes it next locks the same file.
  if (!held->second.kept) {
    FileDescriptor directory;
    if (OpenFolder(held->second.folder, false, directory).Ok()) {
      (void)::unlinkat(directory.Get(), FileName(held->second.name, LockEnding).c_str(), 0);
    }
  }
  slots_.erase(held);
}

bool KeptLevelStore::HasKept(int key) const {
  const auto held = slots_.find(key);
  return held != slots_.end() && held->second.kept;
}

std::vector<KeptLevelStore::Found> KeptLevelStore::Scan() const {
  std::vector<Found> found;
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    FileDescriptor directory;
    if (!OpenFolder(folder, false, directory).Ok()) continue;
    const int listed = ::dup(directory.Get());
    DIR* entries = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (entries == nullptr) {
      if (listed >= 0) ::close(listed);
      continue;
    }
    // NOLINTNEXTLINE(concurrency-mt-unsafe): this stream has one reader
    while (const dirent* entry = ::readdir(entries)) {
      const std::string_view name = entry->d_name;
      if (!name.ends_with(KeptEnding) || name.size() == KeptEnding.size() || name.starts_with('.')) continue;
      struct stat info {};
      if (::fstatat(directory.Get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode) ||
          info.st_uid != ::geteuid()) {
        continue;
      }
      found.push_back({folder, std::string(name.substr(0, name.size() - KeptEnding.size())),
                       std::int64_t{info.st_mtim.tv_sec} * 1'000'000'000 + info.st_mtim.tv_nsec});
    }
    ::closedir(entries);
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.modified > b.modified; });
  return found;
}

std::optional<KeptLevel> KeptLevelStore::Read(std::size_t folder, const std::string& name) const {
  FileDescriptor directory;
  if (!OpenFolder(folder, false, directory).Ok()) return std::nullopt;
  const auto bytes = ReadOwnFile(directory.Get(), FileName(name, KeptEnding), KeptFileLimit() + 1);
  return bytes ? DecodeKeptLevel(*bytes) : std::nullopt;
}

FileDescriptor KeptLevelStore::TryHold(std::size_t folder, const std::string& name) const {
  FileDescriptor directory;
  if (!OpenFolder(folder, false, directory).Ok()) return {};
  // A slot whose lock file is gone (its editor ended after it kept the level) is
  // held again through a new lock file.
  FileDescriptor lock = OpenOwnLockFile(directory.Get(), FileName(name, LockEnding));
  return Lock(lock) ? std::move(lock) : FileDescriptor();
}

std::optional<KeptLevel> KeptLevelStore::TakeNewest(int key) {
  std::vector<KeptLevel> seen;
  for (const auto& [slot, held] : slots_) {
    if (!held.kept) continue;
    if (std::optional<KeptLevel> level = Read(held.folder, held.name)) seen.push_back(*std::move(level));
  }
  for (const Found& found : Scan()) {
    if (heldBefore_.contains({found.folder, found.name})) continue;
    FileDescriptor lock = TryHold(found.folder, found.name);
    if (!lock.Valid()) continue;
    std::optional<KeptLevel> kept = Read(found.folder, found.name);
    if (!kept) continue;
    if (std::find(seen.begin(), seen.end(), *kept) != seen.end()) {
      // The same level is kept in a newer file (or one this editor holds): once is enough.
      RemoveFiles(found.folder, found.name);
      continue;
    }
    Release(key);
    heldBefore_.emplace(found.folder, found.name);
    slots_[key] = Slot{found.folder, found.name, std::move(lock), true};
    return kept;
  }
  return std::nullopt;
}

std::size_t KeptLevelStore::CountAvailable() const {
  std::size_t available = 0;
  for (const auto& [folder, count] : CountAvailableByFolder()) available += count;
  return available;
}

std::vector<std::pair<std::string, std::size_t>> KeptLevelStore::CountAvailableByFolder() const {
  std::vector<std::size_t> counts(folders_.size());
  for (const Found& found : Scan()) {
    if (heldBefore_.contains({found.folder, found.name})) continue;
    if (TryHold(found.folder, found.name).Valid() && Read(found.folder, found.name)) ++counts[found.folder];
  }
  std::vector<std::pair<std::string, std::size_t>> byFolder;
  for (std::size_t folder = 0; folder < folders_.size(); ++folder) {
    if (counts[folder] > 0) byFolder.emplace_back(folders_[folder], counts[folder]);
  }
  return byFolder;
}

}  // namespace leveleditor
