#pragma once
// A scratch directory for benchmarks that write files, on a tmpfs where there is
// one (/dev/shm), so that the disk's speed does not enter the figures.

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace leveleditor {

class BenchDirectory {
 public:
  BenchDirectory() {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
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
