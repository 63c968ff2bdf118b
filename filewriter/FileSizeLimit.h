#pragma once
// The file-size limit (RLIMIT_FSIZE) for whatever writes a file: a write past it
// fails with EFBIG and also sends SIGXFSZ, whose default action ends the process.

#include <csignal>
#include <cstddef>

namespace leveleditor {

// Whether the file-size limit lets a file grow to `size` bytes.
bool FileSizeLimitAllows(std::size_t size);

// For its lifetime, SIGXFSZ cannot end the process: it is blocked for this
// thread, and one that a write drew is taken off again before the mask is
// restored. The write itself then fails with EFBIG and is reported.
class FileSizeSignalBlocked {
 public:
  FileSizeSignalBlocked();
  ~FileSizeSignalBlocked();
  FileSizeSignalBlocked(const FileSizeSignalBlocked&) = delete;
  FileSizeSignalBlocked& operator=(const FileSizeSignalBlocked&) = delete;

 private:
  sigset_t xfsz_;
  sigset_t previous_;
  bool alreadyPending_ = false;
};

}  // namespace leveleditor
