// Inputs that a table of fixed files cannot hold: a file its reader may not open,
// and a pipe that would never end.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "LeaseHolder.h"
#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

namespace fs = std::filesystem;

TEST(LvlSpecialInput, UnreadableFileIsReportedAndNothingIsWritten) {
  ScratchDirectory scratch;
  scratch.Write("locked.lvl", TestLevel::Blank().Bytes());
  scratch.Write("locked.txt", TestLevel::Blank().Text());
  fs::permissions(scratch / "locked.lvl", fs::perms::none);
  fs::permissions(scratch / "locked.txt", fs::perms::none);

  // Root reads any file regardless of its permission bits.
  const auto [user, program] = PrepareUnprivilegedLvl(scratch);

  const LvlResult check = RunLvl({"check", "locked.lvl"}, scratch.Path(), "", user, program);
  if (check.status == ExitUserSwitchFailed || check.status == ExitExecFailed) {
    GTEST_SKIP() << "cannot run lvl as an unprivileged user here, and root reads every file: " << check.err;
  }
  EXPECT_EQ(check.out, "");
  EXPECT_EQ(check.err, "lvl: cannot open 'locked.lvl': Permission denied\n");
  EXPECT_EQ(check.status, 2);

  // The output goes to standard output so that "nobody" needs no write access
  // to the directory: a refused input must produce nothing at all.
  const LvlResult make = RunLvl({"make", "locked.txt", "-"}, scratch.Path(), "", user, program);
  EXPECT_EQ(make.out, "");
  EXPECT_EQ(make.err, "lvl: cannot open 'locked.txt': Permission denied\n");
  EXPECT_EQ(make.status, 2);
}

// An endless pipe is refused after the first byte too many: lvl closes its end
// long before the test could have filled it.
TEST(LvlSpecialInput, EndlessPipeIsRefusedWithoutReadingItAll) {
  ScratchDirectory scratch;
  const std::string flood(16 << 20, '\0');
  for (const char* command : {"check", "show", "make"}) {
    SCOPED_TRACE(command);
    const std::vector<std::string> args = command == std::string("make")
                                              ? std::vector<std::string>{"make", "-", "out.lvl"}
                                              : std::vector<std::string>{command, "-"};
    const LvlResult result = RunLvl(args, scratch.Path(), flood);
    EXPECT_EQ(result.status, 1);
    EXPECT_LT(result.inputAccepted, flood.size());
    EXPECT_FALSE(fs::exists(scratch / "out.lvl"));
  }
}

// A file whose owner holds a write lease on it: lvl check does not wait the
// kernel's lease-break time (45 s by default) for the owner to let go, but fails at
// once and says why.
TEST(LvlSpecialInput, LeasedFileIsNotWaitedFor) {
  ScratchDirectory scratch;
  scratch.Write("leased.lvl", TestLevel::Blank().Bytes());
  const std::string path = (scratch / "leased.lvl").string();
  const testsupport::LeaseHolder lease(path);
  if (lease.Held()) {
    const auto start = std::chrono::steady_clock::now();
    const LvlResult check = RunLvl({"check", "leased.lvl"}, scratch.Path());
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(check.out, "");
    EXPECT_EQ(check.err,
              "lvl: cannot open 'leased.lvl': Resource temporarily unavailable (another program holds a lease on "
              "it)\n");
    EXPECT_EQ(check.status, 2);
    EXPECT_LT(waited, std::chrono::seconds(10));
  }
  if (!lease.Held()) GTEST_SKIP() << "cannot take a lease on a file here";
}

}  // namespace
}  // namespace leveleditor::lvltest
