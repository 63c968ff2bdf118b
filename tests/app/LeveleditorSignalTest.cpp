// The built leveleditor ended by SIGTERM, SIGHUP and SIGINT: it ends as closing its
// window does, with status 0, and the unsaved level is kept.
//
// A level is unsaved only once it differs from the one the editor started with, and
// that takes input. The editor runs on Qt's VNC platform plugin (Debian's
// qt6-qpa-plugins, which the package build has for its tests): a screen in memory
// like the offscreen platform's, that also takes pointer input and shows its pixels
// to a client of the RFB protocol. The small client here paints with real pointer
// events and sees each painted cell on the screen before it goes on. (Qt's server
// listens on every address of the machine, without a password, for the second or
// so that a row takes; the port is one the system picks.)

#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QLibraryInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "KeptLevel.h"
#include "TestLevel.h"

using leveleditor::DecodeKeptLevel;
using leveleditor::KeptLevel;
using leveleditor::testsupport::TestLevel;

namespace {

const QString Program = QStringLiteral(LEVELEDITOR_BINARY);

// How long any one thing the test waits for may take; far more than it needs,
// also under the sanitizers.
constexpr int BoundMs = 30000;

// Where the window's drawing area lies on the screen: the editor places its window
// there, and the VNC platform draws no frame around it.
constexpr int AreaLeft = 239;
constexpr int AreaTop = 130;

// A pixel's colour as 0xRRGGBB; those of a wall's inside and of an empty cell.
using Rgb = std::uint32_t;
constexpr Rgb WallFill = 0xff0000;
constexpr Rgb Empty = 0xffffff;

// Waits until `condition` holds, for at most BoundMs; false when it did not, or
// when `editor` ended first.
bool WaitFor(QProcess& editor, const std::function<bool()>& condition) {
  QDeadlineTimer deadline(BoundMs);
  while (!condition()) {
    if (editor.state() != QProcess::Running || deadline.hasExpired()) return false;
    editor.waitForFinished(20);  // a pause that ends at once if the editor ends
  }
  return true;
}

// The TCP port a process listens on, found through the sockets among its open
// files; nothing while it listens on none.
std::optional<quint16> ListeningPort(qint64 pid) {
  QSet<QByteArray> inodes;
  const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
  for (const QString& fd : QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot)) {
    std::array<char, 64> target{};
    const ssize_t length = ::readlink(QFile::encodeName(fds + u'/' + fd).constData(), target.data(), target.size());
    const QByteArray link(target.data(), length > 0 ? length : 0);
    if (link.startsWith("socket:[") && link.endsWith(']')) inodes.insert(link.mid(8, link.size() - 9));
  }
  for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
    // Read whole: the files of /proc have no size to read up to.
    QFile file(QString::fromLatin1(table));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& line : lines.mid(1)) {  // after the heading
      const QList<QByteArray> fields = line.simplified().split(' ');
      // Local address, state (0A: listening) and inode.
      if (fields.size() < 10 || fields[3] != "0A" || !inodes.contains(fields[9])) continue;
      bool ok = false;
      const quint16 port = fields[1].mid(fields[1].lastIndexOf(':') + 1).toUShort(&ok, 16);
      if (ok) return port;
    }
  }
  return std::nullopt;
}

// A client of the RFB protocol (RFC 6143, version 3.3 as Qt's server speaks it):
// pointer events and single pixels of the screen.
class Screen {
 public:
  bool Connect(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    if (!socket_.waitForConnected(BoundMs)) return false;
    if (Read(12) != "RFB 003.003\n") return false;
    socket_.write("RFB 003.003\n");
    if (Read(4) != QByteArray("\0\0\0\1", 4)) return false;  // no authentication
    socket_.write(QByteArray(1, '\1'));                      // shared
    const QByteArray init = Read(24);                        // size, pixel format, name length
    if (init.size() != 24) return false;
    const quint32 nameLength = qFromBigEndian<quint32>(init.constData() + 20);
    if (Read(nameLength).size() != nameLength) return false;
    // 32 bits a pixel, little-endian, true colour: blue, green, red, unused.
    socket_.write(
        QByteArray::fromHex("00000000"
                            "20180001"
                            "00ff00ff00ff"
                            "100800"
                            "000000"));
    socket_.write(
        QByteArray::fromHex("02000001"
                            "00000000"));  // raw pixels only
    return socket_.waitForBytesWritten(BoundMs);
  }

  // A press and release of the left button at a point of the screen.
  void Click(int x, int y) {
    for (const char buttons : {'\1', '\0'}) {
      QByteArray event(1, '\5');
      event += buttons;
      event += Big16(x) + Big16(y);
      socket_.write(event);
    }
    socket_.waitForBytesWritten(BoundMs);
  }

  // The colour of a pixel of the screen; nothing where the answer did not come.
  std::optional<Rgb> Pixel(int x, int y) {
    QByteArray request(2, '\0');
    request[0] = '\3';  // a full update of the one pixel
    request += Big16(x) + Big16(y) + Big16(1) + Big16(1);
    socket_.write(request);
    // The update may hold further rectangles that changed meanwhile.
    const QByteArray header = Read(4);
    if (header.size() != 4 || header[0] != '\0') return std::nullopt;
    std::optional<Rgb> pixel;
    for (int count = qFromBigEndian<quint16>(header.constData() + 2); count > 0; --count) {
      const QByteArray rect = Read(12);
      if (rect.size() != 12 || qFromBigEndian<qint32>(rect.constData() + 8) != 0) return std::nullopt;
      const int left = qFromBigEndian<quint16>(rect.constData());
      const int top = qFromBigEndian<quint16>(rect.constData() + 2);
      const int width = qFromBigEndian<quint16>(rect.constData() + 4);
      const int height = qFromBigEndian<quint16>(rect.constData() + 6);
      const QByteArray pixels = Read(qsizetype{width} * height * 4);
      if (pixels.size() != qsizetype{width} * height * 4) return std::nullopt;
      if (x < left || x >= left + width || y < top || y >= top + height) continue;
      const qsizetype at = (qsizetype{y - top} * width + (x - left)) * 4;
      const auto byte = [&](qsizetype offset) { return Rgb{static_cast<uchar>(pixels[at + offset])}; };
      pixel = byte(2) << 16 | byte(1) << 8 | byte(0);
    }
    return pixel;
  }

 private:
  static QByteArray Big16(int value) {
    QByteArray bytes(2, '\0');
    qToBigEndian(static_cast<quint16>(value), bytes.data());
    return bytes;
  }

  // `count` bytes, or fewer where the server did not send them in time.
  QByteArray Read(qsizetype count) {
    QByteArray bytes;
    QDeadlineTimer deadline(BoundMs);
    while (bytes.size() < count) {
      if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) break;
      bytes += socket_.read(count - bytes.size());
    }
    return bytes;
  }

  QTcpSocket socket_;
};

// The middle of a cell's square on the screen.
QPoint CellMiddle(int column, int row) { return {AreaLeft + column * 10 + 5, AreaTop + row * 10 + 5}; }

// The levels kept in a folder of kept levels.
QList<KeptLevel> KeptLevels(const QString& stateHome) {
  QList<KeptLevel> levels;
  const QDir folder(stateHome + QStringLiteral("/leveleditor"));
  for (const QString& name : folder.entryList({QStringLiteral("*.kept")}, QDir::Files)) {
    QFile file(folder.filePath(name));
    if (!file.open(QIODevice::ReadOnly)) continue;
    const QByteArray bytes = file.readAll();
    if (auto kept = DecodeKeptLevel(std::span(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                              static_cast<std::size_t>(bytes.size())))) {
      levels.append(*kept);
    }
  }
  return levels;
}

// Whether a kept level is `expected` under the name the editor starts with.
bool IsLevel(const KeptLevel& kept, const TestLevel& expected) {
  if (kept.name != "Level001") return false;
  for (int row = 0; row < leveleditor::testsupport::Rows; ++row) {
    for (int column = 0; column < leveleditor::testsupport::Columns; ++column) {
      if (kept.grid.Get({column, row}) != expected.Get(column, row)) return false;
    }
  }
  return true;
}

// A started editor: a folder of its own as the current one, and private
// XDG_STATE_HOME, HOME and XDG_RUNTIME_DIR.
struct Editor {
  // The test may run with SIGINT ignored (a shell starts a job in the background
  // so), which a program inherits: the editor starts with the three signals'
  // default actions, or with SIGHUP ignored, as nohup starts a program.
  explicit Editor(const QStringList& arguments, bool hangUpIgnored = false) {
    for (const char* folder : {"state", "home", "work", "runtime"}) QDir(root.path()).mkdir(QLatin1String(folder));
    QFile::setPermissions(Path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE", "WAYLAND_SOCKET"}) {
      environment.remove(QString::fromLatin1(name));
    }
    environment.insert(QStringLiteral("XDG_STATE_HOME"), Path("state"));
    environment.insert(QStringLiteral("HOME"), Path("home"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Path("runtime"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(Path("work"));
    process.setChildProcessModifier([hangUpIgnored] {
      for (const int number : {SIGTERM, SIGHUP, SIGINT}) {
        (void)::signal(number, number == SIGHUP && hangUpIgnored ? SIG_IGN : SIG_DFL);
      }
    });
    process.start(Program, arguments);
  }
  ~Editor() {
    if (process.state() == QProcess::NotRunning) return;
    process.kill();
    process.waitForFinished();
  }
  Editor(const Editor&) = delete;
  Editor& operator=(const Editor&) = delete;

  QString Path(const char* folder) const { return root.filePath(QLatin1String(folder)); }

  // How the editor ended, waiting for that within the bound: "exit status N",
  // "ended by signal N" or "still running".
  QString Ending() {
    if (!process.waitForFinished(BoundMs)) return QStringLiteral("still running");
    if (process.exitStatus() == QProcess::CrashExit)
      return QStringLiteral("ended by signal %1").arg(process.exitCode());
    return QStringLiteral("exit status %1").arg(process.exitCode());
  }

  QTemporaryDir root;
  QProcess process;
};

// Whether a signal set of a process's status ("SigIgn", "SigCgt") holds `number`.
bool InSet(qint64 pid, const char* set, int number) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return false;
  const QByteArray prefix = QByteArray(set) + ':';
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (!line.startsWith(prefix)) continue;
    return (line.mid(prefix.size()).trimmed().toULongLong(nullptr, 16) >> (number - 1)) & 1;
  }
  return false;
}

}  // namespace

class LeveleditorSignalTest : public QObject {
  Q_OBJECT

 private slots:
  // Two wall cells of the ring painted empty, the first kept by the editor's own
  // keeping within a second, the second only shown on the screen when the signal
  // comes: what is kept after the end holds both. (The editor's own keeping would
  // hold the second a second after the first; only where the machine stalls that
  // long before the signal is read does it take the signal's place.)
  void keepsTheLevelAndEndsWithZero_data() {
    QTest::addColumn<int>("number");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGHUP") << SIGHUP;
    QTest::newRow("SIGINT") << SIGINT;
  }

  void keepsTheLevelAndEndsWithZero() {
    QFETCH(int, number);
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqvnc.so"))) {
      QSKIP("Qt's VNC platform plugin is not installed (Debian package qt6-qpa-plugins)");
    }
    Editor editor({QStringLiteral("-platform"), QStringLiteral("vnc:size=1024x768:port=0")});
    QVERIFY2(editor.process.waitForStarted(BoundMs), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    std::optional<quint16> port;
    QVERIFY2(WaitFor(editor.process, [&] { return (port = ListeningPort(pid)).has_value(); }),
             "the editor listens for no VNC client");
    Screen screen;
    QVERIFY2(screen.Connect(*port), "no RFB greeting from the editor");
    const auto shows = [&](int column, int row, Rgb colour) {
      const QPoint middle = CellMiddle(column, row);
      return WaitFor(editor.process, [&] { return screen.Pixel(middle.x(), middle.y()) == colour; });
    };
    QVERIFY2(shows(10, 0, WallFill), "the window does not show the blank level");

    // The kind checked at the start is "leer".
    TestLevel expected = TestLevel::Blank();
    screen.Click(CellMiddle(10, 0).x(), CellMiddle(10, 0).y());
    QVERIFY(shows(10, 0, Empty));
    expected.Set(10, 0, 0);
    const QString state = editor.Path("state");
    QVERIFY2(WaitFor(editor.process,
                     [&] {
                       const QList<KeptLevel> kept = KeptLevels(state);
                       return kept.size() == 1 && IsLevel(kept.front(), expected);
                     }),
             "the first painted cell is not kept");
    // The next keep of its own would come a second after that one.
    screen.Click(CellMiddle(20, 0).x(), CellMiddle(20, 0).y());
    QVERIFY(shows(20, 0, Empty));
    expected.Set(20, 0, 0);

    QCOMPARE(::kill(static_cast<pid_t>(pid), number), 0);
    QCOMPARE(editor.Ending(), QStringLiteral("exit status 0"));
    const QList<KeptLevel> kept = KeptLevels(state);
    QCOMPARE(kept.size(), 1);
    QVERIFY2(IsLevel(kept.front(), expected), "the kept level lacks the cell painted last");
  }

  // Started as nohup starts it, the editor stays ignoring SIGHUP, and SIGTERM still
  // ends it.
  void hangUpIgnoredAtTheStartStaysIgnored() {
    Editor editor({QStringLiteral("-platform"), QStringLiteral("offscreen")}, true);
    QVERIFY2(editor.process.waitForStarted(BoundMs), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    QVERIFY2(WaitFor(editor.process, [&] { return InSet(pid, "SigCgt", SIGTERM); }), "SIGTERM is never caught");
    QVERIFY(InSet(pid, "SigIgn", SIGHUP));
    QVERIFY(!InSet(pid, "SigCgt", SIGHUP));
    // An ignored signal is discarded as it is sent.
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGHUP), 0);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGTERM), 0);
    QCOMPARE(editor.Ending(), QStringLiteral("exit status 0"));
  }
};

QTEST_GUILESS_MAIN(LeveleditorSignalTest)
#include "LeveleditorSignalTest.moc"
