// Any bytes as the text of a level: the parser must either accept exactly the
// texts that `show` prints (up to CRLF line ends and a missing final line end)
// or point at a place inside the text, and the prefix that lvl reads of a long
// text must decide the same as the whole.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "FuzzCheck.h"
#include "LevelText.h"
#include "QuoteName.h"

using namespace leveleditor;
using namespace leveleditor::lvl;

namespace {

bool SameOutcome(const ParsedLevel& a, const ParsedLevel& b) {
  if (a.error.has_value() != b.error.has_value()) return false;
  if (!a.error) return a.grid == b.grid;
  return a.error->line == b.error->line && a.error->column == b.error->column && a.error->offset == b.error->offset &&
         a.error->reason == b.error->reason;
}

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> text(data, size);

  // The same bytes as a file name in a message: quoted, it holds no control
  // character, so it cannot break or fake a line.
  const std::string quoted =
      QuoteName(std::string_view(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 256)));
  FUZZ_REQUIRE(quoted.size() >= 2);
  for (const char c : quoted) FUZZ_REQUIRE(static_cast<unsigned char>(c) >= 0x20 && c != 0x7f);
  const ParsedLevel parsed = ParseLevel(text);
  FUZZ_REQUIRE(SameOutcome(parsed, ParseLevel(text.first(std::min(size, LevelTextReadLimit)))));

  if (parsed.error) {
    const TextError& error = *parsed.error;
    FUZZ_REQUIRE(!error.reason.empty() && error.reason.find('\n') == std::string::npos);
    FUZZ_REQUIRE(error.offset <= size);
    FUZZ_REQUIRE(error.line >= 1 && error.line <= GridRows + 1);
    FUZZ_REQUIRE(error.column >= 1 && error.column <= GridColumns + 1);
    // Line and column name the same place as the offset.
    const auto before = text.first(error.offset);
    const auto lineStart = std::find(before.rbegin(), before.rend(), '\n').base();
    FUZZ_REQUIRE(error.line == 1 + std::count(before.begin(), before.end(), '\n'));
    FUZZ_REQUIRE(error.column == 1 + (before.end() - lineStart));
    return 0;
  }

  FUZZ_REQUIRE(size <= MaxLevelTextSize);
  std::string normalized;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\r' && i + 1 < size && data[i + 1] == '\n') continue;
    normalized += static_cast<char>(data[i]);
  }
  if (normalized.empty() || normalized.back() != '\n') normalized += '\n';
  const std::string shown = ShowLevel(parsed.grid);
  FUZZ_REQUIRE(normalized == shown);
  const ParsedLevel again = ParseLevel(Bytes(shown));
  FUZZ_REQUIRE(!again.error && again.grid == parsed.grid);
  return 0;
}
