#pragma once
// Failures of the window's own commands that the error report shows, each with
// its German text.

#include <QString>
#include <stdexcept>

namespace leveleditor {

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
