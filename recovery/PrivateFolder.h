#pragma once
// A folder that only its owner, the user running the editor, may write, and the
// files in it: the kept levels live in such a folder, so that no other user reads
// them or plants one whose name leads a save elsewhere.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FileDescriptor.h"

namespace leveleditor {

// Why a folder or a file in it cannot be used: a system error, or a check of who
// owns it. Empty (Ok) where it can.
struct FolderFault {
  enum class Kind { None, System, NotOwned, OthersMayWrite };
  Kind kind = Kind::None;
  int errnum = 0;  // for System

  bool Ok() const { return kind == Kind::None; }
  // In English for standard error ("No space left on device", "owned by another user").
  std::string English() const;
  // In German for the error box ("Zu wenig Speicherplatz", "gehört einem anderen Benutzer").
  std::string German() const;

  static FolderFault FromErrno(int errnum) { return {Kind::System, errnum}; }
};

// Opens the folder at `path` for use through its descriptor: a directory owned by
// this process's user that neither its group nor others may write. Where it is
// missing and `create` is set, it is made with mode 0700, and so are the folders
// above it that are missing.
FolderFault OpenPrivateFolder(const std::string& path, bool create, FileDescriptor& folder);

// Makes `name` in `folder` hold exactly `bytes`: written to a new file of mode
// 0600 under a temporary name, flushed, renamed over `name`, the folder flushed;
// a failure removes the temporary file and leaves `name` as it was.
FolderFault WritePrivateFile(int folder, const std::string& name, std::span<const std::uint8_t> bytes);

// The bytes of the regular file `name` in `folder`, at most `limit` of them, where
// it belongs to this process's user and is not a link; nothing otherwise.
std::optional<std::vector<std::uint8_t>> ReadOwnFile(int folder, const std::string& name, std::size_t limit);

// Opens (making it with mode 0600 where it is missing) the regular file `name` in
// `folder` for locking, where it belongs to this process's user and is not a link.
FileDescriptor OpenOwnLockFile(int folder, const std::string& name);

}  // namespace leveleditor
