#include "TrashFile.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>

#include "IoError.h"

namespace leveleditor {
namespace {

// The errno that stands for a GIO error, for the error report's words.
int ErrnoOf(const GError* error) {
  if (error == nullptr || error->domain != G_IO_ERROR) return EIO;
  switch (error->code) {
    case G_IO_ERROR_NOT_FOUND: return ENOENT;
    case G_IO_ERROR_PERMISSION_DENIED: return EACCES;
    case G_IO_ERROR_READ_ONLY: return EROFS;
    case G_IO_ERROR_NO_SPACE: return ENOSPC;
    case G_IO_ERROR_IS_DIRECTORY: return EISDIR;
    case G_IO_ERROR_FILENAME_TOO_LONG: return ENAMETOOLONG;
    case G_IO_ERROR_TOO_MANY_LINKS: return ELOOP;
    // No trash can be had on the file's volume.
    case G_IO_ERROR_NOT_SUPPORTED: return ENOTSUP;
    default: return EIO;
  }
}

}  // namespace

void MoveToTrash(const std::string& path) {
  const std::unique_ptr<GFile, decltype(&g_object_unref)> file(g_file_new_for_path(path.c_str()), g_object_unref);
  GError* error = nullptr;
  if (g_file_trash(file.get(), nullptr, &error) != FALSE) return;
  const int errnum = ErrnoOf(error);
  g_error_free(error);
  ThrowErrno(errnum);
}

}  // namespace leveleditor
