/*
 * Sets up a real file system for a test and can fill it up. The LoopFileSystem constructor runs a
 * chain of checks and stops at the first that fails, leaving the reason in whyNot_. An empty
 * whyNot_ therefore means mounted, and the destructor goes by it to decide whether to unmount.
 * FillToLastBlocks calls FillWith twice, with big files and then small ones.
 */
#include "LoopFileSystem.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <fstream>
#include <utility>
#include <vector>

#include "ShellCommand.h"

namespace leveleditor::testsupport {
namespace {

// The smallest image each file system accepts, rounded up; the image is sparse.
std::string ImageSize(const std::string& type) { return type == "xfs" ? "320M" : "128M"; }

// Writes files of `size` bytes into `directory` until the file system is full;
// returns their names. The big ones are flushed one by one, as dd conv=fsync does.
std::vector<std::string> FillWith(const std::string& directory, const std::string& prefix, std::size_t size) {
  std::vector<std::string> names;
  const std::vector<char> block(size, 'x');
  for (int n = 0;; ++n) {
    const std::string name = directory + "/" + prefix + std::to_string(n);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) break;
    names.push_back(name);
    // A write may succeed into the page cache and the lack of space show only at the flush, hence
    // the fsync of the big files. A file cut short is already in `names` and stays on disk.
    const bool full =
        write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size()) || (size > 4096 && fsync(fd) != 0);
    close(fd);
    if (full) break;
  }
  return names;
}

}  // namespace

bool KernelHas(const std::string& type) {
  std::ifstream list("/proc/filesystems");
  for (std::string line; std::getline(list, line);) {
    // The leading tab makes the whole name match: "nodev\ttmpfs" ends with "\ttmpfs", but not with
    // "\tfs".
    if (line.ends_with("\t" + type)) return true;
  }
  return false;
}

LoopFileSystem::LoopFileSystem(std::string type, std::string image, std::string mountPoint)
    : mountPoint_(std::move(mountPoint)) {
  if (mkdir(mountPoint_.c_str(), 0755) != 0 && errno != EEXIST) {
    whyNot_ = "cannot make the mount point " + mountPoint_;
  } else if (geteuid() != 0) {
    whyNot_ = "loop devices and mounts need root";
  } else if (!KernelHas(type)) {
    whyNot_ = "this kernel has no " + type;
  } else if (!RunsQuietly("command -v mkfs." + type)) {
    whyNot_ = "mkfs." + type + " is not installed";
  } else if (!RunsQuietly("truncate -s " + ImageSize(type) + " " + image + " && mkfs." + type + " -q -f " + image +
                          " && mount -o loop " + image + " " + mountPoint_)) {
    whyNot_ = "cannot make and mount a " + type + " on a loop device here";
  }
}

LoopFileSystem::~LoopFileSystem() {
  if (whyNot_.empty()) RunsQuietly("umount " + mountPoint_);
}

bool FillToLastBlocks(const std::string& directory) {
  for (const auto& [prefix, size] : {std::pair{"big", std::size_t{16} << 20}, std::pair{"small", std::size_t{4096}}}) {
    const std::vector<std::string> names = FillWith(directory, prefix, size);
    // Removing the first big file leaves a gap of up to 16 MiB, which the second round fills with
    // 4 KiB files.
    if (names.empty() || unlink(names.front().c_str()) != 0) return false;
    sync();
  }
  return true;
}

}  // namespace leveleditor::testsupport
