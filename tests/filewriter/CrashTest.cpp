// Writes killed with SIGKILL at random instants: a driver process writes two
// levels' bytes in turn, in a loop, until it is killed (alone, or with its whole
// process group); then the file must hold, byte for byte, the level it held before
// or one of the two, and no temporary file may remain. Every write that is not
// killed must succeed. Prints its figures.

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "FileContents.h"
#include "LevelBytes.h"
#include "LoopFileSystem.h"
#include "OtherUser.h"
#include "ScratchDirectory.h"
#include "ShellCommand.h"
#include "WriteFile.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::Gold;
using testing::LevelBytes;
using testing::Snake;
using testing::Wall;
using testsupport::Entries;
using testsupport::NobodyGroup;
using testsupport::NobodyUser;
using testsupport::ReadFile;
using testsupport::ScratchDirectory;
using testsupport::WorkingDirectory;
using Bytes = std::vector<std::uint8_t>;

// A few hundred kills for each kind of target. Under the sanitizers, where every
// fork of the test copies their large mappings, a hundred: that pass looks for
// memory errors, and the normal build makes the full count.
#ifdef LEVELEDITOR_SANITIZED_BUILD
constexpr int KillsPerKind = 100;
#else
constexpr int KillsPerKind = 300;
#endif

enum class Kind {
  OwnFile,
  OtherUsersFileInStickyDirectory,
  ReadOnlyDirectory,
  SymbolicLink,
  BindMountedFile,
  AppendOnlyDirectory,
  ClonedOnBtrfs
};

struct KindCase {
  const char* what;
  Kind kind;
  const char* name;
  bool groupKilled = false;  // the kill meets the driver's whole process group
  friend void PrintTo(const KindCase& c, std::ostream* os) { *os << c.what; }
};

// What the driver tells the test through memory both share.
struct DriverState {
  std::atomic<int> inSave{0};
  std::atomic<long> saves{0};
  std::atomic<int> failures{0};
  char lastFailure[128]{};
};

struct Figures {
  int kills = 0;
  int killsDuringSave = 0;
  int tornFiles = 0;
  int temporariesLeft = 0;
  long saves = 0;
  int failedSaves = 0;
};

class CrashTest : public ::testing::TestWithParam<KindCase> {
 protected:
  void SetUp() override {
    state = static_cast<DriverState*>(
        mmap(nullptr, sizeof(DriverState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(state, MAP_FAILED);
    new (state) DriverState();
    // A save killed while writing in place finishes in a child of the driver's:
    // it comes back to this process when the driver dies, to be waited for.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  }
  void TearDown() override {
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    munmap(state, sizeof(DriverState));
  }

  // Writes `first` and `second` in turn to `path` until killed.
  [[noreturn]] void Drive(const std::string& path, bool asNobody) {
    if (asNobody && !testsupport::BecomeUser(NobodyUser, NobodyGroup)) _exit(2);
    for (long n = 0;; ++n) {
      state->inSave.store(1);
      const WriteResult result = WriteFile(path, n % 2 == 0 ? first : second, WriteMode::Replace);
      if (result.errnum != 0 || result.notRegularFile) {
        state->failures.fetch_add(1);
        const std::string failure = testing::Describe(result);
        std::strncpy(state->lastFailure, failure.c_str(), sizeof state->lastFailure - 1);
      }
      state->inSave.store(0);
      state->saves.fetch_add(1);
    }
  }

  // Undone before the scratch directory goes: the bind mount, the append-only flag.
  struct Restore {
    std::string& unmount;
    std::string& appendOnly;
    ~Restore() {
      if (!unmount.empty()) umount(unmount.c_str());
      if (!appendOnly.empty()) testsupport::RunsQuietly("chattr -a " + appendOnly);
    }
  };

  // The scratch directory goes on a tmpfs where there is one: a kill strikes the
  // page cache alike on every file system, and without a disk's flushes the kills
  // land among many more saves.
  ScratchDirectory scratch{ScratchDirectory::On::Tmpfs};
  WorkingDirectory inScratch{scratch.Path()};
  std::string unmount, appendOnly;
  Restore restore{unmount, appendOnly};
  const Bytes initial = LevelBytes();
  const Bytes first = LevelBytes({{5, 2, Gold}});
  const Bytes second = LevelBytes({{5, 2, Wall}, {30, 20, Snake}});
  DriverState* state = nullptr;
};

TEST_P(CrashTest, KilledSavesLeaveTheOldOrTheNewLevel) {
  const Kind kind = GetParam().kind;
  const bool root = geteuid() == 0;
  if (kind == Kind::OtherUsersFileInStickyDirectory && !root) GTEST_SKIP() << "another user's file needs root";
  if (kind == Kind::BindMountedFile && !root) GTEST_SKIP() << "a bind mount needs root";
  if (kind == Kind::AppendOnlyDirectory && !root) GTEST_SKIP() << "chattr +a needs root";
  std::optional<testsupport::LoopFileSystem> btrfs;
  if (kind == Kind::ClonedOnBtrfs) {
    btrfs.emplace("btrfs", "btrfs.img", "levels");
    if (!btrfs->WhyNot().empty()) GTEST_SKIP() << btrfs->WhyNot();
  }

  // The file saved (`path`), the directory that holds it, and who saves.
  std::string path = "levels/Level001.lvl";
  std::string directory = "levels";
  bool asNobody = false;
  if (kind != Kind::ClonedOnBtrfs) {
    ASSERT_EQ(mkdir("levels", 0755), 0);
  }
  testsupport::WriteFile(path, initial);
  std::vector<std::string> expectedEntries = {"Level001.lvl"};
  switch (kind) {
    case Kind::OwnFile: break;
    case Kind::OtherUsersFileInStickyDirectory:
      // The directory is theirs too: another user's file in root's shared
      // directory would be refused as a planted one.
      ASSERT_EQ(chmod("levels", 01777), 0);
      ASSERT_EQ(chown("levels", NobodyUser, NobodyGroup), 0);
      ASSERT_EQ(chown(path.c_str(), NobodyUser, NobodyGroup), 0);
      ASSERT_EQ(chmod(path.c_str(), 0640), 0);
      break;
    case Kind::ReadOnlyDirectory:
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
      ASSERT_EQ(chmod("levels", 0555), 0);
      asNobody = root;  // root may write any directory
      break;
    case Kind::SymbolicLink:
      ASSERT_EQ(symlink(path.c_str(), "link.lvl"), 0);
      path = "link.lvl";
      break;
    case Kind::BindMountedFile:
      testsupport::WriteFile("mounted.lvl", initial);
      if (mount("mounted.lvl", path.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        GTEST_SKIP() << "cannot bind-mount a file here: " << std::strerror(errno);
      }
      unmount = path;
      break;
    case Kind::AppendOnlyDirectory:
      if (!testsupport::RunsQuietly("chattr +a levels")) GTEST_SKIP() << "no append-only directories here";
      appendOnly = "levels";
      break;
    case Kind::ClonedOnBtrfs:
      // A second name keeps the level in place; the new level is cloned over it.
      ASSERT_EQ(link(path.c_str(), "levels/Level001-also.lvl"), 0);
      expectedEntries = {"Level001-also.lvl", "Level001.lvl"};
      break;
  }
  const std::string file = directory + "/Level001.lvl";
  struct stat before {};
  ASSERT_EQ(stat(file.c_str(), &before), 0);
  const std::vector<Bytes> whole = {initial, first, second};

  std::mt19937 random(12345);
  Figures figures;
  double windowMicroseconds = 2000;  // kills fall uniformly within it, adjusted to cover a few saves
  for (int k = 0; k < KillsPerKind; ++k) {
    state->inSave.store(0);
    state->saves.store(0);
    const pid_t driver = fork();
    ASSERT_GE(driver, 0);
    if (driver == 0) {
      if (GetParam().groupKilled) setpgid(0, 0);
      Drive(path, asNobody);
    }
    if (GetParam().groupKilled) setpgid(driver, driver);  // before the kill, whoever runs first
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<long>(0, static_cast<long>(windowMicroseconds))(random)));
    kill(GetParam().groupKilled ? -driver : driver, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(driver, &status, 0), driver);
    const bool duringSave = state->inSave.load() != 0;
    // Wait for a write in place that outlives the driver, then look.
    while (waitpid(-1, &status, 0) > 0) {
    }
    const long saves = state->saves.load();
    ++figures.kills;
    figures.saves += saves;
    if (duringSave) ++figures.killsDuringSave;
    if (saves == 0) windowMicroseconds *= 1.3;
    if (saves > 6) windowMicroseconds *= 0.8;

    const Bytes now = ReadFile(file);
    if (std::find(whole.begin(), whole.end(), now) == whole.end()) ++figures.tornFiles;
    const std::vector<std::string> entries = Entries(directory);
    if (entries != expectedEntries) {
      for (const std::string& name : entries) {
        if (std::find(expectedEntries.begin(), expectedEntries.end(), name) != expectedEntries.end()) continue;
        ++figures.temporariesLeft;
        (void)std::remove((directory + "/" + name).c_str());
      }
    }
  }
  figures.failedSaves = state->failures.load();

  std::cout << "[ figures  ] " << GetParam().what << ": kills " << figures.kills << ", during a save "
            << figures.killsDuringSave << ", torn files " << figures.tornFiles << ", temporary files left "
            << figures.temporariesLeft << ", saves completed " << figures.saves << ", failed saves "
            << figures.failedSaves << std::endl;
  RecordProperty("kills", figures.kills);
  RecordProperty("killsDuringSave", figures.killsDuringSave);
  RecordProperty("tornFiles", figures.tornFiles);
  RecordProperty("temporariesLeft", figures.temporariesLeft);

  EXPECT_EQ(figures.tornFiles, 0);
  EXPECT_EQ(figures.temporariesLeft, 0);
  EXPECT_EQ(figures.failedSaves, 0) << state->lastFailure;
  // The figures mean something only if many kills struck saves under way.
  EXPECT_GE(figures.killsDuringSave, figures.kills / 4);

  // What the file was, it still is: owner, group and mode.
  struct stat after {};
  ASSERT_EQ(stat(file.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  if (kind == Kind::SymbolicLink) {
    struct stat link {};
    ASSERT_EQ(lstat("link.lvl", &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(Entries("."), (std::vector<std::string>{"levels", "link.lvl"}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, CrashTest,
    ::testing::Values(KindCase{"own file", Kind::OwnFile, "OwnFile"},
                      KindCase{"another user's file in a sticky directory", Kind::OtherUsersFileInStickyDirectory,
                               "OtherUsersFile"},
                      KindCase{"read-only directory, in place", Kind::ReadOnlyDirectory, "ReadOnlyDirectory"},
                      KindCase{"symbolic link", Kind::SymbolicLink, "SymbolicLink"},
                      KindCase{"bind-mounted file, in place", Kind::BindMountedFile, "BindMountedFile"},
                      KindCase{"append-only directory, in place", Kind::AppendOnlyDirectory, "AppendOnlyDirectory"},
                      KindCase{"btrfs, a second name, cloned in place", Kind::ClonedOnBtrfs, "ClonedOnBtrfs"},
                      KindCase{"own file, the process group killed", Kind::OwnFile, "OwnFileGroupKilled", true},
                      KindCase{"read-only directory, in place, the process group killed", Kind::ReadOnlyDirectory,
                               "ReadOnlyDirectoryGroupKilled", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace leveleditor
