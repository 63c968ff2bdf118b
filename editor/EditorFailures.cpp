/*
 * Builds the report of a failed file operation once, in the constructor, so that what() can return
 * a pointer into a stored string.
 */
#include "EditorFailures.h"

#include <QFile>

#include "TApplication.h"

namespace leveleditor {

EFileFailure::EFileFailure(const EInOutError& error, const QString& secondLine)
    : EInOutError(error.ErrorCode(), error.SystemErrno()),
      report_((ErrorReportText(QString::fromUtf8(error.what())) + u'\n' + secondLine).toStdString()) {}

QString ShownFileName(const std::string& file) { return QFile::decodeName(QByteArray::fromStdString(file)); }

}  // namespace leveleditor
