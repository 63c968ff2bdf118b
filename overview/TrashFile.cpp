#include "TrashFile.h"

#include <QFile>
#include <cerrno>

#include "IoError.h"

namespace leveleditor {

void MoveToTrash(const std::string& path) {
  errno = 0;
  if (QFile::moveToTrash(QFile::decodeName(QByteArray::fromStdString(path)))) return;
  // Qt says only that it failed; the errno of the step that failed, where one is left.
  ThrowErrno(errno != 0 ? errno : EIO);
}

}  // namespace leveleditor
