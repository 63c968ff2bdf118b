#pragma once
// The I/O error that a failed save raises: an error number in the Windows numbering
// (which the game makers' texts follow) and the German text chosen by that number.

#include <stdexcept>
#include <string>

namespace leveleditor {

inline constexpr int ErrorFileNotFound = 2;     // "Datei nicht gefunden"
inline constexpr int ErrorPathNotFound = 3;     // "Ungültiger Dateiname"
inline constexpr int ErrorAccessDenied = 5;     // "Dateizugriff verweigert"
inline constexpr int ErrorReadPastEnd = 100;    // "Versuch hinter dem Dateiende zu lesen"
inline constexpr int ErrorDiskFull = 101;       // "Zu wenig Speicherplatz", also a short write
inline constexpr int ErrorInvalidNumber = 106;  // "Ungültige numerische Eingabe"
inline constexpr int ErrorInvalidName = 123;    // characters the system forbids in a name
// For an errno without a Windows counterpart: ERROR_GEN_FAILURE, "a device attached
// to the system is not functioning", the number Windows gives a failure it cannot
// name more closely. Never one of the numbers with a text of their own.
inline constexpr int ErrorGeneralFailure = 31;

class EInOutError : public std::runtime_error {
 public:
  // `systemErrno` is the errno behind the error, 0 where there is none (a short
  // write); kept for tools that report in the system's own words.
  explicit EInOutError(int errorCode, int systemErrno = 0);
  // The error for a failed system call, numbered as Windows numbers it.
  static EInOutError FromErrno(int errnum);
  // A save refused because its name leads to something other than a regular file
  // (a FIFO, a socket, a device): 5 with EACCES, as a refused open, and marked so
  // that a tool can say what it is.
  static EInOutError NotRegularFile();

  int ErrorCode() const noexcept { return errorCode_; }
  int SystemErrno() const noexcept { return systemErrno_; }
  bool IsNotRegularFile() const noexcept { return notRegularFile_; }

 private:
  int errorCode_;
  int systemErrno_;
  bool notRegularFile_ = false;
};

// Throws the EInOutError of a failed system call's errno.
[[noreturn]] void ThrowErrno(int errnum);
// The same for an errno that may be 0, meaning success: then returns.
inline void ThrowIfFailed(int errnum) {
  if (errnum != 0) ThrowErrno(errnum);
}

// The text shown for an error number, UTF-8.
std::string IoErrorText(int errorCode);

// The Windows system error code of the same meaning as this errno; an errno that
// has none gets ErrorGeneralFailure, never its own value (which Windows would read
// as some other error).
int IoErrorFromErrno(int errnum);

}  // namespace leveleditor
