#include "KeptLevel.h"

#include <charconv>
#include <string_view>

#include "LevelFileFormat.h"
#include "LevelReader.h"

namespace leveleditor {
namespace {

constexpr std::string_view HeaderVersion1 = "leveleditor kept level 1\n";
constexpr std::string_view Header = "leveleditor kept level 2\n";

std::string_view AsText(std::span<const std::uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};  // NOLINT: bytes seen as characters
}

void Append(std::vector<std::uint8_t>& bytes, std::string_view text) {
  bytes.insert(bytes.end(), text.begin(), text.end());
}

void AppendLevel(std::vector<std::uint8_t>& bytes, const LevelGrid& grid) {
  const LevelFileBytes level = EncodeLevel(grid);
  bytes.insert(bytes.end(), level.begin(), level.end());
}

void AppendCounted(std::vector<std::uint8_t>& bytes, const std::string& text) {
  Append(bytes, std::to_string(text.size()) + "\n");
  Append(bytes, text);
}

// Reads the parts of a kept file from its front, each only where the rest allows.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool Skip(std::string_view text) {
    if (!AsText(bytes_).starts_with(text)) return false;
    bytes_ = bytes_.subspan(text.size());
    return true;
  }

  // A length line and that many bytes, without a NUL and within KeptNameLimit.
  std::optional<std::string> Counted() {
    const std::string_view text = AsText(bytes_);
    const std::size_t lineEnd = text.find('\n');
    if (lineEnd == std::string_view::npos || lineEnd == 0 || lineEnd > 4) return std::nullopt;
    std::size_t size = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + lineEnd, size);
    if (error != std::errc() || end != text.data() + lineEnd || size > KeptNameLimit) return std::nullopt;
    if (text.size() < lineEnd + 1 + size) return std::nullopt;
    std::string counted(text.substr(lineEnd + 1, size));
    if (counted.find('\0') != std::string::npos) return std::nullopt;
    bytes_ = bytes_.subspan(lineEnd + 1 + size);
    return counted;
  }

  // The bytes of one level file, where they are a valid level.
  std::optional<LevelGrid> Level() {
    if (bytes_.size() < LevelFileSize) return std::nullopt;
    const LevelReport report = InspectLevel(bytes_.first(LevelFileSize));
    if (!report.Valid()) return std::nullopt;
    bytes_ = bytes_.subspan(LevelFileSize);
    return *report.grid;
  }

  bool AtEnd() const { return bytes_.empty(); }

 private:
  std::span<const std::uint8_t> bytes_;
};

std::optional<KeptLevel> DecodeVersion1(Reader& reader) {
  KeptLevel kept;
  std::optional<std::string> name = reader.Counted();
  if (!name) return std::nullopt;
  kept.name = *std::move(name);
  std::optional<LevelGrid> grid = reader.Level();
  if (!grid || !reader.AtEnd()) return std::nullopt;
  kept.grid = *grid;
  return kept;
}

}  // namespace

std::vector<std::uint8_t> EncodeKeptLevel(const KeptLevel& kept) {
  std::vector<std::uint8_t> bytes;
  Append(bytes, Header);
  AppendCounted(bytes, kept.name);
  AppendCounted(bytes, kept.file);
  if (kept.base) {
    Append(bytes, "+\n");
    AppendLevel(bytes, *kept.base);
  } else {
    Append(bytes, "-\n");
  }
  AppendLevel(bytes, kept.grid);
  return bytes;
}

std::optional<KeptLevel> DecodeKeptLevel(std::span<const std::uint8_t> bytes) {
  Reader reader(bytes);
  if (reader.Skip(HeaderVersion1)) return DecodeVersion1(reader);
  if (!reader.Skip(Header)) return std::nullopt;
  KeptLevel kept;
  std::optional<std::string> name = reader.Counted();
  if (!name) return std::nullopt;
  kept.name = *std::move(name);
  std::optional<std::string> file = reader.Counted();
  if (!file || !file->starts_with('/')) return std::nullopt;
  kept.file = *std::move(file);
  if (reader.Skip("+\n")) {
    kept.base = reader.Level();
    if (!kept.base) return std::nullopt;
  } else if (!reader.Skip("-\n")) {
    return std::nullopt;
  }
  std::optional<LevelGrid> grid = reader.Level();
  if (!grid || !reader.AtEnd()) return std::nullopt;
  kept.grid = *grid;
  return kept;
}

std::size_t KeptFileLimit() { return Header.size() + 2 * (5 + KeptNameLimit) + 2 + 2 * LevelFileSize; }

}  // namespace leveleditor
