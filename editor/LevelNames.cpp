#include "LevelNames.h"

#include <sys/stat.h>

#include <QFile>

#include "LevelFault.h"
#include "TApplication.h"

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

EOpenFailure::EOpenFailure(const EInOutError& error, const std::string& file)
    : EInOutError(error.ErrorCode(), error.SystemErrno()) {
  const auto* levelError = dynamic_cast<const ELevelFileError*>(&error);
  const QString name = QFile::decodeName(QByteArray::fromStdString(file));
  QString report = ErrorReportText(QString::fromUtf8(error.what())) + u'\n';
  if (levelError != nullptr) {
    report += name + QStringLiteral(": ") + QString::fromStdString(levelError->Fault());
  } else {
    report += QStringLiteral("Datei: ") + name;
  }
  report_ = report.toStdString();
}

}  // namespace leveleditor
