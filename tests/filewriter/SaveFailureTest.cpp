// Writes that fail on a real file system: each must return the errno of its cause,
// leave any previous file exactly as it was, and leave no stray file. The files
// hold a level's bytes.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "ScratchDirectory.h"
#include "WriteFile.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::Fault;
using testing::FaultAt;
using testing::Gold;
using testing::LevelBytes;
using testing::Snake;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;

using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::NobodyIfRoot;
using testsupport::RunInChild;
using Bytes = std::vector<std::uint8_t>;

class SaveFailureTest : public ::testing::Test {
 protected:
  // A previous write of a different level; `edited` is the one written next.
  void SetUp() override { ASSERT_EQ(WriteSucceeds("Level001.lvl", previous), ""); }

  // Checks that the failed write changed nothing: previous file, directory.
  void ExpectNothingChanged(const std::string& directory = ".") {
    EXPECT_EQ(ReadFile(directory + "/Level001.lvl"), previous) << "the previous file changed";
    EXPECT_EQ(Entries(directory), (std::vector<std::string>{"Level001.lvl"})) << "a stray file remains";
  }

  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  const Bytes previous = LevelBytes();
  const Bytes edited = LevelBytes({{5, 2, Gold}, {6, 2, Snake}});
};

struct PathCase {
  const char* what;
  std::function<void()> prepare;
  std::string path;
  int errnum;
};

TEST_F(SaveFailureTest, UnusableNamesAreReportedAndWriteNothing) {
  const PathCase cases[] = {
      {"directory that does not exist", [] {}, "nowhere/Level001.lvl", ENOENT},
      {"a file used as a directory", [] {}, "Level001.lvl/Level001.lvl", ENOTDIR},
      {"a directory as the target", [] { ASSERT_EQ(mkdir("box.lvl", 0755), 0); }, "box.lvl", EISDIR},
      {"a name too long for the file system", [] {}, std::string(300, 'x') + ".lvl", ENAMETOOLONG},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const auto before = Entries(".");
    EXPECT_EQ(WriteFailsWith(c.path, edited, {c.errnum}), "");
    EXPECT_EQ(ReadFile("Level001.lvl"), previous);
    EXPECT_EQ(Entries("."), before);
  }
}

struct FaultCase {
  const char* what;
  Fault fault;
  int errnum;  // what the write returns
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }
};

class InjectedFaultTest : public SaveFailureTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFaultTest, FailurePartWayLeavesThePreviousFileIntact) {
  const FaultCase& c = GetParam();
  {
    ArmedFault armed(c.fault);
    EXPECT_EQ(WriteFailsWith("Level001.lvl", edited, {c.errnum}), "");
  }
  ExpectNothingChanged();
  // The next write, with the fault gone, goes through.
  EXPECT_EQ(WriteSucceeds("Level001.lvl", edited), "");
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
}

INSTANTIATE_TEST_SUITE_P(Faults, InjectedFaultTest,
                         ::testing::Values(FaultCase{"device error after 4000 bytes", {FaultAt::Write, EIO, 4000}, EIO},
                                           FaultCase{"disk full after one record", {FaultAt::Write, ENOSPC, 4}, ENOSPC},
                                           FaultCase{"quota exceeded at once", {FaultAt::Write, EDQUOT, 0}, EDQUOT},
                                           FaultCase{"flush fails", {FaultAt::Fsync, EIO, 0}, EIO},
                                           FaultCase{"rename fails", {FaultAt::Rename, EIO, 0}, EIO},
                                           FaultCase{"link fails", {FaultAt::Link, EIO, 0}, EIO},
                                           FaultCase{"mode cannot be set", {FaultAt::Fchmod, EIO, 0}, EIO}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// A partial write followed by interrupted calls is resumed, not reported.
TEST_F(SaveFailureTest, InterruptedAndPartialWritesAreResumed) {
  {
    ArmedFault armed({FaultAt::Write, EINTR, 1000, 3});
    EXPECT_EQ(WriteSucceeds("Level001.lvl", edited), "");
  }
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"Level001.lvl"}));
}

class ReadOnlyDirectoryTest : public SaveFailureTest {
 protected:
  void SetUp() override {
    SaveFailureTest::SetUp();
    ASSERT_EQ(mkdir("locked", 0755), 0);
    testsupport::WriteFile("locked/Level001.lvl", previous);
  }
  void Lock(mode_t fileMode) {
    ASSERT_EQ(chmod("locked/Level001.lvl", fileMode), 0);
    ASSERT_EQ(chmod("locked", 0555), 0);
  }
};

// Run as nobody where the tests run as root (whom no permission bit stops), else as
// the user running them, who owns the files: then the file itself is read-only.
// Both the existing file and a new one are refused with EACCES.
TEST_F(ReadOnlyDirectoryTest, ReadOnlyFileInReadOnlyDirectoryIsRefused) {
  Lock(geteuid() == 0 ? 0644 : 0444);
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [&] { return WriteFailsWith("locked/Level001.lvl", edited, {EACCES}); }), "");
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [&] { return WriteFailsWith("locked/Level002.lvl", edited, {EACCES}); }), "");
  ExpectNothingChanged("locked");
}

TEST_F(ReadOnlyDirectoryTest, WritableFileInReadOnlyDirectoryIsOverwrittenInPlace) {
  Lock(0666);
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [&] { return WriteSucceeds("locked/Level001.lvl", edited); }), "");
  EXPECT_EQ(ReadFile("locked/Level001.lvl"), edited);
  EXPECT_EQ(Entries("locked"), (std::vector<std::string>{"Level001.lvl"}));
  struct stat info {};
  ASSERT_EQ(stat("locked/Level001.lvl", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0666u);
  EXPECT_EQ(info.st_uid, geteuid()) << "the file changed hands";
}

// A directory that may be written and searched but not listed cannot be opened for
// reading, so it cannot be flushed; the save still goes through.
TEST_F(ReadOnlyDirectoryTest, UnreadableButWritableDirectoryStillSaves) {
  ASSERT_EQ(mkdir("drop", 0755), 0);
  ASSERT_EQ(chmod("drop", 0333), 0);
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [&] { return WriteSucceeds("drop/Level001.lvl", edited); }), "");
  ASSERT_EQ(chmod("drop", 0755), 0);  // to look inside, also for its owner
  EXPECT_EQ(ReadFile("drop/Level001.lvl"), edited);
  EXPECT_EQ(Entries("drop"), (std::vector<std::string>{"Level001.lvl"}));
}

// A real full disk: a 16 KiB tmpfs that holds the previous level (three pages)
// and has no room for a second copy (ENOSPC).
TEST_F(SaveFailureTest, FullDiskKeepsThePreviousLevel) {
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  testsupport::WriteFile("full/Level001.lvl", previous);
  EXPECT_EQ(WriteFailsWith("full/Level001.lvl", edited, {ENOSPC}), "");
  ExpectNothingChanged("full");
  EXPECT_EQ(umount("full"), 0);
}

}  // namespace
}  // namespace leveleditor
