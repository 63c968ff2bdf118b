#pragma once
// Level files and texts built byte by byte in the tests and benchmarks,
// independently of the encoder and printer under test: 2720 little-endian 32-bit
// records row by row, and 40 lines of 68 characters. The one place outside the
// level writer that knows the file's layout.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace leveleditor::testsupport {

inline constexpr int Columns = 68;
inline constexpr int Rows = 40;

class TestLevel {
 public:
  // The editor's blank level: every cell empty but the outer ring of walls.
  static TestLevel Blank();
  // Every cell one of the four kinds' codes, drawn from a generator seeded with `seed`.
  static TestLevel Random(std::uint32_t seed);

  void Set(int column, int row, std::int32_t code) { codes_[row * Columns + column] = code; }
  std::int32_t Get(int column, int row) const { return codes_[row * Columns + column]; }

  // The level file's bytes.
  std::string Bytes() const;
  // The text form, each line ended with `lineEnd`.
  std::string Text(const std::string& lineEnd = "\n") const;

 private:
  std::vector<std::int32_t> codes_ = std::vector<std::int32_t>(std::size_t{Columns} * Rows, 0);
};

}  // namespace leveleditor::testsupport
