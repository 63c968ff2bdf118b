#include "LevelDocument.h"

#include <array>
#include <optional>
#include <utility>

namespace leveleditor {

void LevelDocument::Store(Cell cell, CellCode code) {
  if (!IsInGrid(cell)) return;
  history_.RecordCell(cell, grid_.Get(cell), code);
  grid_.Set(cell, code);
  Notify(std::span<const Cell>(&cell, 1));
  if (changeObserver_) changeObserver_();
}

void LevelDocument::EndStep() {
  const bool changed = history_.OpenStepChanged();
  history_.EndStep();
  if (changed && changeObserver_) changeObserver_();
}

int LevelDocument::ApplyInStep(const CellEdit& edit) {
  // Each cell's code before the edit, where the edit stores into it.
  std::array<std::optional<CellCode>, CellCount> before{};
  std::vector<Cell> stored;
  for (const CellStore& store : edit) {
    if (!IsInGrid(store.cell)) continue;
    const CellCode now = grid_.Get(store.cell);
    if (now == store.code) continue;
    std::optional<CellCode>& first = before[static_cast<std::size_t>(CellIndex(store.cell))];
    if (!first) first = now;
    history_.RecordCell(store.cell, now, store.code);
    grid_.Set(store.cell, store.code);
    stored.push_back(store.cell);
  }
  if (stored.empty()) return 0;
  Notify(stored);
  // Each stored cell once: counted where it ends with another code, then forgotten.
  int changed = 0;
  for (const Cell cell : stored) {
    std::optional<CellCode>& first = before[static_cast<std::size_t>(CellIndex(cell))];
    if (first && *first != grid_.Get(cell)) ++changed;
    first.reset();
  }
  return changed;
}

int LevelDocument::Apply(const CellEdit& edit) {
  BeginStep();
  const int changed = ApplyInStep(edit);
  EndStep();
  return changed;
}

bool DiffersFromOrigin(const LevelGrid& grid, const LevelOrigin& origin) {
  if (origin.base) return grid != *origin.base;
  static const LevelGrid blank = [] {
    LevelGrid level;
    level.Reset();
    return level;
  }();
  return grid != blank;
}

void LevelDocument::SetName(std::string name) {
  name_ = std::move(name);
  if (nameObserver_) nameObserver_(name_);
}

void LevelDocument::RenameInStep(std::string name) {
  history_.RecordName(name_, name);
  SetName(std::move(name));
}

void LevelDocument::ApplyStep(const EditStep& step, bool forward) {
  std::vector<Cell> stored;
  stored.reserve(step.changes.size());
  if (forward) {
    for (const CellChange& change : step.changes) {
      grid_.Set(change.Where(), change.after);
      stored.push_back(change.Where());
    }
  } else {
    for (auto change = step.changes.rbegin(); change != step.changes.rend(); ++change) {
      grid_.Set(change->Where(), change->before);
      stored.push_back(change->Where());
    }
  }
  if (!stored.empty()) Notify(stored);
  if (step.name) SetName(forward ? step.name->after : step.name->before);
}

void LevelDocument::Notify(std::span<const Cell> cells) const {
  if (cellsObserver_) cellsObserver_(cells);
}

}  // namespace leveleditor
