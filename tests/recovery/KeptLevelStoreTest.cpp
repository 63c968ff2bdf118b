// The folder of kept levels: each editor's slot, taking levels back, the newest
// ten, and what the folder does to files that are no kept level. Several stores in
// one process stand for several editors: their locks exclude each other as those
// of separate processes do.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FileContents.h"
#include "IoError.h"
#include "KeptLevel.h"
#include "KeptLevelStore.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testsupport::ScratchDirectory;

KeptLevel LevelWithGoldAt(int column, std::string name = "Level001") {
  KeptLevel kept{std::move(name), {}};
  kept.grid.Reset();
  kept.grid.Set({column, 5}, 5);
  return kept;
}

class KeptLevelStoreTest : public ::testing::Test {
 protected:
  std::string Folder() const { return (scratch / "state" / "leveleditor").string(); }

  // The files of the folder with the given ending.
  std::vector<std::string> FilesEndingIn(const std::string& ending) const {
    std::vector<std::string> names;
    if (!std::filesystem::exists(Folder())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
      const std::string name = entry.path().filename().string();
      if (name.ends_with(ending)) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The kept levels on disk, in no particular order.
  std::vector<KeptLevel> KeptOnDisk() const {
    std::vector<KeptLevel> levels;
    for (const std::string& name : FilesEndingIn(".kept")) {
      const std::string bytes = scratch.Read("state/leveleditor/" + name);
      const auto kept = DecodeKeptLevel(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
      if (kept) levels.push_back(*kept);
    }
    return levels;
  }

  ScratchDirectory scratch;
};

TEST_F(KeptLevelStoreTest, OneSlotIsWrittenReplacedAndForgotten) {
  KeptLevelStore store(Folder());
  EXPECT_FALSE(store.HasKept());
  store.Forget();  // nothing kept: nothing to do
  EXPECT_FALSE(std::filesystem::exists(Folder()));

  store.Keep(LevelWithGoldAt(3));
  EXPECT_TRUE(store.HasKept());
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(3)});
  store.Keep(LevelWithGoldAt(4, std::string("bad\xff", 4)));
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(4, std::string("bad\xff", 4))});
  EXPECT_EQ(FilesEndingIn(".kept").size(), 1u);
  store.Forget();
  EXPECT_TRUE(FilesEndingIn(".kept").empty());
  EXPECT_FALSE(store.HasKept());
}

TEST_F(KeptLevelStoreTest, FoldersMadeArePrivateToTheirOwner) {
  KeptLevelStore store(Folder());
  store.Keep(LevelWithGoldAt(3));
  for (const std::filesystem::path& folder : {scratch / "state", scratch / "state" / "leveleditor"}) {
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
  }
}

TEST_F(KeptLevelStoreTest, ALevelHeldByARunningEditorIsNeitherOfferedNorCounted) {
  KeptLevelStore editing(Folder());
  editing.Keep(LevelWithGoldAt(3));
  KeptLevelStore other(Folder());
  EXPECT_EQ(other.CountAvailable(), 0u);
  EXPECT_FALSE(other.TakeNewest().has_value());

  // Once the first editor lets go (it ended, or replaced the level), the other
  // takes it, and then holds it against a third.
  editing.Release();
  EXPECT_EQ(other.CountAvailable(), 1u);
  EXPECT_EQ(other.TakeNewest(), LevelWithGoldAt(3));
  KeptLevelStore third(Folder());
  EXPECT_EQ(third.CountAvailable(), 0u);
  EXPECT_FALSE(third.TakeNewest().has_value());
  // Still on disk: taking removes nothing.
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(3)});
}

TEST_F(KeptLevelStoreTest, AnEditorThatEndsLeavesItsLevelForTheNext) {
  {
    KeptLevelStore ended(Folder());
    ended.Keep(LevelWithGoldAt(3));
  }
  KeptLevelStore next(Folder());
  EXPECT_EQ(next.CountAvailable(), 1u);
  EXPECT_EQ(next.TakeNewest(), LevelWithGoldAt(3));
}

TEST_F(KeptLevelStoreTest, TakesTheNewestThenTheOneBeforeAndNeverItsOwn) {
  for (int column = 1; column <= 3; ++column) KeptLevelStore(Folder()).Keep(LevelWithGoldAt(column));
  KeptLevelStore taker(Folder());
  taker.Keep(LevelWithGoldAt(9));  // its own slot, newest of all
  EXPECT_EQ(taker.CountAvailable(), 3u);
  EXPECT_EQ(taker.TakeNewest(), LevelWithGoldAt(3));
  EXPECT_EQ(taker.TakeNewest(), LevelWithGoldAt(2));
  // A slot it let go of is not offered back to it.
  taker.Release();
  EXPECT_EQ(taker.TakeNewest(), LevelWithGoldAt(1));
  EXPECT_FALSE(taker.TakeNewest().has_value());
  // Another editor gets the released one.
  EXPECT_EQ(KeptLevelStore(Folder()).TakeNewest(), LevelWithGoldAt(9));
}

TEST_F(KeptLevelStoreTest, KeepsTheNewestTenAndEveryHeldOne) {
  KeptLevelStore oldestHeld(Folder());
  oldestHeld.Keep(LevelWithGoldAt(1));
  for (int column = 2; column <= 13; ++column) KeptLevelStore(Folder()).Keep(LevelWithGoldAt(column));
  std::vector<int> columns;
  for (const KeptLevel& kept : KeptOnDisk()) {
    for (int column = 1; column <= 13; ++column) {
      if (kept.grid.Get({column, 5}) == 5) columns.push_back(column);
    }
  }
  std::sort(columns.begin(), columns.end());
  EXPECT_EQ(columns, (std::vector<int>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
  // No lock file outlives its kept file.
  EXPECT_EQ(FilesEndingIn(".lock").size(), 11u);
}

TEST_F(KeptLevelStoreTest, ATakenLevelGoesOnceItsNameIsSavedOrKept) {
  KeptLevelStore(Folder()).Keep(LevelWithGoldAt(3, "Level007"));
  KeptLevelStore(Folder()).Keep(LevelWithGoldAt(4, "Level008"));
  KeptLevelStore taker(Folder());
  ASSERT_TRUE(taker.TakeNewest().has_value());
  ASSERT_TRUE(taker.TakeNewest().has_value());
  taker.ForgetTaken("Level007");
  EXPECT_EQ(KeptOnDisk(), std::vector<KeptLevel>{LevelWithGoldAt(4, "Level008")});
  taker.ForgetTaken("Level009");
  EXPECT_EQ(KeptOnDisk().size(), 1u);
}

TEST_F(KeptLevelStoreTest, FilesThatAreNoKeptLevelAreNeverOffered) {
  KeptLevelStore(Folder()).Keep(LevelWithGoldAt(3));
  const std::string older = FilesEndingIn(".kept").at(0);
  // Newer files: one damaged, one a level file, one a folder, one a link.
  const std::string bytes = scratch.Read("state/leveleditor/" + older);
  scratch.Write("state/leveleditor/1-damaged.kept", bytes.substr(0, bytes.size() - 1));
  scratch.Write("state/leveleditor/2-level.kept", bytes.substr(bytes.size() - 10880));
  std::filesystem::create_directory(scratch / "state" / "leveleditor" / "3-folder.kept");
  std::filesystem::create_symlink(older, scratch / "state" / "leveleditor" / "4-link.kept");
  KeptLevelStore taker(Folder());
  EXPECT_EQ(taker.CountAvailable(), 1u);
  EXPECT_EQ(taker.TakeNewest(), LevelWithGoldAt(3));
  EXPECT_FALSE(taker.TakeNewest().has_value());
  // Left as they were.
  EXPECT_EQ(scratch.Read("state/leveleditor/1-damaged.kept"), bytes.substr(0, bytes.size() - 1));
  EXPECT_TRUE(std::filesystem::is_symlink(scratch / "state" / "leveleditor" / "4-link.kept"));
}

TEST_F(KeptLevelStoreTest, AFolderThatCannotBeMadeFailsTheKeepAndNothingElse) {
  scratch.Write("state", "a file where the folder would be");
  KeptLevelStore store(Folder());
  EXPECT_THROW(store.Keep(LevelWithGoldAt(3)), EInOutError);
  EXPECT_FALSE(store.HasKept());
  EXPECT_EQ(store.CountAvailable(), 0u);
  EXPECT_FALSE(store.TakeNewest().has_value());
  EXPECT_EQ(scratch.Read("state"), "a file where the folder would be");
  KeptLevelStore nowhere("");
  EXPECT_THROW(nowhere.Keep(LevelWithGoldAt(3)), EInOutError);
}

}  // namespace
}  // namespace leveleditor
