#pragma once
// The report of a save that failed: the error's German text as its first line,
// then the file and, where the system said why, the reason in plain German.

#include <QString>
#include <string>

#include "EditorFailures.h"

namespace leveleditor {

// Why writing `file` failed with `error`, in plain German, or empty where the
// error says nothing more than its own text. A missing folder is named: the first
// folder on the file's way that does not exist, or that is no folder.
QString WriteFailureReason(const EInOutError& error, const std::string& file);

// A save that failed: the write's EInOutError, whose text stays the first line,
// and as the second line "Datei: levels/a.lvl", followed by the reason where
// there is one ("Datei: fehlt/a.lvl – der Ordner „fehlt“ existiert nicht").
class ESaveFailure : public EFileFailure {
 public:
  ESaveFailure(const EInOutError& error, const std::string& file);
};

}  // namespace leveleditor
