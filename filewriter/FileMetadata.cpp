#include "FileMetadata.h"

#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace leveleditor {
namespace {

// The extended attributes are copied with the *xattr calls themselves, not with
// libattr's attr_copy_fd and libacl's perm_copy_fd: the copy must be decided on
// before any new file exists (those libraries skip what they cannot or will not
// copy, by the rules of /etc/xattr.conf, and the save would then have changed who
// may read the file), and it must be able to run in the unsplittable step, where
// only system calls on data at hand are allowed and those libraries allocate. The
// ACL is an extended attribute like the others; its value is copied as the kernel
// gave it, between files of one file system.
constexpr const char* AccessAcl = "system.posix_acl_access";

// Reads a value of unknown length: `get(nullptr, 0)` tells the length, then
// `get(buffer, length)` fills it, again while the value grows in between (ERANGE).
// Returns 0 or the errno of the call that failed.
template <typename Get>
int ReadSized(std::vector<char>& value, Get get) {
  for (;;) {
    const ssize_t size = get(nullptr, 0);
    if (size < 0) return errno;
    value.resize(static_cast<std::size_t>(size));
    if (size == 0) return 0;  // the usual case for the list: no attributes
    const ssize_t got = get(value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
}

// The names of the file's extended attributes, each ending in a NUL.
int ListAttributes(int fd, std::vector<char>& names) {
  const int errnum = ReadSized(names, [fd](char* list, std::size_t size) { return flistxattr(fd, list, size); });
  if (errnum == ENOTSUP) names.clear();
  return errnum == ENOTSUP ? 0 : errnum;
}

int ReadAttribute(int fd, const char* name, std::vector<char>& value) {
  return ReadSized(value, [fd, name](char* buffer, std::size_t size) { return fgetxattr(fd, name, buffer, size); });
}

bool MayGiveGroup(gid_t group, const struct stat& directory) {
  if (group == getegid()) return true;
  if ((directory.st_mode & S_ISGID) != 0 && directory.st_gid == group) return true;
  const int count = getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(count, 0)));
  const int got = getgroups(static_cast<int>(groups.size()), groups.data());
  return got >= 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

}  // namespace

int ReadMetadata(int fd, const struct stat& info, FileMetadata& metadata) {
  metadata.owner = info.st_uid;
  metadata.group = info.st_gid;
  metadata.mode = info.st_mode & 07777;
  metadata.attributes.clear();
  std::vector<char> names;
  if (const int errnum = ListAttributes(fd, names)) return errnum;
  for (const char* name = names.data(); name < names.data() + names.size(); name += std::strlen(name) + 1) {
    FileMetadata::Attribute attribute{name, {}};
    const int errnum = ReadAttribute(fd, name, attribute.value);
    if (errnum == ENODATA) continue;  // removed meanwhile
    if (errnum != 0) return errnum;
    metadata.attributes.push_back(std::move(attribute));
  }
  return 0;
}

bool SaverCanReproduce(const FileMetadata& metadata, const struct stat& directory) {
  if (geteuid() == 0) return true;
  if (metadata.owner != geteuid() || !MayGiveGroup(metadata.group, directory)) return false;
  return std::all_of(metadata.attributes.begin(), metadata.attributes.end(), [](const auto& attribute) {
    return attribute.name.starts_with("user.") || attribute.name == AccessAcl;
  });
}

int ApplyMetadata(int fd, const FileMetadata& metadata) {
  struct stat now {};
  if (fstat(fd, &now) != 0) return errno;
  if (now.st_uid != metadata.owner || now.st_gid != metadata.group) {
    const uid_t owner = now.st_uid == metadata.owner ? static_cast<uid_t>(-1) : metadata.owner;
    const gid_t group = now.st_gid == metadata.group ? static_cast<gid_t>(-1) : metadata.group;
    if (fchown(fd, owner, group) != 0) return errno;
  }
  bool hasAcl = false;
  for (const FileMetadata::Attribute& attribute : metadata.attributes) {
    hasAcl = hasAcl || attribute.name == AccessAcl;
    if (fsetxattr(fd, attribute.name.c_str(), attribute.value.data(), attribute.value.size(), 0) != 0) return errno;
  }
  if (!hasAcl && fremovexattr(fd, AccessAcl) != 0 && errno != ENODATA && errno != ENOTSUP) return errno;
  if (fchmod(fd, metadata.mode) != 0) return errno;
  if (fstat(fd, &now) != 0) return errno;
  const bool same =
      now.st_uid == metadata.owner && now.st_gid == metadata.group && (now.st_mode & 07777) == metadata.mode;
  return same ? 0 : EPERM;
}

}  // namespace leveleditor
