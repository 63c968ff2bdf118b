// Writes under the limits a process can be put under: SIGCHLD ignored (inherited
// through exec from a launcher), a file-size limit (ulimit -f), and writes in
// place that come up short. A write that succeeds says so; one that fails returns
// its errno and leaves the file as it was and the saver alive. The files hold a
// level's bytes.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "ScratchDirectory.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::FaultAt;
using testing::Gold;
using testing::LevelBytes;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::As;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::RunInChild;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

// The roads a write can take, each set up in the current directory for a write of
// "Level001.lvl": the file, where there is one, holds `old`.
enum class Road { Create, Atomic, TemporaryName, InPlace };

struct RoadCase {
  const char* what;
  Road road;
  friend void PrintTo(const RoadCase& c, std::ostream* os) { *os << c.what; }
};

const auto Roads = ::testing::Values(RoadCase{"a new file", Road::Create}, RoadCase{"an atomic replace", Road::Atomic},
                                     RoadCase{"a replace through a temporary name", Road::TemporaryName},
                                     RoadCase{"in place (a second hard link)", Road::InPlace});

class SaveLimitsTest : public ::testing::TestWithParam<RoadCase> {
 protected:
  void SetUp() override {
    if (GetParam().road != Road::Create) testsupport::WriteFile("Level001.lvl", old);
    if (GetParam().road == Road::InPlace) {
      ASSERT_EQ(link("Level001.lvl", "second-name.lvl"), 0);
    }
    entries = Entries(".");
  }
  // Saves in a child process set up by `limit`; the file system refuses unnamed
  // files on the temporary-name road.
  std::string SaveInChild(const std::function<void()>& limit, const std::function<std::string()>& save) {
    return RunInChild(As::Self, [&] {
      limit();
      if (GetParam().road != Road::TemporaryName) return save();
      ArmedFault armed({FaultAt::TmpFile, EOPNOTSUPP, 0});
      return save();
    });
  }
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  const Bytes old = LevelBytes();
  const Bytes edited = LevelBytes({{5, 2, Gold}});
  std::vector<std::string> entries;
};

// With SIGCHLD ignored the kernel reaps the unsplittable step's child itself, and
// waitpid fails with ECHILD: the save has still succeeded and says so.
TEST_P(SaveLimitsTest, SigchldIgnoredStillReportsSuccess) {
  EXPECT_EQ(SaveInChild([] { (void)signal(SIGCHLD, SIG_IGN); }, [&] { return WriteSucceeds("Level001.lvl", edited); }),
            "");
  EXPECT_EQ(ReadFile("Level001.lvl"), edited);
  std::vector<std::string> expected = entries;
  if (GetParam().road == Road::Create) expected = {"Level001.lvl"};
  EXPECT_EQ(Entries("."), expected);
}

// ulimit -f 4: a level does not fit in 4 KiB. The write fails with EFBIG before
// any byte changes, and SIGXFSZ does not end the saver (RunInChild reports a child
// that did not exit by itself).
TEST_P(SaveLimitsTest, FileSizeLimitBelowALevelFailsBeforeAnyByteChanges) {
  const auto limit = [] {
    const rlimit fourKiB{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &fourKiB);
  };
  EXPECT_EQ(SaveInChild(limit, [&] { return WriteFailsWith("Level001.lvl", edited, {EFBIG}); }), "");
  EXPECT_EQ(Entries("."), entries);
  if (GetParam().road != Road::Create) {
    EXPECT_EQ(ReadFile("Level001.lvl"), old);
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, SaveLimitsTest, Roads,
                         [](const auto& info) { return "road" + std::to_string(info.index); });

struct ShortWriteCase {
  const char* what;
  int errnum;  // injected, and what the write returns
  std::size_t bytesBefore;
  friend void PrintTo(const ShortWriteCase& c, std::ostream* os) { *os << c.what; }
};

class ShortWriteInPlace : public ::testing::TestWithParam<ShortWriteCase> {};

// A write in place that stops part-way (a copy-on-write file system out of room,
// a device error) fails with that errno and is undone: the old bytes, kept before
// the write, go back, and every name of the file shows the old level.
TEST_P(ShortWriteInPlace, LeavesTheOldLevel) {
  const ShortWriteCase& c = GetParam();
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  const Bytes old = LevelBytes();
  testsupport::WriteFile("Level001.lvl", old);
  ASSERT_EQ(link("Level001.lvl", "second-name.lvl"), 0);
  {
    ArmedFault armed({FaultAt::Write, c.errnum, c.bytesBefore, 1});
    EXPECT_EQ(WriteFailsWith("Level001.lvl", LevelBytes({{5, 2, Gold}}), {c.errnum}), "");
  }
  EXPECT_EQ(ReadFile("Level001.lvl"), old);
  EXPECT_EQ(ReadFile("second-name.lvl"), old);
  EXPECT_EQ(Entries("."), (std::vector<std::string>{"Level001.lvl", "second-name.lvl"}));
}

INSTANTIATE_TEST_SUITE_P(Rows, ShortWriteInPlace,
                         ::testing::Values(ShortWriteCase{"device error after 4000 bytes", EIO, 4000},
                                           ShortWriteCase{"no room after two pages", ENOSPC, 8192}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

// The finding as it was met: nobody's level in root's 0755 directory, written in
// place under ulimit -f 4, fails with EFBIG; without the limit it is written.
TEST(SaveLimits, NobodysLevelInRootsDirectoryUnderAFileSizeLimit) {
  if (geteuid() != 0) GTEST_SKIP() << "nobody's level in root's directory needs root";
  ScratchDirectory scratch;
  WorkingDirectory inScratch{scratch.Path()};
  ASSERT_EQ(mkdir("ro", 0755), 0);
  const Bytes old = LevelBytes();
  const Bytes edited = LevelBytes({{5, 2, Gold}});
  testsupport::WriteFile("ro/level.lvl", old);
  ASSERT_EQ(chown("ro/level.lvl", testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  EXPECT_EQ(RunInChild(As::Nobody,
                       [&] {
                         const rlimit fourKiB{4096, 4096};
                         setrlimit(RLIMIT_FSIZE, &fourKiB);
                         return WriteFailsWith("ro/level.lvl", edited, {EFBIG});
                       }),
            "");
  EXPECT_EQ(ReadFile("ro/level.lvl"), old);
  EXPECT_EQ(RunInChild(As::Nobody, [&] { return WriteSucceeds("ro/level.lvl", edited); }), "");
  EXPECT_EQ(ReadFile("ro/level.lvl"), edited);
}

}  // namespace
}  // namespace leveleditor
