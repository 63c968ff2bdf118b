#include "TApplication.h"

#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>

namespace leveleditor {

QString ApplicationTitle(const QString& executablePath) {
  QString title = QFileInfo(executablePath).fileName();
  const qsizetype dot = title.indexOf(u'.');
  if (dot >= 0) title.truncate(dot);
  if (title.size() > 1) title = title.left(1) + title.mid(1).toLower();
  return title;
}

QString ErrorReportText(const QString& errorText) {
  if (!errorText.isEmpty() && errorText.back().unicode() > u'.') return errorText + u'.';
  return errorText;
}

QString ExceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("Unbekannter Fehler");
  }
}

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {
  if (qtTexts_.load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    installTranslator(&qtTexts_);
  }
}

QString TApplication::Title() { return ApplicationTitle(QCoreApplication::applicationFilePath()); }

void TApplication::ShowException(const std::exception_ptr& error) {
  QMessageBox box(QMessageBox::Critical, Title(), ErrorReportText(ExceptionText(error)), QMessageBox::Ok,
                  QApplication::activeWindow());
  // The text comes from outside the program's own code: never read it as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  std::exception_ptr error;
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    error = std::current_exception();
  }
  ShowException(error);
  return false;
}

}  // namespace leveleditor
