#include "LevelText.h"

#include <array>
#include <cstdio>
#include <vector>

#include "ObjectKind.h"

namespace leveleditor {
namespace {

struct KindCharacter {
  CellCode code;
  char character;
};

constexpr std::array<KindCharacter, 4> KindCharacters{{
    {WallCode, '#'},
    {GoldCode, '$'},
    {SnakeCode, 'S'},
    {EmptyCode, '.'},
}};

constexpr const char* CellAlphabet = "a cell is one of # $ S .";

std::optional<CellCode> CodeOfCharacter(std::uint8_t character) {
  for (const KindCharacter& kind : KindCharacters) {
    if (static_cast<std::uint8_t>(kind.character) == character) return kind.code;
  }
  return std::nullopt;
}

// Names a byte for a message so that it can be seen even when it is invisible.
std::string DescribeByte(std::uint8_t byte) {
  char hex[8];
  (void)std::snprintf(hex, sizeof hex, "0x%02x", static_cast<unsigned>(byte));
  if (byte == '\t') return "tab";
  if (byte == '\r') return "carriage return";
  if (byte == ' ') return "space";
  if (byte >= 0x80) return std::string("non-ASCII byte ") + hex;
  if (byte < 0x20 || byte == 0x7f) return std::string("control byte ") + hex;
  return std::string("character '") + static_cast<char>(byte) + "'";
}

}  // namespace

std::optional<char> CellCharacter(CellCode code) {
  for (const KindCharacter& kind : KindCharacters) {
    if (kind.code == code) return kind.character;
  }
  return std::nullopt;
}

std::string ShowLevel(const LevelGrid& grid) {
  return ShowRegion(LevelRegion::CopiedFrom(grid, CellRect::WholeGrid()));
}

ParsedLevel ParseLevel(std::span<const std::uint8_t> text) {
  ParsedLevel parsed;
  const std::size_t size = text.size();
  std::size_t offset = 0;

  auto fail = [&](int row, int column, std::string reason, TextFault fault, int count = 0) {
    parsed.error = TextError{row + 1, column + 1, offset, std::move(reason), fault, count, 0};
    if (fault == TextFault::UnexpectedByte) parsed.error->byte = text[offset];
    return parsed;
  };
  auto lineEndsHere = [&] {
    return text[offset] == '\n' || (text[offset] == '\r' && offset + 1 < size && text[offset + 1] == '\n');
  };
  const std::string rowsExpected = " rows, a level has " + std::to_string(GridRows);
  const std::string cellsExpected = " cells, a row has " + std::to_string(GridColumns);

  for (int row = 0; row < GridRows; ++row) {
    if (offset == size)
      return fail(row, 0, "text ends after " + std::to_string(row) + rowsExpected, TextFault::TextEndsEarly, row);
    for (int column = 0; column < GridColumns; ++column) {
      if (offset == size || lineEndsHere()) {
        return fail(row, column, "line ends after " + std::to_string(column) + cellsExpected, TextFault::LineEndsEarly,
                    column);
      }
      const std::optional<CellCode> code = CodeOfCharacter(text[offset]);
      if (!code) {
        return fail(row, column, "unexpected " + DescribeByte(text[offset]) + ", " + CellAlphabet,
                    TextFault::UnexpectedByte);
      }
      parsed.grid.Set({column, row}, *code);
      ++offset;
    }
    if (offset == size) {
      if (row == GridRows - 1) return parsed;  // the last line needs no line end
      return fail(row, GridColumns, "text ends after " + std::to_string(row + 1) + rowsExpected,
                  TextFault::TextEndsEarly, row + 1);
    }
    if (!lineEndsHere()) {
      if (text[offset] == '\r') {
        return fail(row, GridColumns, "unexpected carriage return without a line feed", TextFault::LoneCarriageReturn);
      }
      return fail(row, GridColumns, "line goes on past " + std::to_string(GridColumns) + cellsExpected,
                  TextFault::LineGoesOn);
    }
    offset += text[offset] == '\r' ? 2 : 1;
  }
  if (offset != size) {
    return fail(GridRows, 0, "text goes on past " + std::to_string(GridRows) + rowsExpected, TextFault::TextGoesOn);
  }
  return parsed;
}

std::string ShowRegion(const LevelRegion& region) {
  std::string text;
  text.reserve(static_cast<std::size_t>(region.Height()) * static_cast<std::size_t>(region.Width() + 1));
  for (int row = 0; row < region.Height(); ++row) {
    for (int column = 0; column < region.Width(); ++column) {
      text += CellCharacter(region.At(column, row)).value_or('?');
    }
    text += '\n';
  }
  return text;
}

std::optional<LevelRegion> ParseRegion(std::span<const std::uint8_t> text) {
  // The lines, each without its line end.
  std::vector<std::span<const std::uint8_t>> lines;
  std::size_t start = 0;
  for (std::size_t offset = 0; offset < text.size(); ++offset) {
    if (text[offset] != '\n') continue;
    std::size_t end = offset;
    if (end > start && text[end - 1] == '\r') --end;
    lines.push_back(text.subspan(start, end - start));
    start = offset + 1;
  }
  if (start < text.size()) lines.push_back(text.subspan(start));
  if (lines.empty() || lines.size() > static_cast<std::size_t>(GridRows)) return std::nullopt;
  const std::size_t width = lines.front().size();
  if (width == 0 || width > static_cast<std::size_t>(GridColumns)) return std::nullopt;
  LevelRegion region(static_cast<int>(width), static_cast<int>(lines.size()), EmptyCode);
  for (std::size_t row = 0; row < lines.size(); ++row) {
    if (lines[row].size() != width) return std::nullopt;
    for (std::size_t column = 0; column < width; ++column) {
      const std::optional<CellCode> code = CodeOfCharacter(lines[row][column]);
      if (!code) return std::nullopt;
      region.Set(static_cast<int>(column), static_cast<int>(row), *code);
    }
  }
  return region;
}

}  // namespace leveleditor
