// The cost of a save against the floor the system sets for the same durable
// replace: one write of the 10,880 bytes, flushed and renamed by raw system calls.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "BenchDirectory.h"
#include "LevelFileFormat.h"
#include "LevelGrid.h"
#include "SaveLevel.h"

namespace leveleditor {
namespace {

void Check(bool ok, const char* what) {
  if (!ok) {
    std::perror(what);
    std::abort();
  }
}

void BM_SaveLevel(benchmark::State& state) {
  BenchDirectory directory;
  ResetLevel();
  const std::string name = directory.Path() + "/Level001";
  for (auto _ : state) SaveLevel(name);
}
BENCHMARK(BM_SaveLevel);

// The floor: the same bytes, the same durable replace, nothing else.
void BM_SaveFloor(benchmark::State& state) {
  BenchDirectory directory;
  ResetLevel();
  const LevelFileBytes bytes = EncodeLevel(Level);
  const std::string target = directory.Path() + "/Level001.lvl";
  const std::string temporary = directory.Path() + "/.floor.tmp";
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
BENCHMARK(BM_SaveFloor);

// For the record: one write request for each 4-byte record, in place.
void BM_SaveRecordByRecord(benchmark::State& state) {
  BenchDirectory directory;
  ResetLevel();
  const LevelFileBytes bytes = EncodeLevel(Level);
  const std::string target = directory.Path() + "/Level001.lvl";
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
