#include "LevelStats.h"

namespace leveleditor::lvl {

KindCounts CountKinds(const LevelGrid& grid) {
  KindCounts counts{};
  for (int column = 0; column < GridColumns; ++column) {
    for (int row = 0; row < GridRows; ++row) {
      const ObjectKind* kind = FindKindByCode(grid.Get({column, row}));
      if (kind != nullptr) ++counts[static_cast<std::size_t>(kind - ObjectKinds.data())];
    }
  }
  return counts;
}

}  // namespace leveleditor::lvl
