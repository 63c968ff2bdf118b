#pragma once
// The level names the editor gives by itself, and the report of a file that could
// not be opened as a level.

#include <QString>
#include <string>

#include "EditorFailures.h"

namespace leveleditor {

// The first of Level001, Level002, ... whose .lvl file does not exist in the
// current directory (a dangling link counts as existing): the name a level gets
// when the file it was meant to open failed, so that no save replaces that file or
// another level.
QString FirstFreeDefaultName();

// A file that could not be opened: the error of the read, whose text is the first
// line of the report, then, where it was read and is no level, the file's name and
// what is wrong with it ("Broken.lvl: 100 Bytes; ein Level hat 10880"), else the
// file's name alone ("Datei: levels/Broken.lvl").
class EOpenFailure : public EFileFailure {
 public:
  EOpenFailure(const EInOutError& error, const std::string& file);
};

}  // namespace leveleditor
