#include "LevelNames.h"

#include <sys/stat.h>

#include <QFile>

#include "LevelFault.h"

namespace leveleditor {

QString FirstFreeDefaultName() {
  QString name;
  for (int number = 1;; ++number) {
    name = QStringLiteral("Level%1").arg(number, 3, 10, QLatin1Char('0'));
    struct stat info {};
    const QByteArray file = QFile::encodeName(name + QStringLiteral(".lvl"));
    // Where even that cannot be told (a folder that may not be searched), the name
    // is taken: a save there fails before it can replace anything.
    if (::lstat(file.constData(), &info) != 0) return name;
  }
}

namespace {

// Where the file was read and is no level, what is wrong with it; else its name.
QString OpenFailureLine(const EInOutError& error, const std::string& file) {
  const auto* levelError = dynamic_cast<const ELevelFileError*>(&error);
  if (levelError != nullptr)
    return ShownFileName(file) + QStringLiteral(": ") + QString::fromStdString(levelError->Fault());
  return QStringLiteral("Datei: ") + ShownFileName(file);
}

}  // namespace

EOpenFailure::EOpenFailure(const EInOutError& error, const std::string& file)
    : EFileFailure(error, OpenFailureLine(error, file)) {}

}  // namespace leveleditor
