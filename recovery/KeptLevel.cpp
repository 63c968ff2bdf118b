#include "KeptLevel.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "LevelFileFormat.h"
#include "LevelReader.h"

namespace leveleditor {
namespace {

constexpr std::string_view Header = "leveleditor kept level 1\n";

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};  // NOLINT: bytes seen as characters
}

}  // namespace

std::vector<std::uint8_t> EncodeKeptLevel(const KeptLevel& kept) {
  const std::string head = std::string(Header) + std::to_string(kept.name.size()) + "\n" + kept.name;
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  const LevelFileBytes level = EncodeLevel(kept.grid);
  bytes.insert(bytes.end(), level.begin(), level.end());
  return bytes;
}

std::optional<KeptLevel> DecodeKeptLevel(std::span<const std::uint8_t> bytes) {
  const std::string_view text = AsText(bytes);
  if (!text.starts_with(Header)) return std::nullopt;
  const std::string_view rest = text.substr(Header.size());
  const std::size_t lineEnd = rest.find('\n');
  if (lineEnd == std::string_view::npos || lineEnd == 0 || lineEnd > 4) return std::nullopt;
  std::size_t nameSize = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + lineEnd, nameSize);
  if (error != std::errc() || end != rest.data() + lineEnd || nameSize > KeptNameLimit) return std::nullopt;
  if (rest.size() != lineEnd + 1 + nameSize + LevelFileSize) return std::nullopt;

  KeptLevel kept;
  kept.name = std::string(rest.substr(lineEnd + 1, nameSize));
  if (kept.name.find('\0') != std::string::npos) return std::nullopt;
  const LevelReport report = InspectLevel(bytes.last(LevelFileSize));
  if (!report.Valid()) return std::nullopt;
  kept.grid = *report.grid;
  return kept;
}

std::size_t KeptFileLimit() { return Header.size() + 5 + KeptNameLimit + LevelFileSize; }

}  // namespace leveleditor
