#include "EditHistory.h"

#include <array>
#include <utility>

namespace leveleditor {

void EditHistory::BeginStep() {
  EndStep();
  open_.emplace();
}

void EditHistory::RecordCell(Cell cell, CellCode before, CellCode after) {
  if (before == after || !IsInGrid(cell)) return;
  if (!open_) open_.emplace();
  open_->changes.push_back({static_cast<std::uint16_t>(CellIndex(cell)), before, after});
}

void EditHistory::RecordName(std::string before, std::string after) {
  if (before == after) return;
  if (!open_) open_.emplace();
  open_->name = std::make_unique<NameChange>(NameChange{std::move(before), std::move(after)});
}

void EditHistory::RecordDocument(int before, int after) {
  if (before == after) return;
  if (!open_) open_.emplace();
  open_->document = std::make_unique<DocumentChange>(DocumentChange{before, after});
}

namespace {

// Folds the changes of one cell into one, from its first code before to its last
// code after, and drops cells that ended as they began: a drag back and forth over
// the same cells keeps one change each, and a stroke that undid itself none.
void FoldChanges(std::vector<CellChange>& changes) {
  std::array<int, CellCount> slot;
  slot.fill(-1);
  std::vector<CellChange> folded;
  for (const CellChange& change : changes) {
    int& at = slot[change.index];
    if (at < 0) {
      at = static_cast<int>(folded.size());
      folded.push_back(change);
    } else {
      folded[static_cast<std::size_t>(at)].after = change.after;
    }
  }
  std::erase_if(folded, [](const CellChange& change) { return change.before == change.after; });
  folded.shrink_to_fit();
  changes = std::move(folded);
}

}  // namespace

void EditHistory::EndStep() {
  if (!open_) return;
  FoldChanges(open_->changes);
  if (!open_->Empty()) {
    done_.push_back(std::move(*open_));
    undone_.clear();
    ++changes_;
  }
  open_.reset();
}

const EditStep* EditHistory::Undo() {
  EndStep();
  if (done_.empty()) return nullptr;
  undone_.push_back(std::move(done_.back()));
  done_.pop_back();
  ++changes_;
  return &undone_.back();
}

const EditStep* EditHistory::Redo() {
  EndStep();
  if (undone_.empty()) return nullptr;
  done_.push_back(std::move(undone_.back()));
  undone_.pop_back();
  ++changes_;
  return &done_.back();
}

std::size_t EditHistory::HeapBytes() const {
  std::size_t bytes = (done_.capacity() + undone_.capacity()) * sizeof(EditStep);
  const auto stepBytes = [](const EditStep& step) {
    std::size_t total = step.changes.capacity() * sizeof(CellChange);
    if (step.name) total += sizeof(NameChange) + step.name->before.capacity() + step.name->after.capacity();
    if (step.document) total += sizeof(DocumentChange);
    return total;
  };
  for (const EditStep& step : done_) bytes += stepBytes(step);
  for (const EditStep& step : undone_) bytes += stepBytes(step);
  if (open_) bytes += stepBytes(*open_);
  return bytes;
}

}  // namespace leveleditor
