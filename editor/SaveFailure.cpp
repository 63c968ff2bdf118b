#include "SaveFailure.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

namespace leveleditor {
namespace {

// The first folder on the way to `file` that does not exist or is no folder, with
// the reason, or empty where every folder on the way is there (the file's own
// name is then what failed, a link leading nowhere for instance).
QString MissingFolder(const std::string& file) {
  const std::filesystem::path folder = std::filesystem::path(file).parent_path();
  std::filesystem::path way;
  for (const std::filesystem::path& part : folder) {
    way /= part;
    struct stat info {};
    if (::stat(way.c_str(), &info) != 0) {
      if (errno == ENOENT) return QStringLiteral("der Ordner „%1“ existiert nicht").arg(ShownFileName(way.string()));
      return {};
    }
    if (!S_ISDIR(info.st_mode)) return QStringLiteral("„%1“ ist kein Ordner").arg(ShownFileName(way.string()));
  }
  return {};
}

}  // namespace

QString WriteFailureReason(const EInOutError& error, const std::string& file) {
  if (error.IsNotRegularFile())
    return QStringLiteral("keine gewöhnliche Datei, sondern ein FIFO, ein Socket oder ein Gerät");
  switch (error.SystemErrno()) {
    case ENOENT:
    case ENOTDIR: return MissingFolder(file);
    case EACCES:
    case EPERM: return QStringLiteral("keine Berechtigung, sie zu schreiben");
    case EISDIR: return QStringLiteral("das ist ein Ordner");
    case EROFS: return QStringLiteral("das Dateisystem ist schreibgeschützt");
    case ENOSPC: return QStringLiteral("der Datenträger ist voll");
    case EDQUOT: return QStringLiteral("das Speicherkontingent ist erschöpft");
    case EFBIG: return QStringLiteral("größer als die mit ulimit -f erlaubte Dateigröße");
    case ELOOP: return QStringLiteral("zu viele symbolische Verknüpfungen hintereinander");
    case ENAMETOOLONG: return QStringLiteral("der Name ist zu lang");
    case EIO: return QStringLiteral("ein Ein-/Ausgabefehler des Datenträgers");
    case EMFILE:
    case ENFILE: return QStringLiteral("zu viele offene Dateien");
    default: return {};
  }
}

namespace {

QString SaveFailureLine(const EInOutError& error, const std::string& file) {
  const QString reason = WriteFailureReason(error, file);
  return QStringLiteral("Datei: ") + ShownFileName(file) +
         (reason.isEmpty() ? QString() : QStringLiteral(" – ") + reason);
}

}  // namespace

ESaveFailure::ESaveFailure(const EInOutError& error, const std::string& file)
    : EFileFailure(error, SaveFailureLine(error, file)) {}

}  // namespace leveleditor
