#include "IoError.h"

#include <cerrno>

namespace leveleditor {

EInOutError::EInOutError(int errorCode, int systemErrno)
    : std::runtime_error(IoErrorText(errorCode)), errorCode_(errorCode), systemErrno_(systemErrno) {}

EInOutError EInOutError::FromErrno(int errnum) { return EInOutError(IoErrorFromErrno(errnum), errnum); }

EInOutError EInOutError::NotRegularFile() {
  EInOutError error(ErrorAccessDenied, EACCES);
  error.notRegularFile_ = true;
  return error;
}

void ThrowErrno(int errnum) { throw EInOutError::FromErrno(errnum); }

std::string IoErrorText(int errorCode) {
  switch (errorCode) {
    case ErrorFileNotFound: return "Datei nicht gefunden";
    case ErrorPathNotFound: return "Ungültiger Dateiname";
    case 4: return "Zu viele geöffnete Dateien";
    case ErrorAccessDenied: return "Dateizugriff verweigert";
    case ErrorReadPastEnd: return "Versuch hinter dem Dateiende zu lesen";
    case ErrorDiskFull: return "Zu wenig Speicherplatz";
    case ErrorInvalidNumber: return "Ungültige numerische Eingabe";
    default: return "E/A-Fehler " + std::to_string(errorCode);
  }
}

int IoErrorFromErrno(int errnum) {
  switch (errnum) {
    // The texts of their own.
    case ENOENT:
    case ENOTDIR: return ErrorPathNotFound;  // a directory on the way is missing or is a file
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return ErrorAccessDenied;
    case EMFILE:
    case ENFILE: return 4;  // ERROR_TOO_MANY_OPEN_FILES
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorDiskFull;  // the bytes do not fit: what a short write reports
    // Windows system error codes of the same meaning, shown by number.
    case ENOSYS:
    case ENOTTY: return 1;  // ERROR_INVALID_FUNCTION
    case EBADF:
    case EBADFD: return 6;  // ERROR_INVALID_HANDLE
    case ENOMEM:
    case ENOBUFS: return 8;      // ERROR_NOT_ENOUGH_MEMORY
    case EXDEV: return 17;       // ERROR_NOT_SAME_DEVICE
    case ENODEV: return 20;      // ERROR_BAD_UNIT
    case ENOMEDIUM: return 21;   // ERROR_NOT_READY
    case EIO: return 29;         // ERROR_WRITE_FAULT
    case EBUSY: return 32;       // ERROR_SHARING_VIOLATION
    case EAGAIN: return 33;      // ERROR_LOCK_VIOLATION
    case ENOLCK: return 36;      // ERROR_SHARING_BUFFER_EXCEEDED
    case EOPNOTSUPP: return 50;  // ERROR_NOT_SUPPORTED
    case EREMOTE: return 53;     // ERROR_BAD_NETPATH
    case ENXIO: return 55;       // ERROR_DEV_NOT_EXIST
    case ENETDOWN:
    case ENETUNREACH:
    case ENETRESET:
    case ECONNABORTED:
    case ECONNRESET:
    case ECONNREFUSED:
    case ENOTCONN:
    case ESHUTDOWN:
    case ETIMEDOUT:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ECOMM:
    case EPROTO:
    case EREMOTEIO:
    case EREMCHG: return 59;  // ERROR_UNEXP_NET_ERR
    case ESTALE:
    case ENOLINK: return 64;  // ERROR_NETNAME_DELETED
    case EEXIST: return 80;   // ERROR_FILE_EXISTS
    case EINVAL:
    case EILSEQ: return ErrorInvalidName;  // the file system refuses the name
    case ECHILD: return 128;               // ERROR_WAIT_NO_CHILDREN
    case ESPIPE: return 132;               // ERROR_SEEK_ON_DEVICE
    case ENOTEMPTY: return 145;            // ERROR_DIR_NOT_EMPTY
    case ENOEXEC: return 193;              // ERROR_BAD_EXE_FORMAT
    case ENAMETOOLONG: return 206;         // ERROR_FILENAME_EXCED_RANGE
    case EFAULT: return 487;               // ERROR_INVALID_ADDRESS
    case EOVERFLOW:
    case ERANGE: return 534;  // ERROR_ARITHMETIC_OVERFLOW
    case EINTR:
    case ECANCELED: return 995;  // ERROR_OPERATION_ABORTED
    case EDEADLK: return 1131;   // ERROR_POSSIBLE_DEADLOCK
    case EMLINK: return 1142;    // ERROR_TOO_MANY_LINKS
    case EUCLEAN: return 1392;   // ERROR_FILE_CORRUPT
    case ELOOP: return 1921;     // ERROR_CANT_RESOLVE_FILENAME
    default: return ErrorGeneralFailure;
  }
}

}  // namespace leveleditor
