#pragma once
// A fresh directory for one test, removed with everything in it afterwards.

#include <filesystem>
#include <map>
#include <string>

namespace leveleditor::testsupport {

// Made under $TMPDIR (or /tmp), readable and searchable by every user so that a
// child running as another user can reach the files meant for it. Removed even
// where a test took away write or search rights below it. Benchmarks that write
// files, and the test that kills saves at random instants, ask for a tmpfs
// (/dev/shm), so that the disk's speed does not enter their figures, or for the
// machine's disk (/var/tmp), for what a user waits for.
class ScratchDirectory {
 public:
  enum class On { Temporary, Tmpfs, Disk };
  explicit ScratchDirectory(On on = On::Temporary);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // Every entry below the directory, by its path relative to it: a regular file
  // with its contents, a directory as "<dir>", a symbolic link as "<link to T>",
  // anything else as "<special>".
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path path_;
};

// Makes `directory` (which must not exist yet) and mounts a tmpfs of 16 KiB on it:
// four pages, a disk that is full after a few small files. Returns "" once it is
// mounted, else why not, for the test to skip with (only root may mount). The test
// unmounts it before `scratch` goes.
std::string MountSmallTmpfs(const std::filesystem::path& directory);

// Makes a directory the current one while it exists, then returns to the previous.
class WorkingDirectory {
 public:
  explicit WorkingDirectory(const std::filesystem::path& directory);
  ~WorkingDirectory();
  WorkingDirectory(const WorkingDirectory&) = delete;
  WorkingDirectory& operator=(const WorkingDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace leveleditor::testsupport
