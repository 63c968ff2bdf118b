// The cost of a save against floors the system sets for the same work:
// - on a tmpfs, against the bare system calls of the same safe protocol (find the
//   target without following planted links, an unnamed file written, given its
//   mode and flushed, linked and renamed in an unsplittable child, the directory
//   flushed): the figure is our code's overhead;
// - on the machine's disk, against the classic durable replace (write a temporary
//   file, fsync, rename, fsync the directory): what a user feels.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "LevelFileFormat.h"
#include "LevelGrid.h"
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
    Check(faccessat(dir, "Level001.lvl", W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) == 0, "faccessat");
    const int fd = openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    Check(fd >= 0, "O_TMPFILE");
    Check(write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()), "write");
    struct stat now {};
    Check(fstat(fd, &now) == 0 && fchmod(fd, info.st_mode & 07777) == 0, "fchmod");
    Check(fsync(fd) == 0, "fsync");
    sigset_t all, previous;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &previous);
    const pid_t child = vfork();
    if (child == 0) {
      _exit(linkat(fd, "", dir, ".floor.tmp", AT_EMPTY_PATH) == 0 &&
                    renameat(dir, ".floor.tmp", dir, "Level001.lvl") == 0
                ? 0
                : 1);
    }
    sigprocmask(SIG_SETMASK, &previous, nullptr);
    int status = 0;
    Check(child > 0 && waitpid(child, &status, 0) == child && status == 0, "link and rename");
    Check(close(fd) == 0 && close(entry) == 0, "close");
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
