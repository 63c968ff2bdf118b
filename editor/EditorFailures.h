#pragma once
// Failures of the window's own commands that the error report shows, each with
// its German text.

#include <QString>
#include <stdexcept>
#include <string>

#include "IoError.h"

namespace leveleditor {

// A file that could not be read or written: the I/O error, whose text (with the
// report's full stop) is the first line, and a second line about the file.
class EFileFailure : public EInOutError {
 public:
  EFileFailure(const EInOutError& error, const QString& secondLine);
  const char* what() const noexcept override { return report_.c_str(); }

 private:
  std::string report_;
};

// A file's name as the user's system spells it, for a report.
QString ShownFileName(const std::string& file);

// "Ende" or closing the window where an unsaved level could not be kept.
class EKeepFailure : public std::runtime_error {
 public:
  explicit EKeepFailure(const QString& report) : std::runtime_error(report.toStdString()) {}
};

// A save that would replace a file another program made or changed meanwhile.
class ESaveSurprise : public std::runtime_error {
 public:
  explicit ESaveSurprise(const QString& report) : std::runtime_error(report.toStdString()) {}
};

}  // namespace leveleditor
