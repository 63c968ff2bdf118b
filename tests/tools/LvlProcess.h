#pragma once
// Running the real lvl executable in a scratch directory and capturing what it
// prints, for tests that look at it from the outside as a user would.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace leveleditor::lvltest {

// A fresh directory under the system's temporary directory, removed again with
// everything in it. Readable and searchable by every user, so that a child
// running as another user can reach the files meant for it.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // Every regular file below the directory, by its path relative to it, with its
  // contents; directories are listed with the contents "<dir>".
  std::map<std::string, std::string> Snapshot() const;

 private:
  std::filesystem::path path_;
};

// Exit codes of the child when it could not become the program; lvl itself uses 0-2.
inline constexpr int ExitUserSwitchFailed = 125;
inline constexpr int ExitExecFailed = 127;

struct LvlResult {
  std::string out;
  std::string err;
  int status = -1;                 // the exit status, or 128 + signal number
  std::size_t inputAccepted = 0;   // how much of `input` lvl took before it closed its end
};

// The lvl executable under test.
std::filesystem::path LvlProgram();

// Runs `program` with `args` (after the program's name) in `directory` and waits
// for it. Standard input is a pipe that delivers `input`, fed while the output is
// read so that neither side can block the other. With `user` set, the program
// runs as that user and group instead of the test's.
LvlResult RunLvl(const std::vector<std::string>& args, const std::filesystem::path& directory,
                 const std::string& input = "", std::optional<uid_t> user = std::nullopt,
                 const std::filesystem::path& program = LvlProgram());

// The user that owns nothing here: its files cannot be read without permission.
inline constexpr uid_t NobodyUser = 65534;

}  // namespace leveleditor::lvltest
