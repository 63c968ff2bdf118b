#pragma once
// What the tests of kept levels share: a session of their own (folders of kept
// levels, a temporary folder and a current folder), the kept files, Ctrl+Shift+T
// waited for, and painting one cell.

#include <unistd.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <chrono>
#include <optional>
#include <span>

#include "EditorFixtures.h"
#include "KeptLevel.h"
#include "LevelKeeper.h"
#include "ScratchDirectory.h"

namespace editortest {

// The kept files of a folder of kept levels.
inline QStringList KeptFiles(const QString& stateHome) {
  return QDir(stateHome + QStringLiteral("/leveleditor")).entryList({QStringLiteral("*.kept")}, QDir::Files);
}

inline std::optional<KeptLevel> KeptIn(const QString& stateHome, const QString& file) {
  const QByteArray bytes = ReadAll(stateHome + QStringLiteral("/leveleditor/") + file);
  return DecodeKeptLevel(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),  // NOLINT: bytes as bytes
                                   static_cast<std::size_t>(bytes.size())));
}

// A folder of kept levels of its own, a temporary folder of its own for the
// fallback, and a scratch folder as the current one. Keeps come 20 ms apart
// instead of a second, so that the tests of keeping wait no real seconds.
struct Session {
  QTemporaryDir state;
  QTemporaryDir temporary;
  QTemporaryDir work;
  testsupport::WorkingDirectory inWork{work.path().toStdString()};
  QByteArray previousTemporary = qgetenv("TMPDIR");
  Session() {
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    qputenv("TMPDIR", QFile::encodeName(temporary.path()));
    LevelKeeper::SetKeepInterval(std::chrono::milliseconds(20));
  }
  ~Session() {
    qputenv("TMPDIR", previousTemporary);
    LevelKeeper::SetKeepInterval(LevelKeeper::DefaultKeepInterval);
  }
  // The fallback folder of kept levels.
  QString Fallback() const { return temporary.path() + QStringLiteral("/leveleditor-%1").arg(::geteuid()); }
};

// Presses Ctrl+Shift+T and waits for its answer; true where a kept level shows.
inline bool ReopenKept(Window& w) {
  QSignalSpy answered(&w.form, &TForm1::ReopenAnswered);
  w.form.ReopenKept();
  if (!answered.wait(5000)) return false;
  return answered.front().front().toBool();
}

// Paints gold into cell (c, r) with a left click.
inline void PaintGold(Window& w, int c, int r) {
  w.Choose("RBGold");
  w.Press(Qt::LeftButton, {c * 10 + 5, r * 10 + 5});
  w.Release(Qt::LeftButton, {c * 10 + 5, r * 10 + 5});
}

}  // namespace editortest
