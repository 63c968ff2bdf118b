#include "KindCounts.h"

namespace leveleditor {

KindCounts CountKinds(const LevelGrid& grid) {
  KindCounts counts{};
  grid.ForEachCell([&](Cell, CellCode code) {
    if (const ObjectKind* kind = FindKindByCode(code)) ++counts[static_cast<std::size_t>(kind - ObjectKinds.data())];
  });
  return counts;
}

}  // namespace leveleditor
