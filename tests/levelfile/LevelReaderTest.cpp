// Opening level files: every kind of file a user may hand the editor, each with the
// error number (and so the text) the editor shows, read in a child under a
// watchdog so that a reader that blocks fails the test instead of hanging it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "FileContents.h"
#include "IoError.h"
#include "LeaseHolder.h"
#include "LevelFiles.h"
#include "LevelReader.h"
#include "ObjectKind.h"
#include "ScratchDirectory.h"

namespace leveleditor::testing {
namespace {

namespace fs = std::filesystem;
using testsupport::As;
using testsupport::RunInChild;
using testsupport::ScratchDirectory;
using testsupport::WriteFile;

// A level with every kind in it, and a code in the last record for rows to spoil.
LevelGrid PaintedLevel() {
  LevelGrid grid;
  grid.Reset();
  grid.Set({5, 2}, GoldCode);
  grid.Set({6, 2}, SnakeCode);
  grid.Set({0, 0}, EmptyCode);
  grid.Set({67, 39}, GoldCode);
  return grid;
}

struct ReaderCase {
  const char* name;
  // Makes the file (or whatever stands there) and returns the path to open.
  std::function<std::string(const ScratchDirectory&)> make;
  int expectedError;  // 0: the level reads as PaintedLevel()
  bool asNobody = false;
};

void PrintTo(const ReaderCase& c, std::ostream* out) { *out << c.name; }

std::string WriteLevel(const ScratchDirectory& scratch, const std::string& name, std::vector<std::uint8_t> bytes) {
  const std::string path = (scratch / name).string();
  WriteFile(path, bytes);
  return path;
}

const ReaderCase ReaderCases[] = {
    {"Level", [](const ScratchDirectory& s) { return WriteLevel(s, "a.lvl", ExpectedBytes(PaintedLevel())); }, 0},
    {"LevelThroughLink",
     [](const ScratchDirectory& s) {
       WriteLevel(s, "a.lvl", ExpectedBytes(PaintedLevel()));
       fs::create_symlink("a.lvl", s / "link.lvl");
       return (s / "link.lvl").string();
     },
     0},
    {"MissingFile", [](const ScratchDirectory& s) { return (s / "none.lvl").string(); }, 2},
    {"MissingDirectory", [](const ScratchDirectory& s) { return (s / "none" / "a.lvl").string(); }, 3},
    {"FileAsDirectory",
     [](const ScratchDirectory& s) { return WriteLevel(s, "a.lvl", ExpectedBytes(PaintedLevel())) + "/b.lvl"; }, 3},
    {"Directory",
     [](const ScratchDirectory& s) {
       fs::create_directory(s / "d.lvl");
       return (s / "d.lvl").string();
     },
     ErrorAccessDenied},
    {"FifoWithoutWriter",
     [](const ScratchDirectory& s) {
       if (::mkfifo((s / "f.lvl").c_str(), 0666) != 0) throw std::runtime_error("mkfifo");
       return (s / "f.lvl").string();
     },
     ErrorAccessDenied},
    {"EndlessDevice", [](const ScratchDirectory&) { return std::string("/dev/zero"); }, ErrorAccessDenied},
    {"Socket",
     [](const ScratchDirectory& s) {
       // The socket's name stays when its descriptor is closed; nothing listens.
       const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
       sockaddr_un address{};
       address.sun_family = AF_UNIX;
       const std::string path = (s / "s.lvl").string();
       if (sock < 0 || path.size() >= sizeof address.sun_path) throw std::runtime_error("socket");
       path.copy(address.sun_path, path.size());
       const int bound = ::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address);
       ::close(sock);
       if (bound != 0) throw std::runtime_error("bind");
       return path;
     },
     ErrorAccessDenied},
    {"Unreadable",
     [](const ScratchDirectory& s) {
       const std::string path = WriteLevel(s, "a.lvl", ExpectedBytes(PaintedLevel()));
       fs::permissions(path, fs::perms::owner_write);
       return path;
     },
     ErrorAccessDenied, true},
    {"Empty", [](const ScratchDirectory& s) { return WriteLevel(s, "a.lvl", {}); }, 100},
    {"OneByteShort",
     [](const ScratchDirectory& s) {
       std::vector<std::uint8_t> bytes = ExpectedBytes(PaintedLevel());
       bytes.pop_back();
       return WriteLevel(s, "a.lvl", bytes);
     },
     100},
    {"OneByteLong",
     [](const ScratchDirectory& s) {
       std::vector<std::uint8_t> bytes = ExpectedBytes(PaintedLevel());
       bytes.push_back(0);
       return WriteLevel(s, "a.lvl", bytes);
     },
     106},
    {"HundredGigabytesSparse",
     [](const ScratchDirectory& s) {
       const std::string path = WriteLevel(s, "a.lvl", ExpectedBytes(PaintedLevel()));
       if (::truncate(path.c_str(), 100LL << 30) != 0) throw std::runtime_error("truncate");
       return path;
     },
     106},
    {"UnknownCodeInLastRecord",
     [](const ScratchDirectory& s) {
       std::vector<std::uint8_t> bytes = ExpectedBytes(PaintedLevel());
       bytes[LevelFileSize - 4] = 7;
       return WriteLevel(s, "a.lvl", bytes);
     },
     106},
    {"NegativeCode",
     [](const ScratchDirectory& s) {
       std::vector<std::uint8_t> bytes = ExpectedBytes(PaintedLevel());
       bytes[0] = bytes[1] = bytes[2] = bytes[3] = 0xff;
       return WriteLevel(s, "a.lvl", bytes);
     },
     106},
    {"LinkLoop",
     [](const ScratchDirectory& s) {
       fs::create_symlink("loop.lvl", s / "loop.lvl");
       return (s / "loop.lvl").string();
     },
     1921},
};

class LevelReaderTest : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(LevelReaderTest, ReadsTheLevelOrRaisesTheErrorOfItsCause) {
  const ReaderCase& c = GetParam();
  if (c.asNobody && ::geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  ScratchDirectory scratch;
  const std::string path = c.make(scratch);

  const std::string outcome = RunInChild(
      c.asNobody ? As::Nobody : As::Self,
      [&]() -> std::string {
        try {
          const LevelGrid grid = ReadLevelFile(path);
          if (c.expectedError != 0) return "read a level, expected error " + std::to_string(c.expectedError);
          return grid == PaintedLevel() ? "" : "the level read differs from the one written";
        } catch (const EInOutError& error) {
          if (error.ErrorCode() == c.expectedError) return "";
          return "error " + std::to_string(error.ErrorCode()) + " (" + error.what() + "), expected " +
                 std::to_string(c.expectedError);
        }
      },
      10);
  EXPECT_EQ(outcome, "");
}

INSTANTIATE_TEST_SUITE_P(Files, LevelReaderTest, ::testing::ValuesIn(ReaderCases),
                         [](const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

// lvl reads streams as well: the same reader, with pipes and devices let through,
// stops one byte past a level however long the input is.
TEST(LevelReaderStreams, AnyFileReadsADeviceOnlyUpToTheLimit) {
  const BoundedInput input = ReadAtMost("/dev/zero", LevelReadLimit, InputKinds::AnyFile);
  ASSERT_TRUE(input.Ok());
  EXPECT_EQ(input.bytes.size(), LevelReadLimit);
  EXPECT_FALSE(input.fileSize.has_value());
  const LevelReport report = InspectLevel(input.bytes, input.fileSize);
  EXPECT_TRUE(report.TooLong());
  EXPECT_FALSE(report.length.has_value());
}

// A file whose owner holds a write lease (F_SETLEASE): opening it would wait up to
// the kernel's lease-break time (45 s by default) for the owner to let go. Both
// readers fail at once with EWOULDBLOCK instead.
TEST(LevelReaderStreams, LeasedFileFailsAtOnce) {
  ScratchDirectory scratch;
  const std::string path = (scratch / "leased.lvl").string();
  WriteFile(path, ExpectedBytes(PaintedLevel()));
  const testsupport::LeaseHolder lease(path);
  if (lease.Held()) {
    for (const InputKinds kinds : {InputKinds::AnyFile, InputKinds::RegularFilesOnly}) {
      SCOPED_TRACE(kinds == InputKinds::AnyFile ? "any file" : "regular files only");
      const auto start = std::chrono::steady_clock::now();
      const BoundedInput input = ReadAtMost(path, LevelReadLimit, kinds);
      const auto waited = std::chrono::steady_clock::now() - start;
      EXPECT_EQ(input.errnum, EWOULDBLOCK);
      EXPECT_TRUE(input.openFailed);
      EXPECT_LT(waited, std::chrono::seconds(5));
    }
  }
  if (!lease.Held()) GTEST_SKIP() << "cannot take a lease on a file here";
}

// The reader of streams still waits for a FIFO's writer and reads what it
// writes, though its open does not wait; whichever of the two comes first.
TEST(LevelReaderStreams, AnyFileWaitsForAFifosWriter) {
  ScratchDirectory scratch;
  const std::string path = (scratch / "f.lvl").string();
  ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0);
  const pid_t writer = ::fork();
  ASSERT_GE(writer, 0);
  if (writer == 0) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool wrote = fd >= 0 && ::write(fd, "abc", 3) == 3;
    ::_exit(wrote ? 0 : 1);
  }
  // Read in a child under a watchdog, so that a reader left waiting fails the test.
  const std::string outcome = RunInChild(
      As::Self,
      [&]() -> std::string {
        const BoundedInput input = ReadAtMost(path, LevelReadLimit, InputKinds::AnyFile);
        if (!input.Ok()) return "not read: errno " + std::to_string(input.errnum);
        const std::string got(input.bytes.begin(), input.bytes.end());
        return got == "abc" ? "" : "read \"" + got + "\"";
      },
      10);
  if (!outcome.empty()) ::kill(writer, SIGKILL);  // a writer still waiting for a reader
  int status = 0;
  ASSERT_EQ(::waitpid(writer, &status, 0), writer);
  EXPECT_EQ(outcome, "");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace leveleditor::testing
