// Writes whose temporary name the file system refuses to remove again: the write
// keeps the outcome it has (the new file under its name stays written; a failed
// replace still fails with its errno and leaves the old file as it was), and one
// line on standard error names the temporary that stays. A removal that fails once
// is tried again. The files hold a level's bytes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FaultInjection.h"
#include "FileContents.h"
#include "LevelBytes.h"
#include "WriteOutcome.h"

namespace leveleditor {
namespace {

using testing::ArmedFault;
using testing::Fault;
using testing::FaultAt;
using testing::WriteFailsWith;
using testing::WriteSucceeds;
using testsupport::Entries;
using testsupport::ReadFile;
using testsupport::StatOf;

// Standard error, sent into a file from construction until Text() or the end.
class StandardErrorInFile {
 public:
  explicit StandardErrorInFile(std::string path) : path_(std::move(path)), saved_(dup(STDERR_FILENO)) {
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved_ < 0 || fd < 0 || dup2(fd, STDERR_FILENO) < 0) ADD_FAILURE() << "cannot send standard error to a file";
    if (fd >= 0) close(fd);
  }
  ~StandardErrorInFile() { Restore(); }
  StandardErrorInFile(const StandardErrorInFile&) = delete;
  StandardErrorInFile& operator=(const StandardErrorInFile&) = delete;

  // What was written to standard error; it goes where it went before from now on.
  std::string Text() {
    Restore();
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_;
};

// A line on standard error as the program writes it.
std::string Line(const std::string& text) { return std::string(program_invocation_short_name) + ": " + text + "\n"; }

// ".leveleditor-" then nine digits then ".tmp". (Without std::regex, whose code
// GCC 12 warns about in the sanitizer build.)
bool IsTemporaryName(const std::string& name) {
  const std::string prefix = ".leveleditor-", suffix = ".tmp";
  if (name.size() != prefix.size() + 9 + suffix.size() || !name.starts_with(prefix) || !name.ends_with(suffix)) {
    return false;
  }
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()),
                     name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                     [](char c) { return c >= '0' && c <= '9'; });
}

// The writes happen in "box", so that the file holding standard error stays out of it.
class LeftTemporaryNameTest : public ::testing::Test, protected testing::EditedLevelInScratch {
 protected:
  void SetUp() override { ASSERT_EQ(mkdir("box", 0755), 0); }
};

// A file system without unnamed files and without RENAME_NOREPLACE (bindfs): a new
// file is linked in under its name and its temporary name removed. Once linked,
// the file holds the whole level under its name, so the save has succeeded; the
// temporary name that stays is a second name of that file, and is reported.
TEST_F(LeftTemporaryNameTest, SecondNameOfANewFileThatCannotBeRemovedIsReported) {
  std::string report;
  {
    const ArmedFault noUnnamedFiles({FaultAt::TmpFile, EOPNOTSUPP, 0});
    const ArmedFault noRenameWithoutReplace({FaultAt::Rename, EINVAL, 0});
    const ArmedFault removalFails({FaultAt::Unlink, EIO, 0});
    StandardErrorInFile standardError("stderr.txt");
    EXPECT_EQ(WriteSucceeds("box/Fresh.lvl", edited), "");
    report = standardError.Text();
  }
  EXPECT_EQ(ReadFile("box/Fresh.lvl"), edited);
  const std::vector<std::string> entries = Entries("box");
  ASSERT_EQ(entries.size(), 2u) << "expected the level and its temporary name";
  const std::string& temporary = entries[0];  // '.' sorts before 'F'
  EXPECT_TRUE(IsTemporaryName(temporary)) << temporary;
  EXPECT_EQ(entries[1], "Fresh.lvl");
  const struct stat saved = StatOf("box/Fresh.lvl");
  const struct stat left = StatOf("box/" + temporary);
  EXPECT_EQ(left.st_ino, saved.st_ino) << "the temporary name is not a name of the saved file";
  EXPECT_EQ(saved.st_nlink, 2u);
  EXPECT_EQ(report, Line("the file is saved, but its temporary name '" + temporary +
                         "' beside it could not be removed and stays as a second name of the file: "
                         "Input/output error"));
}

// A removal that fails once (an error that passes) succeeds on the second try:
// nothing stays, and nothing is reported.
TEST_F(LeftTemporaryNameTest, RemovalThatFailsOnceIsTriedAgain) {
  std::string report;
  {
    const ArmedFault noUnnamedFiles({FaultAt::TmpFile, EOPNOTSUPP, 0});
    const ArmedFault noRenameWithoutReplace({FaultAt::Rename, EINVAL, 0});
    const ArmedFault removalFailsOnce({FaultAt::Unlink, EIO, 0, 1});
    StandardErrorInFile standardError("stderr.txt");
    EXPECT_EQ(WriteSucceeds("box/Fresh.lvl", edited), "");
    report = standardError.Text();
  }
  EXPECT_EQ(ReadFile("box/Fresh.lvl"), edited);
  EXPECT_EQ(Entries("box"), (std::vector<std::string>{"Fresh.lvl"}));
  EXPECT_EQ(StatOf("box/Fresh.lvl").st_nlink, 1u);
  EXPECT_EQ(report, "");
}

// A replace whose rename fails, through a temporary name (no unnamed files) and
// through an unnamed file linked in under one: the save fails and the old file is
// as it was; its errno (EIO) is the rename's. The temporary, which cannot be
// removed, is a file of its own holding the new level, and is reported.
class LeftTemporaryFileTest : public LeftTemporaryNameTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftTemporaryFileTest, TemporaryFileBesideAFailedReplaceIsReported) {
  const bool unnamedFiles = GetParam();
  testsupport::WriteFile("box/Level001.lvl", old);
  const ino_t oldInode = StatOf("box/Level001.lvl").st_ino;
  std::string report;
  {
    std::optional<ArmedFault> noUnnamedFiles;
    if (!unnamedFiles) noUnnamedFiles.emplace(Fault{FaultAt::TmpFile, EOPNOTSUPP, 0});
    const ArmedFault renameFails({FaultAt::Rename, EIO, 0});
    const ArmedFault removalFails({FaultAt::Unlink, EIO, 0});
    StandardErrorInFile standardError("stderr.txt");
    EXPECT_EQ(WriteFailsWith("box/Level001.lvl", edited, {EIO}), "");
    report = standardError.Text();
  }
  EXPECT_EQ(ReadFile("box/Level001.lvl"), old);
  EXPECT_EQ(StatOf("box/Level001.lvl").st_ino, oldInode);
  const std::vector<std::string> entries = Entries("box");
  ASSERT_EQ(entries.size(), 2u) << "expected the level and the temporary file";
  const std::string& temporary = entries[0];
  EXPECT_TRUE(IsTemporaryName(temporary)) << temporary;
  EXPECT_EQ(entries[1], "Level001.lvl");
  EXPECT_EQ(StatOf("box/" + temporary).st_nlink, 1u);
  EXPECT_EQ(ReadFile("box/" + temporary), edited);
  EXPECT_EQ(report, Line("the temporary file '" + temporary +
                         "' beside the file saved to could not be removed: Input/output error"));
}

INSTANTIATE_TEST_SUITE_P(Roads, LeftTemporaryFileTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "UnnamedFile" : "TemporaryName"; });

}  // namespace
}  // namespace leveleditor
