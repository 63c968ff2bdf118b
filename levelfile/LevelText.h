#pragma once
// The level as text: 40 lines of 68 characters, row 0 first, one character per
// cell: '#' wall, '$' gold, 'S' snake, '.' empty. What `lvl show` prints and
// `lvl make` reads, and what the editor copies and pastes.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "GridGeometry.h"
#include "LevelGrid.h"
#include "LevelRegion.h"

namespace leveleditor {

// The character of a kind's code, or nothing for a code no kind has.
std::optional<char> CellCharacter(CellCode code);

// The text of a level whose every code is a kind's code; each line ends with "\n".
// A code no kind has is shown as '?', which the parser refuses.
std::string ShowLevel(const LevelGrid& grid);

// The longest text that can hold a level: every line ended with "\r\n".
inline constexpr std::size_t MaxLevelTextSize = std::size_t{GridRows} * (GridColumns + 2);
// How many bytes of a text to read. Everything that a level's text may hold lies
// within MaxLevelTextSize bytes, so the first fault of any longer text lies within
// one byte more: parsing this prefix reports what parsing the whole would.
inline constexpr std::size_t LevelTextReadLimit = MaxLevelTextSize + 1;

// What is wrong at the place of a TextError.
enum class TextFault {
  TextEndsEarly,       // fewer lines than rows; `count` lines were complete
  LineEndsEarly,       // a line with fewer characters than cells; `count` were there
  UnexpectedByte,      // `byte` where a cell was expected
  LoneCarriageReturn,  // a carriage return without a line feed after the last cell
  LineGoesOn,          // a line with more characters than cells
  TextGoesOn,          // more text after the last row
};

struct TextError {
  int line = 0;            // counted from 1
  int column = 0;          // counted from 1, in bytes
  std::size_t offset = 0;  // of the fault in the text, at most its length
  std::string reason;      // "unexpected tab, a cell is one of # $ S ."
  TextFault fault = TextFault::UnexpectedByte;
  int count = 0;          // for TextEndsEarly and LineEndsEarly
  std::uint8_t byte = 0;  // for UnexpectedByte
};

struct ParsedLevel {
  LevelGrid grid;                  // the level, when there is no error
  std::optional<TextError> error;  // the first fault of the text
};

// Reads the text form back. Each line ends with "\n" or "\r\n"; the last line may
// go without. Anything else, a wrong character, a line of another length, another
// number of lines, is an error at the first place where the text goes wrong.
ParsedLevel ParseLevel(std::span<const std::uint8_t> text);

// A part of a level as text: one line of the region's width for each of its rows,
// in the characters of ShowLevel.
std::string ShowRegion(const LevelRegion& region);

// A text that is a rectangle of cells, 1 x 1 up to a whole level: lines of one
// length, each ended with "\n" or "\r\n" (the last may go without), made of the
// characters of ShowLevel. Nothing for any other text.
std::optional<LevelRegion> ParseRegion(std::span<const std::uint8_t> text);

}  // namespace leveleditor
