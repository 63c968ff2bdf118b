#include "IoError.h"

#include <cerrno>

namespace leveleditor {

EInOutError::EInOutError(int errorCode, int systemErrno)
    : std::runtime_error(IoErrorText(errorCode)), errorCode_(errorCode), systemErrno_(systemErrno) {}

EInOutError EInOutError::FromErrno(int errnum) { return EInOutError(IoErrorFromErrno(errnum), errnum); }

std::string IoErrorText(int errorCode) {
  switch (errorCode) {
    case 2: return "Datei nicht gefunden";
    case ErrorPathNotFound: return "Ungültiger Dateiname";
    case 4: return "Zu viele geöffnete Dateien";
    case ErrorAccessDenied: return "Dateizugriff verweigert";
    case 100: return "Versuch hinter dem Dateiende zu lesen";
    case ErrorDiskFull: return "Zu wenig Speicherplatz";
    case 106: return "Ungültige numerische Eingabe";
    default: return "E/A-Fehler " + std::to_string(errorCode);
  }
}

int IoErrorFromErrno(int errnum) {
  switch (errnum) {
    case ENOENT:
    case ENOTDIR:
      return ErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
      return ErrorAccessDenied;
    case EMFILE:
    case ENFILE:
      return 4;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorDiskFull;
    case ENAMETOOLONG:
      return 206;  // the file name is too long
    case EINVAL:
    case EILSEQ:
      return 123;  // the file system refuses the name
    case EIO:
      return 29;  // a write fault of the device
    default:
      return errnum;
  }
}

}  // namespace leveleditor
