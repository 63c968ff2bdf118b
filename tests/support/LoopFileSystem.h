#pragma once
// File systems made in an image file and mounted through a loop device, for the
// writer's tests on btrfs and XFS; and filling one to its last blocks.

#include <string>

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

// Fills the file system that holds `directory` to its last blocks: 16 MiB files
// until it is full, one removed, then 4 KiB files until it is full again, one
// removed, each step flushed. Returns whether both fills wrote a file and both
// removals succeeded.
bool FillToLastBlocks(const std::string& directory);

}  // namespace leveleditor::testsupport
