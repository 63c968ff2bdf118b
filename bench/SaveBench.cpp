// The cost of a save against floors the system sets for the same work:
// - on a tmpfs, against the bare system calls of the same safe protocol (find the
//   target without following planted links, an unnamed file written, given its
//   mode and flushed, linked and renamed in an unsplittable child, the directory
//   flushed): the figure is our code's overhead;
// - on the machine's disk, against the classic durable replace (write a temporary
//   file, fsync, rename, fsync the directory): what a user feels;
// - with an ACL and a user attribute on the level, against the same save without
//   them: what copying the metadata to the new file costs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LevelFileFormat.h"
#include "LevelGrid.h"
#include "OtherUser.h"
#include "SaveLevel.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testsupport::ScratchDirectory;
using On = ScratchDirectory::On;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::abort();
  }
}

void SaveLevelOn(benchmark::State& state, On on) {
  ScratchDirectory directory(on);
  ResetLevel();
  const std::string name = directory.Path().string() + "/Level001";
  SaveLevel(name);  // the file exists: every timed save replaces it
  for (auto _ : state) SaveLevel(name);
}

void BM_SaveLevel(benchmark::State& state) { SaveLevelOn(state, On::Tmpfs); }
BENCHMARK(BM_SaveLevel);

// The ACL user::rw- user:nobody:--- group::r-- mask::r-- other::r-- as the kernel
// stores it: a version, then (tag, permissions, id) for each entry.
std::string AclDenyingNobody() {
  std::string acl;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) acl.push_back(static_cast<char>(value >> (8 * i)));
  };
  put(2, 4);
  const std::uint32_t anyone = 0xffffffff;
  for (const auto [tag, permissions, id] : {std::array<std::uint32_t, 3>{0x01, 6, anyone},
                                            {0x02, 0, testsupport::NobodyUser},
                                            {0x04, 4, anyone},
                                            {0x10, 4, anyone},
                                            {0x20, 4, anyone}}) {
    put(tag, 2);
    put(permissions, 2);
    put(id, 4);
  }
  return acl;
}

// A level with an ACL and a user attribute: each save copies both to the new file.
void BM_SaveLevelAcl(benchmark::State& state) {
  ScratchDirectory directory(On::Tmpfs);
  ResetLevel();
  const std::string name = directory.Path().string() + "/Level001";
  SaveLevel(name);
  const std::string file = name + ".lvl";
  const std::string acl = AclDenyingNobody();
  Check(setxattr(file.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0, "setting the ACL");
  Check(setxattr(file.c_str(), "user.author", "Ada", 3, 0) == 0, "setting a user attribute");
  for (auto _ : state) SaveLevel(name);
  Check(getxattr(file.c_str(), "system.posix_acl_access", nullptr, 0) == static_cast<ssize_t>(acl.size()), "ACL kept");
}
BENCHMARK(BM_SaveLevelAcl);

void BM_SaveLevelDisk(benchmark::State& state) { SaveLevelOn(state, On::Disk); }
BENCHMARK(BM_SaveLevelDisk)->UseRealTime();

// The floor on a tmpfs: the save's own system calls, one after the other, nothing else.
void BM_SaveFloor(benchmark::State& state) {
  ScratchDirectory directory(On::Tmpfs);
  ResetLevel();
  const LevelFileBytes bytes = EncodeLevel(Level);
  const std::string target = directory.Path().string() + "/Level001.lvl";
  SaveLevel(directory.Path().string() + "/Level001");
  for (auto _ : state) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const int dir = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, directory.Path().c_str(), &how, sizeof how));
    Check(dir >= 0, "openat2");
    const int entry = openat(dir, "Level001.lvl", O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info {};
    Check(entry >= 0 && fstat(entry, &info) == 0, "target");
    // The look at the file: opened for writing, its attributes listed, whether it
    // is a mount point and whether the directory lets it be replaced.
    const int existing = openat(dir, "Level001.lvl", O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    char names[256];
    struct statx attributes {};
    Check(existing >= 0 && flistxattr(existing, names, sizeof names) >= 0 &&
              statx(existing, "", AT_EMPTY_PATH, 0, &attributes) == 0 &&
              statx(dir, "", AT_EMPTY_PATH, 0, &attributes) == 0 && faccessat(dir, ".", W_OK | X_OK, AT_EACCESS) == 0,
          "look");
    const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    Check(fd >= 0, "O_TMPFILE");
    Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    struct stat now {};
    // No ACL to copy: any the directory's default ACL gave the new file is removed.
    Check(fremovexattr(fd, "system.posix_acl_access") == 0 || errno == ENODATA || errno == EOPNOTSUPP, "no ACL");
    Check(fstat(fd, &now) == 0 && fchmod(fd, info.st_mode & 07777) == 0, "fchmod");
    Check(fsync(fd) == 0, "fsync");
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // The writer's own unsplittable step, a vforked child that makes system calls
    // only (see filewriter/Unsplittable.cpp for why vfork).
    // NOLINTBEGIN(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
    const pid_t child = vfork();
    if (child == 0) {
      setsid();
      _exit(linkat(fd, "", dir, ".floor.tmp", AT_EMPTY_PATH) == 0 &&
                    renameat(dir, ".floor.tmp", dir, "Level001.lvl") == 0
                ? 0
                : 1);
    }
    // NOLINTEND(clang-analyzer-security.insecureAPI.vfork,clang-analyzer-unix.Vfork)
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    int status = 0;
    Check(child > 0 && waitpid(child, &status, 0) == child && status == 0, "link and rename");
    Check(close(fd) == 0 && close(entry) == 0 && close(existing) == 0, "close");
    Check(fsync(dir) == 0 && close(dir) == 0, "directory sync");
  }
}
BENCHMARK(BM_SaveFloor);

// The floor on the disk: the classic durable replace of the same bytes.
void BM_SaveFloorDisk(benchmark::State& state) {
  ScratchDirectory directory(On::Disk);
  ResetLevel();
  const LevelFileBytes bytes = EncodeLevel(Level);
  const std::string target = directory.Path().string() + "/Level001.lvl";
  const std::string temporary = directory.Path().string() + "/.floor.tmp";
  for (auto _ : state) {
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0, "open");
    Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    Check(fsync(fd) == 0, "fsync");
    Check(close(fd) == 0, "close");
    Check(rename(temporary.c_str(), target.c_str()) == 0, "rename");
    const int dir = open(directory.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    Check(dir >= 0 && fsync(dir) == 0 && close(dir) == 0, "directory sync");
  }
}
BENCHMARK(BM_SaveFloorDisk)->UseRealTime();

// For the record: one write request for each 4-byte record, in place.
void BM_SaveRecordByRecord(benchmark::State& state) {
  ScratchDirectory directory(On::Tmpfs);
  ResetLevel();
  const LevelFileBytes bytes = EncodeLevel(Level);
  const std::string target = directory.Path().string() + "/Level001.lvl";
  for (auto _ : state) {
    const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    Check(fd >= 0, "open");
    for (std::size_t offset = 0; offset < bytes.size(); offset += LevelRecordSize) {
      Check(write(fd, bytes.data() + offset, LevelRecordSize) == LevelRecordSize, "write");
    }
    Check(close(fd) == 0, "close");
  }
}
BENCHMARK(BM_SaveRecordByRecord);

}  // namespace
}  // namespace leveleditor
