// Saves that fail on a real file system: each must throw the right error, leave
// the level and any previous file exactly as they were, and leave no stray file.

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
#include "IoError.h"
#include "LevelFiles.h"
#include "LevelGrid.h"
#include "ObjectKind.h"
#include "SaveLevel.h"
#include "SaveOutcome.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::ExpectedBytes;
using testing::Fault;
using testing::FaultAt;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;

using testing::As;
using testing::NobodyIfRoot;
using testing::RunInChild;
using testing::SaveFailsWith;
using testing::SaveSucceeds;

class SaveFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A previous save of a different level, then the level being edited.
    ResetLevel();
    SaveLevel("Level001");
    previous = ReadFile("Level001.lvl");
    SetCell(5, 2, GoldCode);
    SetCell(6, 2, SnakeCode);
    edited = Level;
  }

  // Checks that the failed save changed nothing: level, previous file, directory.
  void ExpectNothingChanged(const std::string& directory = ".") {
    EXPECT_TRUE(Level == edited) << "the level changed";
    EXPECT_EQ(ReadFile(directory + "/Level001.lvl"), previous) << "the previous file changed";
    EXPECT_EQ(Entries(directory), (std::vector<std::string>{"Level001.lvl"})) << "a stray file remains";
  }

  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  std::vector<std::uint8_t> previous;
  LevelGrid edited;
};

struct PathCase {
  const char* what;
  std::function<void()> prepare;
  std::string name;
  int number;
  std::string text;
};

TEST_F(SaveFailureTest, UnusableNamesAreReportedAndWriteNothing) {
  const PathCase cases[] = {
      {"directory that does not exist", [] {}, "nowhere/Level001", 3, "Ungültiger Dateiname"},
      {"a file used as a directory", [] {}, "Level001.lvl/Level001", 3, "Ungültiger Dateiname"},
      {"a directory as the target", [] { ASSERT_EQ(mkdir("box.lvl", 0755), 0); }, "box", 5, "Dateizugriff verweigert"},
      {"a name too long for the file system", [] {}, std::string(300, 'x'), 206, "E/A-Fehler 206"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.what);
    c.prepare();
    const auto before = Entries(".");
    EXPECT_EQ(SaveFailsWith(c.name, c.number, c.text), "");
    EXPECT_TRUE(Level == edited);
    EXPECT_EQ(ReadFile("Level001.lvl"), previous);
    EXPECT_EQ(Entries("."), before);
  }
}

struct FaultCase {
  const char* what;
  Fault fault;
  int number;
  std::string text;
  friend void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.what; }
};

class InjectedFaultTest : public SaveFailureTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(InjectedFaultTest, FailurePartWayLeavesThePreviousFileIntact) {
  const FaultCase& c = GetParam();
  {
    ArmedFault armed(c.fault);
    EXPECT_EQ(SaveFailsWith("Level001", c.number, c.text), "");
  }
  ExpectNothingChanged();
  // The next save, with the fault gone, goes through.
  SaveLevel("Level001");
  EXPECT_EQ(ReadFile("Level001.lvl"), ExpectedBytes(edited));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, InjectedFaultTest,
    ::testing::Values(FaultCase{"device error after 4000 bytes", {FaultAt::Write, EIO, 4000}, 29, "E/A-Fehler 29"},
                      FaultCase{
                          "disk full after one record", {FaultAt::Write, ENOSPC, 4}, 101, "Zu wenig Speicherplatz"},
                      FaultCase{"quota exceeded at once", {FaultAt::Write, EDQUOT, 0}, 101, "Zu wenig Speicherplatz"},
                      FaultCase{"flush fails", {FaultAt::Fsync, EIO, 0}, 29, "E/A-Fehler 29"},
                      FaultCase{"rename fails", {FaultAt::Rename, EIO, 0}, 29, "E/A-Fehler 29"},
                      FaultCase{"link fails", {FaultAt::Link, EIO, 0}, 29, "E/A-Fehler 29"},
                      FaultCase{"mode cannot be set", {FaultAt::Fchmod, EIO, 0}, 29, "E/A-Fehler 29"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A partial write followed by interrupted calls is resumed, not reported.
TEST_F(SaveFailureTest, InterruptedAndPartialWritesAreResumed) {
  {
    ArmedFault armed({FaultAt::Write, EINTR, 1000, 3});
    SaveLevel("Level001");
  }
  EXPECT_EQ(ReadFile("Level001.lvl"), ExpectedBytes(edited));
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
TEST_F(ReadOnlyDirectoryTest, ReadOnlyFileInReadOnlyDirectoryIsRefused) {
  Lock(geteuid() == 0 ? 0644 : 0444);
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [] { return SaveFailsWith("locked/Level001", 5, "Dateizugriff verweigert"); }),
            "");
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [] { return SaveFailsWith("locked/Level002", 5, "Dateizugriff verweigert"); }),
            "");
  ExpectNothingChanged("locked");
}

TEST_F(ReadOnlyDirectoryTest, WritableFileInReadOnlyDirectoryIsOverwrittenInPlace) {
  Lock(0666);
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [] { return SaveSucceeds("locked/Level001"); }), "");
  EXPECT_EQ(ReadFile("locked/Level001.lvl"), ExpectedBytes(edited));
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
  EXPECT_EQ(RunInChild(NobodyIfRoot(), [] { return SaveSucceeds("drop/Level001"); }), "");
  ASSERT_EQ(chmod("drop", 0755), 0);  // to look inside, also for its owner
  EXPECT_EQ(ReadFile("drop/Level001.lvl"), ExpectedBytes(edited));
  EXPECT_EQ(Entries("drop"), (std::vector<std::string>{"Level001.lvl"}));
}

// A real full disk: a 16 KiB tmpfs that holds the previous level (three pages)
// and has no room for a second copy.
TEST_F(SaveFailureTest, FullDiskKeepsThePreviousLevel) {
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  testsupport::WriteFile("full/Level001.lvl", previous);
  EXPECT_EQ(SaveFailsWith("full/Level001", 101, "Zu wenig Speicherplatz"), "");
  ExpectNothingChanged("full");
  EXPECT_EQ(umount("full"), 0);
}

}  // namespace
}  // namespace leveleditor
