// The built leveleditor run as a separate process with a chosen environment: what
// it prints and its exit status for --help and --version (which need no display)
// and when no display can be opened.

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Program = QStringLiteral(LEVELEDITOR_BINARY);
const QString NoDisplayLine =
    QStringLiteral("leveleditor: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n");

struct Run {
  int status = -1;
  QString out, err;
};

// The environment of the test without anything that chooses a display or a Qt
// platform, plus `settings` ("NAME=value" each).
QProcessEnvironment Environment(const QStringList& settings) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_SOCKET"}) {
    environment.remove(QString::fromLatin1(name));
  }
  for (const QString& setting : settings) {
    const qsizetype equals = setting.indexOf(u'=');
    environment.insert(setting.left(equals), setting.mid(equals + 1));
  }
  return environment;
}

Run Start(const QStringList& arguments, const QStringList& settings, const QString& outputFile = {}) {
  QTemporaryDir runtime;  // a private XDG_RUNTIME_DIR, as a login session has
  QProcessEnvironment environment = Environment(settings);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
  process.start(Program, arguments);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 128 + process.exitCode();
  return {status, QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
}

}  // namespace

class LeveleditorStartTest : public QObject {
  Q_OBJECT

 private slots:
  void answersWithoutWindow_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("outStart");
    QTest::addColumn<QString>("err");

    const QString usage = QStringLiteral("Usage: leveleditor [--help | --version] [[--] FILE]\n");
    const QString tryHelp = QStringLiteral("Usage: leveleditor [--help | --version] [[--] FILE]\n"
                                           "Try 'leveleditor --help' for more information.\n");
    const QStringList offscreen{QStringLiteral("-platform"), QStringLiteral("offscreen")};
    const QString version = QStringLiteral("leveleditor " LEVELEDITOR_VERSION "\n");
    const QStringList none;
    const QStringList bogusDisplay{QStringLiteral("DISPLAY=:999")};

    QTest::newRow("--help, no display") << QStringList{"--help"} << none << 0 << usage << QString();
    QTest::newRow("--version, no display") << QStringList{"--version"} << none << 0 << version << QString();
    QTest::newRow("--help, unreachable display") << QStringList{"--help"} << bogusDisplay << 0 << usage << QString();
    QTest::newRow("first of the two counts")
        << QStringList{"--version", "--help"} << none << 0 << version << QString();
    QTest::newRow("after Qt's own option") << QStringList{"-platform", "xcb", "--help"} << none << 0 << usage
                                           << QString();
    QTest::newRow("no display at all") << QStringList() << none << 1 << QString() << NoDisplayLine;
    QTest::newRow("a level to open, no display") << QStringList{"Level002.lvl"} << none << 1 << QString()
                                                 << NoDisplayLine;
    // Wrong arguments end the program with status 2 before any window, once Qt has
    // taken its own options out.
    QTest::newRow("two files") << offscreen + QStringList{"a.lvl", "b.lvl"} << none << 2 << QString()
                               << "leveleditor: extra operand 'b.lvl'\n" + tryHelp;
    QTest::newRow("unknown option") << offscreen + QStringList{"--bogus"} << none << 2 << QString()
                                    << "leveleditor: unrecognized option '--bogus'\n" + tryHelp;
    QTest::newRow("unknown short option") << QStringList{"-x", "-platform", "offscreen"} << none << 2 << QString()
                                          << "leveleditor: unrecognized option '-x'\n" + tryHelp;
    QTest::newRow("-- ends the options") << offscreen + QStringList{"--", "--bogus", "b.lvl"} << none << 2
                                         << QString() << "leveleditor: extra operand 'b.lvl'\n" + tryHelp;
    QTest::newRow("unreachable X display")
        << QStringList() << bogusDisplay << 1 << QString()
        << QStringLiteral("leveleditor: cannot open a display (DISPLAY=:999)\n");
    QTest::newRow("unreachable Wayland display only")
        << QStringList() << QStringList{"WAYLAND_DISPLAY=wayland-issue10-none"} << 1 << QString()
        << QStringLiteral("leveleditor: cannot open a display (WAYLAND_DISPLAY=wayland-issue10-none)\n");
    QTest::newRow("Wayland platform asked for, none there")
        << QStringList() << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-issue10-none"} << 1
        << QString()
        << QStringLiteral(
               "leveleditor: cannot open a display (WAYLAND_DISPLAY=wayland-issue10-none, QT_QPA_PLATFORM=wayland)\n");
    QTest::newRow("control characters escaped")
        << QStringList() << QStringList{QStringLiteral("DISPLAY=:9\nleveleditor: forged\x1b[0m")} << 1 << QString()
        << QStringLiteral("leveleditor: cannot open a display (DISPLAY=:9\\x0aleveleditor: forged\\x1b[0m)\n");
  }

  void answersWithoutWindow() {
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, environment);
    QFETCH(int, status);
    QFETCH(QString, outStart);
    QFETCH(QString, err);

    const Run run = Start(arguments, environment);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, status);
    if (outStart.isEmpty()) {
      QCOMPARE(run.out, QString());
    } else {
      QVERIFY2(run.out.startsWith(outStart), qPrintable(run.out));
    }
  }

  // The help names both options and the manual page, in lines that fit a terminal.
  void helpIsShortAndComplete() {
    const Run run = Start({QStringLiteral("--help")}, {});
    QCOMPARE(run.status, 0);
    for (const char* part : {"--help", "--version", "leveleditor(1)", ".lvl"}) {
      QVERIFY2(run.out.contains(QLatin1String(part)), part);
    }
    const QStringList lines = run.out.split(u'\n');
    QVERIFY(lines.size() <= 24);
    for (const QString& line : lines) QVERIFY2(line.size() <= 80, qPrintable(line));
  }

  // As coreutils do: output that cannot be written is an error, not a silent 0.
  void fullDiskIsAnError() {
    if (!QFile::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
    const Run run = Start({QStringLiteral("--version")}, {}, QStringLiteral("/dev/full"));
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, QStringLiteral("leveleditor: write error: No space left on device\n"));
  }
};

QTEST_GUILESS_MAIN(LeveleditorStartTest)
#include "LeveleditorStartTest.moc"
