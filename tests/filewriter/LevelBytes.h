#pragma once
// What the writer's tests write: the bytes of a level file, 10,880 of them, built
// byte by byte by TestLevel, so that sizes and pages are those of a real save.
// The writer sees only bytes; nothing here needs the level library.

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ScratchDirectory.h"

namespace leveleditor::testing {

// Codes a cell can hold, as the level file stores them.
inline constexpr std::int32_t Gold = 5;
inline constexpr std::int32_t Wall = 9;
inline constexpr std::int32_t Snake = 13;

// A cell of the level and the code it is given.
struct CodeAt {
  int column;
  int row;
  std::int32_t code;
};

// The bytes of the blank level (TestLevel::Blank) with `cells` set.
std::vector<std::uint8_t> LevelBytes(std::initializer_list<CodeAt> cells = {});

// What a write test starts from: a scratch directory made the current one, the
// bytes a file holds before the write (the blank level) and the bytes written
// (the same with gold at (5, 2)).
struct EditedLevelInScratch {
  testsupport::ScratchDirectory scratch;
  testsupport::WorkingDirectory inScratch{scratch.Path()};
  std::vector<std::uint8_t> old = LevelBytes();
  std::vector<std::uint8_t> edited = LevelBytes({{5, 2, Gold}});
};

}  // namespace leveleditor::testing
