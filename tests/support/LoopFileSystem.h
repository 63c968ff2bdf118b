#pragma once
// File systems made in an image file and mounted through a loop device, for the
// writer's tests on btrfs and XFS; and filling one to its last blocks.

#include <cstddef>
#include <string>
#include <vector>

namespace leveleditor::testsupport {

// Whether the running kernel knows the file system `type` (/proc/filesystems).
bool KernelHas(const std::string& type);

// A file system of `type` ("btrfs" or "xfs"), made in a sparse image file at
// `image` and mounted on the directory `mountPoint` (made where it is missing)
// while this lives.
class LoopFileSystem {
 public:
  LoopFileSystem(std::string type, std::string image, std::string mountPoint);
  ~LoopFileSystem();
  LoopFileSystem(const LoopFileSystem&) = delete;
  LoopFileSystem& operator=(const LoopFileSystem&) = delete;

  // "" where it is mounted, else why not: a reason to skip the test with (not
  // root, no such file system in this kernel, no mkfs, no loop device).
  const std::string& WhyNot() const { return whyNot_; }

 private:
  std::string mountPoint_;
  std::string whyNot_;
};

// Writes files of `size` bytes into `directory` until the file system is full;
// returns their names. The big ones are flushed one by one, as dd conv=fsync does.
std::vector<std::string> FillWith(const std::string& directory, const std::string& prefix, std::size_t size);

}  // namespace leveleditor::testsupport
