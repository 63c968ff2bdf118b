#pragma once
// The four things a cell can be painted with: their codes, the radio buttons that
// choose them and the colours the editor draws them in.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "GridGeometry.h"

namespace leveleditor {

struct Rgb {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend constexpr bool operator==(Rgb, Rgb) = default;
};

inline constexpr Rgb clBlack{0, 0, 0};
inline constexpr Rgb clRed{255, 0, 0};
inline constexpr Rgb clYellow{255, 255, 0};
inline constexpr Rgb clBlue{0, 0, 255};
inline constexpr Rgb clGreen{0, 128, 0};  // the dark green, not (0, 255, 0)
inline constexpr Rgb clWhite{255, 255, 255};

inline constexpr CellCode EmptyCode = 0;
inline constexpr CellCode GoldCode = 5;
inline constexpr CellCode WallCode = 9;
inline constexpr CellCode SnakeCode = 13;

struct ObjectKind {
  std::string_view name;         // English name, for tools and messages
  std::string_view radioButton;  // object name of the editor's radio button
  std::string_view caption;      // the radio button's text
  CellCode code;
  Rgb outline;
  Rgb fill;
};

// In the order in which the editor tests its radio buttons.
inline constexpr std::array<ObjectKind, 4> ObjectKinds{{
    {"wall", "RBMauer", "Mauer", WallCode, clBlack, clRed},
    {"gold", "RBGold", "Gold", GoldCode, clBlack, clYellow},
    {"snake", "RBSchlange", "Schlange", SnakeCode, clBlue, clGreen},
    {"empty", "RBleer", "leer", EmptyCode, clWhite, clWhite},
}};

inline constexpr const ObjectKind& WallKind = ObjectKinds[0];

// The kind with this code, or nothing for a code that no kind has.
constexpr const ObjectKind* FindKindByCode(CellCode code) {
  for (const ObjectKind& kind : ObjectKinds) {
    if (kind.code == code) return &kind;
  }
  return nullptr;
}

}  // namespace leveleditor
