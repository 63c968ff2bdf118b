#pragma once
// The I/O error that a failed save raises: an error number in the Windows numbering
// (which the game makers' texts follow) and the German text chosen by that number.

#include <stdexcept>
#include <string>

namespace leveleditor {

inline constexpr int ErrorPathNotFound = 3;   // "Ungültiger Dateiname"
inline constexpr int ErrorAccessDenied = 5;   // "Dateizugriff verweigert"
inline constexpr int ErrorDiskFull = 101;     // "Zu wenig Speicherplatz", also a short write

class EInOutError : public std::runtime_error {
 public:
  explicit EInOutError(int errorCode);
  int ErrorCode() const noexcept { return errorCode_; }

 private:
  int errorCode_;
};

// The text shown for an error number, UTF-8.
std::string IoErrorText(int errorCode);

// The number Windows reports in the situation that Linux reports with this errno.
int IoErrorFromErrno(int errnum);

}  // namespace leveleditor
