// Writing as an adversary meets it: a full disk, a directory the user may not
// write, links and FIFOs planted where lvl new is to create its file.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FileContents.h"
#include "LvlProcess.h"
#include "TestLevel.h"

namespace leveleditor::lvltest {
namespace {

namespace fs = std::filesystem;

// A 16 KiB tmpfs holds four pages; a level takes three. With one page left
// free, no level can be written into it.
TEST(LvlWrite, FullDiskIsReportedInTheSystemsWords) {
  ScratchDirectory scratch;
  if (const std::string why = testsupport::MountSmallTmpfs(scratch / "full"); !why.empty()) GTEST_SKIP() << why;
  const std::string filler(std::size_t{3} * 4096, 'x');
  scratch.Write("full/filler", filler);
  scratch.Write("blank.txt", TestLevel::Blank().Text());

  const LvlResult created = RunLvl({"new", "full/fresh.lvl"}, scratch.Path());
  EXPECT_EQ(created.out, "");
  EXPECT_EQ(created.err, "lvl: cannot write 'full/fresh.lvl': No space left on device\n");
  EXPECT_EQ(created.status, 2);

  const LvlResult made = RunLvl({"make", "blank.txt", "full/filler"}, scratch.Path());
  EXPECT_EQ(made.err, "lvl: cannot write 'full/filler': No space left on device\n");
  EXPECT_EQ(made.status, 2);

  const LvlResult forced = RunLvl({"new", "--force", "full/filler"}, scratch.Path());
  EXPECT_EQ(forced.err, "lvl: cannot write 'full/filler': No space left on device\n");
  EXPECT_EQ(forced.status, 2);

  // Nothing of the failed new is left, and the filler is as it was.
  EXPECT_EQ(testsupport::Entries(scratch / "full"), std::vector<std::string>{"filler"});
  EXPECT_EQ(scratch.Read("full/filler"), filler);
  EXPECT_EQ(::umount((scratch / "full").c_str()), 0);
}

TEST(LvlWrite, FullStandardOutputIsTrouble) {
  ScratchDirectory scratch;
  const LvlResult result = RunLvl({"-c", "exec \"$0\" new - > /dev/full", LvlProgram().string()}, scratch.Path(), "",
                                  std::nullopt, "/bin/sh");
  EXPECT_EQ(result.err, "lvl: cannot write to standard output: No space left on device\n");
  EXPECT_EQ(result.status, 2);
}

TEST(LvlWrite, DirectoryTheUserMayNotWriteIsReported) {
  ScratchDirectory scratch;
  fs::create_directory(scratch / "locked");
  fs::permissions(scratch / "locked", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Root writes anywhere.
  const auto [user, program] = PrepareUnprivilegedLvl(scratch);
  const LvlResult created = RunLvl({"new", "locked/fresh.lvl"}, scratch.Path(), "", user, program);
  if (created.status == ExitUserSwitchFailed || created.status == ExitExecFailed) {
    GTEST_SKIP() << "cannot run lvl as an unprivileged user here: " << created.err;
  }
  EXPECT_EQ(created.err, "lvl: cannot create 'locked/fresh.lvl': Permission denied\n");
  EXPECT_EQ(created.status, 2);

  const LvlResult forced = RunLvl({"new", "--force", "locked/fresh.lvl"}, scratch.Path(), "", user, program);
  EXPECT_EQ(forced.err, "lvl: cannot write 'locked/fresh.lvl': Permission denied\n");
  EXPECT_EQ(forced.status, 2);
  EXPECT_TRUE(fs::is_empty(scratch / "locked"));
}

// Limits a launcher can hand down through exec: with ulimit -f 4 a level does not
// fit, and lvl says so instead of dying of SIGXFSZ (status 153), leaving the file
// as it was; with SIGCHLD ignored a save that succeeded says so (exit 0).
struct InheritedCase {
  const char* what;
  const char* launcher;  // a shell line; "$0" is lvl, "$1" the level text
  int status;
  const char* err;
  bool replaced;
};

TEST(LvlWrite, LimitsHandedDownThroughExec) {
  const InheritedCase cases[] = {
      {"ulimit -f 4", "ulimit -f 4; exec \"$0\" make \"$1\" level.lvl", 2,
       "lvl: cannot write 'level.lvl': File too large\n", false},
      {"SIGCHLD ignored",
       "exec python3 -c 'import os, signal, sys; signal.signal(signal.SIGCHLD, signal.SIG_IGN); "
       "os.execv(sys.argv[1], sys.argv[1:])' \"$0\" make \"$1\" level.lvl",
       0, "", true},
  };
  for (const InheritedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    TestLevel gold = TestLevel::Blank();
    gold.Set(5, 2, 5);
    scratch.Write("gold.txt", gold.Text());
    scratch.Write("level.lvl", TestLevel::Blank().Bytes());
    const LvlResult result =
        RunLvl({"-c", c.launcher, LvlProgram().string(), "gold.txt"}, scratch.Path(), "", std::nullopt, "/bin/sh");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(scratch.Read("level.lvl"), c.replaced ? gold.Bytes() : TestLevel::Blank().Bytes());
  }
}

// Targets that are not a file with a name: each reported for what it is, never as
// "Resource temporarily unavailable". A pipe behind /dev/stdout is not a regular
// file, which lvl refuses as it refuses FIFOs (see NoRegularFileIsRefusedForWhatItIs);
// a descriptor of a deleted file has no name to save under.
TEST(LvlWrite, TargetsWithoutANameAreReportedForWhatTheyAre) {
  const InheritedCase cases[] = {
      {"a pipe as /dev/stdout", "(\"$0\" make \"$1\" /dev/stdout; echo \"exit $?\" >&2) | cat", 0,
       "lvl: cannot write '/dev/stdout': not a regular file\nexit 2\n", false},
      {"a deleted file's descriptor", "exec 3>deleted.lvl && rm deleted.lvl && exec \"$0\" make \"$1\" /dev/fd/3", 2,
       "lvl: cannot write '/dev/fd/3': No such file or directory\n", false},
  };
  for (const InheritedCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch;
    scratch.Write("gold.txt", TestLevel::Blank().Text());
    scratch.Write("level.lvl", TestLevel::Blank().Bytes());
    const LvlResult result =
        RunLvl({"-c", c.launcher, LvlProgram().string(), "gold.txt"}, scratch.Path(), "", std::nullopt, "/bin/sh");
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.status, c.status);
  }
}

// An OUT that is a FIFO, a socket or a device is refused without being opened
// for writing, for what it is: not a regular file. It stays what it was.
TEST(LvlWrite, NoRegularFileIsRefusedForWhatItIs) {
  ScratchDirectory scratch;
  scratch.Write("gold.txt", TestLevel::Blank().Text());
  ASSERT_EQ(::mkfifo((scratch / "fifo.lvl").c_str(), 0666), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = (scratch / "socket.lvl").string();
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  for (const std::string target : {"fifo.lvl", "socket.lvl", "/dev/null"}) {
    SCOPED_TRACE(target);
    struct stat before {};
    ASSERT_EQ(::stat((target.front() == '/' ? fs::path(target) : scratch / target).c_str(), &before), 0);
    for (const char* command : {"make", "new"}) {
      SCOPED_TRACE(command);
      const std::vector<std::string> args = command == std::string("make")
                                                ? std::vector<std::string>{"make", "gold.txt", target}
                                                : std::vector<std::string>{"new", "--force", target};
      const LvlResult result = RunLvl(args, scratch.Path());
      EXPECT_EQ(result.err, "lvl: cannot write '" + target + "': not a regular file\n");
      EXPECT_EQ(result.out, "");
      EXPECT_EQ(result.status, 2);
    }
    struct stat after {};
    ASSERT_EQ(::stat((target.front() == '/' ? fs::path(target) : scratch / target).c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_rdev, before.st_rdev);
  }
  ::close(sock);
}

// new takes its name with O_EXCL: a planted symbolic link, even a dangling one,
// and a FIFO are existing files, refused at once without following or opening them.
TEST(LvlWrite, NewLeavesPlantedFilesAlone) {
  ScratchDirectory scratch;
  fs::create_symlink(scratch / "elsewhere.lvl", scratch / "dangling.lvl");
  scratch.Write("victim", "precious");
  fs::create_symlink(scratch / "victim", scratch / "link.lvl");
  ASSERT_EQ(::mkfifo((scratch / "fifo.lvl").c_str(), 0644), 0);

  for (const char* name : {"dangling.lvl", "link.lvl", "fifo.lvl"}) {
    SCOPED_TRACE(name);
    const LvlResult result = RunLvl({"new", name}, scratch.Path());
    EXPECT_EQ(result.err, "lvl: cannot create '" + std::string(name) + "': File exists (--force replaces it)\n");
    EXPECT_EQ(result.status, 2);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(scratch / "elsewhere.lvl")));
  EXPECT_EQ(scratch.Read("victim"), "precious");
  EXPECT_TRUE(fs::is_fifo(scratch / "fifo.lvl"));
}

}  // namespace
}  // namespace leveleditor::lvltest
