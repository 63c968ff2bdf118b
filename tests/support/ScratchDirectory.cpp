/*
 * Gives a test its own directory tree and takes it away again. The constructor picks a base
 * directory, lets mkdtemp make a unique name there and keeps it in path_, which Write, Read,
 * Snapshot and the destructor build on. MountSmallTmpfs and WorkingDirectory stand apart from it:
 * one mounts a tiny file system, the other switches the current directory and back.
 */
#include "ScratchDirectory.h"

#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "FileContents.h"

namespace leveleditor::testsupport {

namespace fs = std::filesystem;

namespace {

std::string BaseDirectory(ScratchDirectory::On on) {
  const char* tmp = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the pattern would begin at the root directory.
  const std::string temporary = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  switch (on) {
    case ScratchDirectory::On::Tmpfs: return fs::is_directory("/dev/shm") ? "/dev/shm" : temporary;
    case ScratchDirectory::On::Disk: return fs::is_directory("/var/tmp") ? "/var/tmp" : temporary;
    case ScratchDirectory::On::Temporary: break;
  }
  return temporary;
}

}  // namespace

ScratchDirectory::ScratchDirectory(On on) {
  std::string pattern = BaseDirectory(on) + "/leveleditor-test-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
  path_ = pattern;
  // mkdtemp makes the directory with mode 0700, so the rights of other users have to be added
  // afterwards.
  fs::permissions(path_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored)) {
    // The iterator hands out a directory before it opens it, so the rights restored here let the
    // next increment descend. Links are passed over because fs::permissions would follow them and
    // change a target that may lie outside the tree.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
  }
  fs::remove_all(path_, ignored);
}

void ScratchDirectory::Write(const std::string& name, const std::string& bytes) const {
  WriteFile(path_ / name, {bytes.begin(), bytes.end()});
}

std::string ScratchDirectory::Read(const std::string& name) const {
  const std::vector<std::uint8_t> bytes = ReadFile(path_ / name);
  return {bytes.begin(), bytes.end()};
}

std::map<std::string, std::string> ScratchDirectory::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path_)) {
    const std::string name = fs::relative(entry.path(), path_).string();
    // Only regular files are read: a FIFO would block, and a link is recorded as
    // itself, so that a change through it shows at its target's own entry.
    const fs::file_status status = entry.symlink_status();
    if (fs::is_regular_file(status)) {
      files[name] = Read(name);
    } else if (fs::is_symlink(status)) {
      files[name] = "<link to " + fs::read_symlink(entry.path()).string() + ">";
    } else {
      files[name] = fs::is_directory(status) ? "<dir>" : "<special>";
    }
  }
  return files;
}

std::string MountSmallTmpfs(const fs::path& directory) {
  if (::geteuid() != 0) return "mounting a tmpfs needs root";
  fs::create_directory(directory);
  if (::mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=16k") != 0) {
    return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
  }
  return {};
}

// The old directory is saved in the initializer, before the body leaves it.
WorkingDirectory::WorkingDirectory(const fs::path& directory) : previous_(fs::current_path()) {
  fs::current_path(directory);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  fs::current_path(previous_, ignored);
}

}  // namespace leveleditor::testsupport
