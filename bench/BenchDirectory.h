#pragma once
// A scratch directory for benchmarks that write files: on a tmpfs where there is
// one (/dev/shm), so that the disk's speed does not enter the figures, or on the
// machine's disk (/var/tmp) for what a user feels.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace leveleditor {

class BenchDirectory {
 public:
  enum class On { Tmpfs, Disk };
  explicit BenchDirectory(On on = On::Tmpfs) {
    const char* base = on == On::Disk ? (std::filesystem::is_directory("/var/tmp") ? "/var/tmp" : "/tmp")
                                      : (std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp");
    std::string pattern = std::string(base) + "/leveleditor-bench-XXXXXX";
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
  }
  ~BenchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchDirectory(const BenchDirectory&) = delete;
  BenchDirectory& operator=(const BenchDirectory&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace leveleditor
