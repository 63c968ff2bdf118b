// The folders of kept levels: each level's slot, taking levels back, no count that
// removes one, the fallback where a folder cannot take a level, and what the
// folder does with files and folders that are not the user's own. Several stores
// in one process stand for several editors: their locks exclude each other as
// those of separate processes do.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "KeptLevel.h"
#include "KeptLevelStore.h"
#include "OtherUser.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testsupport::ScratchDirectory;

KeptLevel LevelWithGoldAt(int column, std::string name = "Level001") {
  KeptLevel kept{std::move(name), "/levels/Level001.lvl", std::nullopt, {}};
  kept.grid.Reset();
  kept.grid.Set({column, 5}, 5);
  return kept;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class KeptLevelStoreTest : public ::testing::Test {
 protected:
  std::string Folder(const std::string& which = "state") const { return (scratch / which / "leveleditor").string(); }

  // The files of a folder with the given ending.
  std::vector<std::string> FilesEndingIn(const std::string& ending, const std::string& which = "state") const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(Folder(which))) return names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder(which))) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(ending)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The kept levels on disk, in no particular order.
  std::vector<KeptLevel> KeptOnDisk(const std::string& which = "state") const {
    std::vector<KeptLevel> levels;
    for (const std::string& name : FilesEndingIn(".kept", which)) {
      const std::string bytes = scratch.Read(which + "/leveleditor/" + name);
      const auto kept = DecodeKeptLevel(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      if (kept) levels.push_back(*kept);
    }
    return levels;
  }

  // The gold columns of the kept levels on disk, sorted.
  std::vector<int> GoldColumnsOnDisk() const {
    std::vector<int> columns;
    for (const KeptLevel& kept : KeptOnDisk()) {
      for (int column = 1; column < 67; ++column) {
        if (kept.grid.Get({column, 5}) == 5) columns.push_back(column);
      }
    }
    std::sort(columns.begin(), columns.end());
    return columns;
  }

  ScratchDirectory scratch;
};

TEST_F(KeptLevelStoreTest, OneSlotIsWrittenReplacedAndForgotten) {
  KeptLevelStore store(Folder());
  EXPECT_FALSE(store.HasKept(1));
  store.Forget(1);  // nothing kept: nothing to do
  EXPECT_FALSE(std::filesystem::exists(Folder()));

  EXPECT_EQ(store.Keep(1, LevelWithGoldAt(3)).folder, Folder());
  EXPECT_TRUE(store.HasKept(1));
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(3)});
  store.Keep(1, LevelWithGoldAt(4, std::string("bad\xff", 4)));
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(4, std::string("bad\xff", 4))});
  EXPECT_EQ(FilesEndingIn(".kept").size(), 1u);
  // Nothing but the kept file and its lock: no temporary file stays.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 2);
  store.Forget(1);
  EXPECT_TRUE(FilesEndingIn(".kept").empty());
  EXPECT_FALSE(store.HasKept(1));
}

// A file-size limit smaller than a kept level fails the keep with EFBIG rather
// than ending the process with SIGXFSZ; the level kept before stays.
TEST_F(KeptLevelStoreTest, AFileSizeLimitFailsTheKeepWithoutEndingTheProcess) {
  KeptLevelStore store(Folder());
  ASSERT_TRUE(store.Keep(1, LevelWithGoldAt(3)).Kept());
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit fourKiB = before;
  fourKiB.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &fourKiB), 0);
  const KeepOutcome outcome = store.Keep(1, LevelWithGoldAt(4));
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_FALSE(outcome.Kept());
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused.front().second.errnum, EFBIG);
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(3)});
}

TEST_F(KeptLevelStoreTest, EachLevelHasASlotOfItsOwn) {
  KeptLevelStore store(Folder());
  store.Keep(1, LevelWithGoldAt(1));
  store.Keep(2, LevelWithGoldAt(2));
  store.Keep(1, LevelWithGoldAt(3));
  EXPECT_EQ(GoldColumnsOnDisk(), (std::vector<int>{2, 3}));
  store.Forget(2);
  EXPECT_EQ(GoldColumnsOnDisk(), (std::vector<int>{3}));
}

// Nobody else may read a kept level, whatever the umask.
TEST_F(KeptLevelStoreTest, FoldersAndFilesMadeArePrivateToTheirOwner) {
  const mode_t umask = ::umask(0);
  KeptLevelStore store(Folder());
  store.Keep(1, LevelWithGoldAt(3));
  ::umask(umask);
  for (const std::filesystem::path& folder : {scratch / "state", scratch / "state" / "leveleditor"}) {
    EXPECT_EQ(ModeOf(folder), 0700u) << folder;
  }
  for (const std::string& name : FilesEndingIn("")) {
    if (name.ends_with(".kept") || name.ends_with(".lock")) {
      EXPECT_EQ(ModeOf(Folder() + "/" + name), 0600u) << name;
    }
  }
}

TEST_F(KeptLevelStoreTest, ALevelHeldByARunningEditorIsNeitherOfferedNorCounted) {
  KeptLevelStore editing(Folder());
  editing.Keep(1, LevelWithGoldAt(3));
  KeptLevelStore other(Folder());
  EXPECT_EQ(other.CountAvailable(), 0u);
  EXPECT_FALSE(other.TakeNewest(1).has_value());

  // Once the first editor lets go (it ended), the other takes it, and then holds
  // it against a third.
  editing.Release(1);
  EXPECT_EQ(other.CountAvailable(), 1u);
  EXPECT_EQ(other.TakeNewest(1), LevelWithGoldAt(3));
  KeptLevelStore third(Folder());
  EXPECT_EQ(third.CountAvailable(), 0u);
  EXPECT_FALSE(third.TakeNewest(1).has_value());
  // Still on disk: taking removes nothing.
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(3)});
}

TEST_F(KeptLevelStoreTest, AnEditorThatEndsLeavesItsLevelsForTheNext) {
  {
    KeptLevelStore ended(Folder());
    ended.Keep(1, LevelWithGoldAt(3));
    ended.Keep(2, LevelWithGoldAt(4));
  }
  KeptLevelStore next(Folder());
  EXPECT_EQ(next.CountAvailable(), 2u);
  EXPECT_EQ(next.TakeNewest(1), LevelWithGoldAt(4));
  EXPECT_EQ(next.TakeNewest(2), LevelWithGoldAt(3));
}

TEST_F(KeptLevelStoreTest, TakesTheNewestThenTheOneBeforeAndNeverItsOwn) {
  for (int column = 1; column <= 3; ++column) KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(column));
  KeptLevelStore taker(Folder());
  taker.Keep(1, LevelWithGoldAt(9));  // its own slot, newest of all
  EXPECT_EQ(taker.CountAvailable(), 3u);
  EXPECT_EQ(taker.TakeNewest(2), LevelWithGoldAt(3));
  EXPECT_EQ(taker.TakeNewest(3), LevelWithGoldAt(2));
  // A slot it let go of is not offered back to it.
  taker.Release(1);
  EXPECT_EQ(taker.TakeNewest(4), LevelWithGoldAt(1));
  EXPECT_FALSE(taker.TakeNewest(5).has_value());
  // Another editor gets the released one.
  EXPECT_EQ(KeptLevelStore(Folder()).TakeNewest(1), LevelWithGoldAt(9));
  // Looking removed nothing.
  EXPECT_EQ(GoldColumnsOnDisk(), (std::vector<int>{1, 2, 3, 9}));
}

// No count, age or size removes a kept level: 25 levels from 25 editors all stay
// while another editor keeps and takes levels.
TEST_F(KeptLevelStoreTest, NoCountRemovesAKeptLevel) {
  for (int column = 1; column <= 25; ++column) KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(column));
  KeptLevelStore store(Folder());
  for (int key = 1; key <= 5; ++key) store.Keep(100 + key, LevelWithGoldAt(40 + key));
  for (int key = 1; key <= 5; ++key) ASSERT_TRUE(store.TakeNewest(key).has_value());
  std::vector<int> expected;
  for (int column = 1; column <= 25; ++column) expected.push_back(column);
  for (int column = 41; column <= 45; ++column) expected.push_back(column);
  EXPECT_EQ(GoldColumnsOnDisk(), expected);
}

TEST_F(KeptLevelStoreTest, IdenticalKeptLevelsAreKeptOnce) {
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(3));
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(4));
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(3));
  KeptLevelStore taker(Folder());
  EXPECT_EQ(taker.TakeNewest(1), LevelWithGoldAt(3));
  EXPECT_EQ(taker.TakeNewest(2), LevelWithGoldAt(4));
  // The older copy of the first is gone, not offered again.
  EXPECT_FALSE(taker.TakeNewest(3).has_value());
  EXPECT_EQ(GoldColumnsOnDisk(), (std::vector<int>{3, 4}));
  // Levels that differ in their name or file only are different levels.
  KeptLevel renamed = LevelWithGoldAt(3, "Level002");
  KeptLevelStore(Folder()).Keep(1, renamed);
  EXPECT_EQ(KeptLevelStore(Folder()).TakeNewest(1), renamed);
}

TEST_F(KeptLevelStoreTest, FilesThatAreNoKeptLevelAreNeverOffered) {
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(3));
  const std::string older = FilesEndingIn(".kept").at(0);
  // Newer files: one damaged, one a level file, one a folder, one a link.
  const std::string bytes = scratch.Read("state/leveleditor/" + older);
  scratch.Write("state/leveleditor/1-damaged.kept", bytes.substr(0, bytes.size() - 1));
  scratch.Write("state/leveleditor/2-level.kept", bytes.substr(bytes.size() - 10880));
  std::filesystem::create_directory(scratch / "state" / "leveleditor" / "3-folder.kept");
  std::filesystem::create_symlink(older, scratch / "state" / "leveleditor" / "4-link.kept");
  KeptLevelStore taker(Folder());
  EXPECT_EQ(taker.CountAvailable(), 1u);
  EXPECT_EQ(taker.TakeNewest(1), LevelWithGoldAt(3));
  EXPECT_FALSE(taker.TakeNewest(2).has_value());
  // Left as they were.
  EXPECT_EQ(scratch.Read("state/leveleditor/1-damaged.kept"), bytes.substr(0, bytes.size() - 1));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "state" / "leveleditor" / "4-link.kept"));
}

// A kept file that another user planted in the folder is never offered: its name
// could lead a save anywhere.
TEST_F(KeptLevelStoreTest, AKeptFileOfAnotherUserIsNeverOffered) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(3));
  const std::string planted = Folder() + "/" + FilesEndingIn(".kept").at(0);
  ASSERT_EQ(::chown(planted.c_str(), testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  KeptLevelStore taker(Folder());
  EXPECT_EQ(taker.CountAvailable(), 0u);
  EXPECT_FALSE(taker.TakeNewest(1).has_value());
  EXPECT_TRUE(std::filesystem::exists(planted));
}

// Where the first folder cannot take a level, the next one does, and the outcome
// says which and why; a level that moved leaves no copy behind.
TEST_F(KeptLevelStoreTest, AFolderThatCannotTakeTheLevelPassesItOn) {
  scratch.Write("state", "a file where the folder would be");
  KeptLevelStore store(std::vector<std::string>{Folder(), Folder("fallback")});
  const KeepOutcome outcome = store.Keep(1, LevelWithGoldAt(3));
  EXPECT_EQ(outcome.folder, Folder("fallback"));
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused[0].first, Folder());
  EXPECT_EQ(outcome.refused[0].second.errnum, ENOTDIR);
  EXPECT_EQ(outcome.refused[0].second.English(), "Not a directory");
  EXPECT_EQ(KeptOnDisk("fallback"), std::vector<KeptLevel>{LevelWithGoldAt(3)});
  EXPECT_EQ(scratch.Read("state"), "a file where the folder would be");
  // The next start finds it there.
  store.Release(1);
  EXPECT_EQ(KeptLevelStore(std::vector<std::string>{Folder(), Folder("fallback")}).TakeNewest(1), LevelWithGoldAt(3));
}

TEST_F(KeptLevelStoreTest, WhereNoFolderTakesTheLevelTheOutcomeSaysWhy) {
  scratch.Write("state", "a file");
  KeptLevelStore store(Folder());
  const KeepOutcome outcome = store.Keep(1, LevelWithGoldAt(3));
  EXPECT_FALSE(outcome.Kept());
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused[0].second.German(), "Ungültiger Dateiname");
  EXPECT_FALSE(store.HasKept(1));
  EXPECT_EQ(store.CountAvailable(), 0u);
  EXPECT_FALSE(store.TakeNewest(1).has_value());
  KeptLevelStore nowhere("");
  EXPECT_FALSE(nowhere.Keep(1, LevelWithGoldAt(3)).Kept());
}

// A folder that is not the user's alone is not used: not read, not written.
struct ForeignFolder {
  const char* what;
  mode_t mode;
  bool givenToNobody;
  FolderFault::Kind fault;
};

class KeptLevelForeignFolderTest : public KeptLevelStoreTest, public ::testing::WithParamInterface<ForeignFolder> {};

TEST_P(KeptLevelForeignFolderTest, IsNotUsed) {
  const ForeignFolder& folder = GetParam();
  if (folder.givenToNobody && ::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
  // A level kept there while the folder was private, which must not be offered now.
  KeptLevelStore(Folder()).Keep(1, LevelWithGoldAt(3));
  ASSERT_EQ(::chmod(Folder().c_str(), folder.mode), 0);
  if (folder.givenToNobody) {
    ASSERT_EQ(::chown(Folder().c_str(), testsupport::NobodyUser, testsupport::NobodyGroup), 0);
  }
  KeptLevelStore store(std::vector<std::string>{Folder(), Folder("fallback")});
  EXPECT_EQ(store.CountAvailable(), 0u);
  EXPECT_FALSE(store.TakeNewest(1).has_value());
  const KeepOutcome outcome = store.Keep(2, LevelWithGoldAt(4));
  EXPECT_EQ(outcome.folder, Folder("fallback"));
  ASSERT_EQ(outcome.refused.size(), 1u);
  EXPECT_EQ(outcome.refused[0].second.kind, folder.fault);
  EXPECT_EQ(FilesEndingIn(".kept").size(), 1u);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Folders, KeptLevelForeignFolderTest, ::testing::Values(
    ForeignFolder{"WritableByAll", 0777, false, FolderFault::Kind::OthersMayWrite},
    ForeignFolder{"WritableByTheGroup", 0770, false, FolderFault::Kind::OthersMayWrite},
    ForeignFolder{"AnotherUsers", 0700, true, FolderFault::Kind::NotOwned},
    ForeignFolder{"AnotherUsersOpenToAll", 0777, true, FolderFault::Kind::NotOwned}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

struct FoldersCase {
  const char* what;
  const char* stateHome;
  const char* home;
  const char* temporary;
  const char* runtime;
  std::vector<std::string> folders;  // "U" stands for the user's number
};

class KeptLevelFoldersTest : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(KeptLevelFoldersTest, TheStateFolderFirstThenPrivateFoldersElsewhere) {
  const FoldersCase& c = GetParam();
  std::vector<std::string> expected = c.folders;
  for (std::string& folder : expected) {
    if (folder.ends_with("-U")) folder.replace(folder.size() - 1, 1, std::to_string(::geteuid()));
  }
  EXPECT_EQ(KeptLevelFolders(c.stateHome, c.home, c.temporary, c.runtime), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Environments, KeptLevelFoldersTest, ::testing::Values(
    FoldersCase{"All", "/s", "/h", "/t", "/run/user/7", {"/s/leveleditor", "/t/leveleditor-U", "/run/user/7/leveleditor"}},
    FoldersCase{"NoTmpdir", nullptr, "/h", nullptr, "/run/user/7",
                {"/h/.local/state/leveleditor", "/var/tmp/leveleditor-U", "/run/user/7/leveleditor",
                 "/tmp/leveleditor-U"}},
    FoldersCase{"NoHome", nullptr, nullptr, "relative", "relative",
                {"/var/tmp/leveleditor-U", "/tmp/leveleditor-U"}}),
    [](const auto& info) { return std::string(info.param.what); });
// clang-format on

}  // namespace
}  // namespace leveleditor
