// Kills at random moments: a child editor paints without pause (a long drag, a
// long Shift+arrow run, painting with saves between, new levels of the set one
// after another) and is killed with SIGKILL after a random number of cells, in
// the middle of a stroke, a keep or a save. Every cell it painted more than a
// second before the kill must then be in a kept level of its name or in its
// saved file: a kill loses at most the last second of painting.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "KeptLevel.h"
#include "LevelFileFormat.h"
#include "LevelReader.h"
#include "ScratchDirectory.h"

namespace leveleditor {
namespace {

using testsupport::ScratchDirectory;

// What a kill may lose: the promise to the user.
constexpr std::chrono::milliseconds MostLost{1000};
// The keep interval the child uses, so that the promise is tested many times a run.
constexpr int KeepIntervalMs = 100;

struct Painted {
  std::string level;
  Cell cell;
  std::int64_t at = 0;
};

std::int64_t Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The levels recovered after the kill, by name: every kept level and every saved file.
std::multimap<std::string, LevelGrid> Recovered(const std::filesystem::path& state, const std::filesystem::path& work) {
  std::multimap<std::string, LevelGrid> levels;
  if (std::filesystem::exists(state)) {
    for (const auto& entry : std::filesystem::directory_iterator(state)) {
      if (entry.path().extension() != ".kept") continue;
      if (const auto kept = DecodeKeptLevel(Bytes(entry.path()))) levels.emplace(kept->name, kept->grid);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(work)) {
    if (entry.path().extension() != ".lvl") continue;
    const LevelReport report = InspectLevel(Bytes(entry.path()));
    if (report.Valid()) levels.emplace(entry.path().stem().string(), *report.grid);
  }
  return levels;
}

struct KilledRun {
  std::vector<Painted> painted;
  std::int64_t killedAt = 0;
};

// Starts the child painting `way`, kills it once it reported `cells` cells, and
// returns what it reported.
KilledRun PaintAndKill(const std::string& way, int cells, const ScratchDirectory& scratch) {
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) return {};
  const pid_t child = ::fork();
  if (child == 0) {
    (void)::dup2(output[1], STDOUT_FILENO);
    if (::chdir((scratch / "work").c_str()) != 0) ::_exit(126);
    (void)::setenv("XDG_STATE_HOME", (scratch / "state").c_str(), 1);
    (void)::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
    (void)::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    (void)::unsetenv("XDG_RUNTIME_DIR");
    const std::string interval = std::to_string(KeepIntervalMs);
    ::execl(PAINTING_CHILD, PAINTING_CHILD, way.c_str(), interval.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(output[1]);
  KilledRun run;
  FILE* lines = ::fdopen(output[0], "r");
  char line[512];
  while (static_cast<int>(run.painted.size()) < cells && std::fgets(line, sizeof line, lines) != nullptr) {
    std::istringstream fields(line);
    Painted painted;
    fields >> painted.level >> painted.cell.column >> painted.cell.row >> painted.at;
    run.painted.push_back(painted);
  }
  (void)::kill(child, SIGKILL);
  run.killedAt = Now();
  int status = 0;
  (void)::waitpid(child, &status, 0);
  (void)::fclose(lines);
  return run;
}

struct KillCase {
  std::string way;
  int attempt;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.way << " #" << c.attempt; }

class KillWhilePaintingTest : public ::testing::TestWithParam<KillCase> {};

TEST_P(KillWhilePaintingTest, LosesAtMostTheLastSecond) {
  const KillCase& c = GetParam();
  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  const int cells = std::uniform_int_distribution<int>(300, 900)(random);
  ScratchDirectory scratch;
  std::filesystem::create_directories(scratch / "work");
  std::filesystem::create_directories(scratch / "tmp");
  const KilledRun run = PaintAndKill(c.way, cells, scratch);
  ASSERT_EQ(static_cast<int>(run.painted.size()), cells) << "the child stopped painting";

  const auto recovered = Recovered(scratch / "state" / "leveleditor", scratch / "work");
  const std::int64_t safeBefore = run.killedAt - std::chrono::nanoseconds(MostLost).count();
  int checked = 0;
  std::int64_t newestLost = 0;
  for (const Painted& painted : run.painted) {
    bool found = false;
    const auto [first, last] = recovered.equal_range(painted.level);
    for (auto level = first; level != last && !found; ++level) found = level->second.Get(painted.cell) == 5;
    if (!found) newestLost = std::max(newestLost, run.killedAt - painted.at);
    if (painted.at > safeBefore) continue;
    ++checked;
    EXPECT_TRUE(found) << painted.level << " cell (" << painted.cell.column << ", " << painted.cell.row << "), painted "
                       << (run.killedAt - painted.at) / 1'000'000 << " ms before the kill (seed " << seed << ")";
    if (!found) break;
  }
  EXPECT_GT(checked, 0) << "no cell was painted a second before the kill: nothing was tested";
  std::printf("%s: killed after %d cells; the oldest cell lost was painted %lld ms before the kill\n", c.way.c_str(),
              cells, static_cast<long long>(newestLost / 1'000'000));
}

std::vector<KillCase> Cases() {
  std::vector<KillCase> cases;
  for (const char* way : {"drag", "keys", "save", "newlevel"}) {
    for (int attempt = 1; attempt <= 5; ++attempt) cases.push_back({way, attempt});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Ways, KillWhilePaintingTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.way + std::to_string(info.param.attempt); });

}  // namespace
}  // namespace leveleditor
