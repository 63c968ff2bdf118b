#pragma once
// Who may read or write a file: its owner, group, mode bits, ACL and other
// extended attributes, taken from a file so that the file replacing it carries
// them all.

#include <sys/stat.h>

#include <string>
#include <vector>

namespace leveleditor {

struct FileMetadata {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;  // the permission bits with set-user-ID, set-group-ID and sticky
  struct Attribute {
    std::string name;
    std::vector<char> value;
  };
  // Every extended attribute the saver can see, the access ACL
  // (system.posix_acl_access) among them.
  std::vector<Attribute> attributes;
};

// Reads the metadata of the open file `fd`, described by `info`. Returns 0 or the
// errno of the read that failed.
int ReadMetadata(int fd, const struct stat& info, FileMetadata& metadata);

// Whether this process can give a new file in the directory `directory` all of
// `metadata`: root can; anyone else only for a file that is theirs, of a group
// they may give it (their own or the one a set-group-ID directory hands down),
// whose attributes are user attributes and the ACL.
bool SaverCanReproduce(const FileMetadata& metadata, const struct stat& directory);

// Gives the open file `fd` exactly `metadata`: owner and group, every attribute
// (an ACL the directory's default ACL gave it is removed where the old file had
// none), then the mode, last, since changing the owner clears set-user-ID and
// set-group-ID and setting an ACL rewrites the group bits. Returns 0, the errno of
// the call that failed, or EPERM where the file still differs afterwards. Makes
// only system calls on data at hand, so it may run in an unsplittable step.
int ApplyMetadata(int fd, const FileMetadata& metadata);

}  // namespace leveleditor
