// The built leveleditor run as a separate process with a chosen environment: what
// it prints and its exit status for --help and --version (which need no display),
// when no display can be opened, and when Qt's platform plugin is missing or broken.

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Program = QStringLiteral(LEVELEDITOR_BINARY);
const QString NoDisplayLine =
    QStringLiteral("leveleditor: cannot open a display (is DISPLAY or WAYLAND_DISPLAY set?)\n");

// The status of a run that did not end with exit(): it crashed, or it was killed
// after running too long. Neither is a status the program ever exits with.
constexpr int NoExitStatus = -1;

struct Run {
  int status = NoExitStatus;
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

Run Start(const QStringList& arguments, const QStringList& settings, const QString& outputFile = {},
          const QString& program = Program) {
  QTemporaryDir runtime;  // a private XDG_RUNTIME_DIR, as a login session has
  QProcessEnvironment environment = Environment(settings);
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
  QProcess process;
  process.setProcessEnvironment(environment);
  if (!outputFile.isEmpty()) process.setStandardOutputFile(outputFile);
  process.start(program, arguments);
  if (!process.waitForFinished(60000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  // The exit code means something only after a normal exit.
  const int status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : NoExitStatus;
  return {status, QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

// The plugins a copy of the program finds: Qt reads qt.conf beside the executable,
// whose Plugins path replaces the system's. `platforms` holds the files of
// <plugins>/platforms, by name.
QString ProgramWithPlugins(const QTemporaryDir& directory, const QMap<QString, QByteArray>& platforms) {
  const QString plugins = directory.filePath(QStringLiteral("plugins"));
  QDir().mkpath(plugins + QStringLiteral("/platforms"));
  for (auto plugin = platforms.begin(); plugin != platforms.end(); ++plugin) {
    QFile file(plugins + QStringLiteral("/platforms/") + plugin.key());
    if (!file.open(QIODevice::WriteOnly) || file.write(plugin.value()) != plugin.value().size()) return {};
  }
  QFile conf(directory.filePath(QStringLiteral("qt.conf")));
  if (!conf.open(QIODevice::WriteOnly)) return {};
  conf.write("[Paths]\nPlugins=" + plugins.toUtf8() + "\n");
  const QString copy = directory.filePath(QStringLiteral("leveleditor"));
  return QFile::copy(Program, copy) ? copy : QString();
}

// Qt's X11 plugin with a library it needs renamed to one that does not exist, as
// when a dependency of the plugin is not installed: Qt finds the plugin, but the
// dynamic loader refuses it. Empty when the plugin or that library name is not there.
QByteArray BrokenX11Plugin() {
  QFile plugin(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqxcb.so"));
  if (!plugin.open(QIODevice::ReadOnly)) return {};
  QByteArray bytes = plugin.readAll();
  const QByteArray needed("libQt6XcbQpa.so.6", sizeof "libQt6XcbQpa.so.6");  // with its NUL
  if (bytes.count(needed) != 1) return {};
  return bytes.replace(needed, QByteArray("libQt6XcbQpX.so.6", sizeof "libQt6XcbQpX.so.6"));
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
    const QString tryHelp = QStringLiteral(
        "Usage: leveleditor [--help | --version] [[--] FILE]\n"
        "Try 'leveleditor --help' for more information.\n");
    const QStringList offscreen{QStringLiteral("-platform"), QStringLiteral("offscreen")};
    const QString version = QStringLiteral("leveleditor " LEVELEDITOR_VERSION "\n");
    const QStringList none;
    const QStringList bogusDisplay{QStringLiteral("DISPLAY=:999")};

    // clang-format off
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
    // clang-format on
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

  // A missing or broken platform plugin is told apart from a missing display, even
  // when a display is named: the plugin fails before any display is tried.
  void platformPluginTrouble_data() {
    QTest::addColumn<bool>("broken");
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("err");

    const QString xcbMissing = QStringLiteral(
        "leveleditor: the Qt platform plugin \"xcb\" is not installed (Debian package qt6-qpa-plugins)\n");
    const QString xcbBroken = QStringLiteral(
        "leveleditor: the Qt platform plugin \"xcb\" is installed but cannot be loaded (QT_DEBUG_PLUGINS=1 shows "
        "why)\n");
    QTest::newRow("X11 plugin missing, display named") << false << QStringList{"DISPLAY=:999"} << xcbMissing;
    QTest::newRow("X11 plugin missing, no display") << false << QStringList() << xcbMissing;
    QTest::newRow("Wayland plugin missing")
        << false << QStringList{"QT_QPA_PLATFORM=wayland", "WAYLAND_DISPLAY=wayland-0"}
        << QStringLiteral(
               "leveleditor: the Qt platform plugin \"wayland\" is not installed (Debian package qt6-wayland)\n");
    QTest::newRow("unknown plugin asked for")
        << false << QStringList{QStringLiteral("QT_QPA_PLATFORM=x\x1b[0m")}
        << QStringLiteral("leveleditor: the Qt platform plugin \"x\\x1b[0m\" is not installed\n");
    QTest::newRow("X11 plugin broken, display named") << true << QStringList{"DISPLAY=:999"} << xcbBroken;
    QTest::newRow("X11 plugin broken, no display") << true << QStringList() << xcbBroken;
  }

  void platformPluginTrouble() {
    QFETCH(bool, broken);
    QFETCH(QStringList, environment);
    QFETCH(QString, err);

    QMap<QString, QByteArray> platforms;
    if (broken) {
      const QByteArray plugin = BrokenX11Plugin();
      if (plugin.isEmpty()) QSKIP("Qt's X11 platform plugin is not installed here, or not as built by Debian");
      platforms.insert(QStringLiteral("libqxcb.so"), plugin);
    }
    const QTemporaryDir directory;
    const QString program = ProgramWithPlugins(directory, platforms);
    QVERIFY2(!program.isEmpty(), "cannot prepare a copy of the program");

    const Run run = Start({}, environment, {}, program);
    QCOMPARE(run.err, err);
    QCOMPARE(run.status, 1);
    QCOMPARE(run.out, QString());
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
