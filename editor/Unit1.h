#pragma once
// The editor window: the drawing area, the choice of object kind, the level name
// and the buttons to save and to end. It lays the window out and binds the keys;
// the level's edits go through its document (LevelDocument) and its gestures
// through one tool each (ChooseTool).

#include <QStringList>
#include <QWidget>
#include <array>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CellRect.h"
#include "EditHistory.h"
#include "FileVersion.h"
#include "GridGeometry.h"
#include "KeptLevel.h"
#include "KeyboardTool.h"
#include "LevelDocument.h"
#include "LevelGrid.h"
#include "LevelRegion.h"
#include "LevelSet.h"
#include "ObjectKind.h"
#include "Tool.h"

class QDialog;
class QRadioButton;
class QTimer;
class QRect;
namespace Ui {
class TForm1;
}

namespace leveleditor {

class BrushTool;
class LevelKeeper;
class OverviewWindow;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // Builds the window from its layout, then runs FormCreate.
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // Opens the level file named `file` in place of the level being edited, as one
  // step that undo takes back: the grid takes its cells, the picture shows them as
  // if each had been painted, and Edit1 the name that saves it back to `file`.
  // Throws EOpenFailure (LevelNames.h) when the file cannot be read or is no
  // level, and then changes nothing. An unsaved level it replaces stays kept.
  void OpenLevel(const QString& file);
  // The same for a file named by its bytes, which need be no valid UTF-8: the
  // level then saves back to exactly that file while its name is not edited.
  void OpenLevelFile(const std::string& file);
  // Opens the level named on the command line, before the window is shown. A file
  // that does not exist yet in an existing directory gives the blank level under
  // its name, as a text editor starts a new file. Returns the error of a file that
  // could not be opened, to be reported once the window shows: the level is then
  // the blank one under the first free name of Level001, Level002, ..., so that no
  // save can replace that file or another level.
  std::exception_ptr OpenAtStart(const std::string& file);
  std::exception_ptr OpenAtStart(const QString& file);

  // Ctrl+Shift+T: opens the newest kept level that no running editor holds, under
  // its name, as one step; again, the one kept before it. The kept levels are
  // looked for off the window's thread, so the level shows once they are found,
  // and then ReopenAnswered is emitted.
  void ReopenKept();
  // Writes the line on standard error that says how many kept levels wait, once
  // they are counted off the window's thread.
  void ReportKeptLevels();

  // Takes back the latest step, or does the latest undone one again.
  void Undo();
  void Redo();

  // The keys of working through a set of levels, each one step that undo takes
  // back, and each told to screen readers ("Level002 geöffnet"). Ctrl+O: a file
  // dialog, whose chosen file opens as a drop does.
  void OpenLevelDialog();
  // Ctrl+N: the blank level under the next free name of the set (NextFreeLevelName).
  void NewLevelOfSet();
  // Ctrl+Page Down and Ctrl+Page Up: opens the level file after or before the
  // level's own in its folder (NeighbourLevelFile); at either end nothing changes.
  // After a file that could not be opened, the next step goes on from that file.
  void StepThroughSet(SetDirection direction);
  // Ctrl+C: the selection's cells, or without one the level, onto the clipboard
  // as text and picture (LevelMimeData).
  void CopyLevel();
  // Ctrl+X: the selection's cells copied, then emptied as one step.
  void CutSelection();
  // Ctrl+V: the clipboard's level text (or, without text, its picture of a level)
  // becomes the level, or its one local file opens as a drop does; a region
  // smaller than a level, as text or picture, floats over the grid to
  // be placed (FloatingPasteTool). Anything else throws EPasteFailure and changes
  // nothing, as does a clipboard whose owner does not answer (ReadPastedLevel).
  void PasteLevel();
  // Shift+H mirrors the level (or the selection's cells) left to right, Shift+V
  // top to bottom.
  void MirrorLevel(bool leftToRight);
  // Ctrl+A selects the whole level.
  void SelectAll();
  // Makes `rect` the selection, telling screen readers.
  void Select(CellRect rect);
  // 1, 2, 3 and 4 check "Mauer", "Gold", "Schlange" and "leer".
  void ChooseKind(std::size_t index);
  // F1: the help window, made on first use and raised when open.
  void ShowHelp();
  // Ctrl+Plus and Ctrl+Minus: the level's squares one zoom step larger or
  // smaller; Ctrl+0 back to zoom 1; Ctrl+Shift+J: the zoom follows the window's
  // size, the largest at which the whole level fits. Each told to screen readers.
  void ZoomLevel(int steps);
  void ResetZoom();
  void FitLevelToWindow();
  // Ctrl+G: the overview of the level's folder (OverviewWindow), made on first
  // use, shown beside the editor with the level's file as its current one. A
  // level it opens opens as Ctrl+Page Down opens one.
  void ShowOverview();
  // The overview, once Ctrl+G made it.
  OverviewWindow* Overview() const { return overview_; }

 signals:
  // A Ctrl+Shift+T has been answered: a kept level shows, or there was none.
  void ReopenAnswered(bool found);

 protected:
  // Image1 fills the window above Panel1, which stays docked to the bottom edge
  // at its own height.
  void resizeEvent(QResizeEvent* event) override;
  // At the first showing, a window larger than its screen's free area is made
  // smaller to fit, its level zoomed to fit, and one lying partly off it moved
  // onto it (FitOnScreen).
  void showEvent(QShowEvent* event) override;
  // One local file dropped on the window is opened; anything else is refused.
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  // Once the window is active, tells screen readers what the keeper said before.
  void changeEvent(QEvent* event) override;
  // Closing the window keeps an unsaved level, as "Ende" does.
  void closeEvent(QCloseEvent* event) override;
  // Leaves Ctrl+Z and Ctrl+Shift+Z to the level where Edit1 has no typing to undo.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Event handlers, bound to the controls in the constructor.
  void FormCreate();
  void Image1MouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X, int Y);
  void Image1MouseMove(Qt::MouseButtons Buttons, int X, int Y);
  void Image1MouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y);
  // The keyboard on the drawing area: while a pasted region floats, the arrows
  // move it and Return places it; Escape cancels a gesture going on; every other
  // key of the cell cursor (CursorKeyOf) goes to the keyboard's tool, and the
  // picture and screen readers show what it did.
  void Image1KeyDown(int Key, Qt::KeyboardModifiers Shift);
  void Image1KeyUp(int Key, Qt::KeyboardModifiers Shift);
  void BSpeichernClick();
  void Edit1ReturnPressed();
  void BEndeClick();
  // Keeps an unsaved level and waits for that, at most two seconds: true where the
  // editor may end. Where it could not be kept, throws EKeepFailure, once: after
  // that the editor ends.
  bool MayEnd();
  // Throws ESaveSurprise where a save to `file` would replace a file another
  // program made or changed since the level came from it, unless the user was told
  // of this very version of the file before.
  void RefuseSurprise(const std::string& file, const std::string& absolute);
  // The level of a start under a name whose file did not exist.
  void StartUnderFreeName(const std::string& name);
  // Shows a level taken by ReopenKept as the document `document`; beeps where
  // none was found.
  void ShowKept(int document, const std::optional<KeptLevel>& kept);

  // Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo; Ctrl+Shift+T reopens a kept level.
  void BindUndoKeys();
  // The zoom keys.
  void BindZoomKeys();
  // Tells screen readers the zoom ("Zoom 200 %").
  void AnnounceZoom();
  // Ctrl+S and Return in Edit1 save; the keys of a set of levels, the clipboard
  // and the mirrors. Ctrl+C, Ctrl+V and Shift+letters stay Edit1's while it has
  // the focus.
  void BindLevelSetKeys();
  // The drawing area as the last stop of the Tab key, and the names and
  // descriptions screen readers read.
  void PrepareKeyboardAndScreenReaders();
  // Makes the checked radio button the one the Tab key stops at.
  void UpdateKindTabStop();
  // Sets the drawing colours and CurrentCode from the checked radio button.
  void ApplyKind();
  // The code of the kind whose radio button is checked.
  CellCode CheckedKind() const;
  // Draws the squares of cells the document just stored and tells screen readers
  // of each; the picture repaints what changed.
  void ShowStoredCells(std::span<const Cell> cells);
  // What the tools edit: the document and the selection.
  EditTarget Target() { return {document_, selection_}; }
  // A pointer event of the drawing area in cells.
  static Pointer PointerAt(Qt::MouseButton button, Qt::MouseButtons buttons, int X, int Y);
  // After each event of a tool: shows its preview and the selection, tells
  // screen readers what it says, and lets the tool go once its gesture is `over`.
  void ShowTool(bool over);
  // Ctrl+double-click: the fill of its first click, the latest step, becomes the
  // replacement of the filled kind everywhere (in the selection where there is
  // one), as one step, told to screen readers. False where the latest step is no
  // such fill.
  bool WidenFillToReplacement(Cell cell);
  // The same as a step of its own, with the level name `name` where one is given,
  // and the change of document where the level is another one.
  void ReplaceLevelInOneStep(const LevelGrid& grid, const std::optional<std::string>& name,
                             std::optional<DocumentChange> document = std::nullopt);
  // Shows a name the document was given, as bytes, in Edit1, remembering the bytes.
  void ShowLevelName(const std::string& name);
  // The name Edit1's text stands for: the bytes last shown while it still shows
  // them, else the text's own.
  std::string NameOfText(const QString& text) const;
  // A step ended: the level is kept, if it is unsaved, within a second.
  void StepEnded();
  // The overview, its commands' error report and its messages bound.
  void MakeOverview();
  // The absolute folder and the name in it of the level's file (as last opened
  // or saved, or the one its name was picked for).
  std::pair<std::string, std::string> LevelFileOfDocument() const;
  // The overview shows the level as it is now, a moment after a change.
  void FollowInOverview();
  void ShowLevelInOverview();
  // A file the overview moved to the trash: where it is the level's own, the
  // level stays as it is and is kept, since no file holds it now.
  void FileTrashed(const std::string& file);
  // A region floats over the grid at `at`, to be placed by the keys or the pointer.
  void FloatRegion(const LevelRegion& region, Cell at);
  // Applies an undone or redone step to the grid, the picture and Edit1.
  void ApplyStep(const EditStep& step, bool forward);
  // Tells screen readers what an undo or redo did ("Rückgängig: 12 Zellen"), or
  // that there was nothing left to do.
  void AnnounceStep(const EditStep* step, const QString& what);

  // Binds a control's signal to one of the handlers above, which then runs through
  // the application's error report (TApplication::RunHandler).
  template <typename Sender, typename Signal, typename... Args>
  void Bind(Sender* sender, Signal signal, void (TForm1::*handler)(Args...));

  std::unique_ptr<Ui::TForm1> ui_;
  int panelHeight_ = 0;
  // The radio buttons of ObjectKinds, in that order.
  std::array<QRadioButton*, ObjectKinds.size()> kindButtons_{};
  // The level and its history of steps, for undo and redo.
  LevelDocument document_{Level};
  // The rectangle selected, which copies, cuts, moves and mirrors act on.
  std::optional<CellRect> selection_;
  // The keys of the cell cursor, painting with the checked kind (set as a press
  // sets it, CurrentCode).
  KeyboardTool keyboard_{Target(), [this] {
                           ApplyKind();
                           return CurrentCode;
                         }};
  // The tool of the gesture going on: from a press until its gesture is over, or
  // from a paste until the region is placed or dropped.
  std::unique_ptr<Tool> tool_;
  // The latest Ctrl+click fill, while it is the latest step, for a double-click.
  struct LatestFill {
    Cell cell;
    CellCode from;
    std::uint64_t version;
  };
  std::optional<LatestFill> latestFill_;
  // The help window, once F1 made it.
  QDialog* help_ = nullptr;
  // The overview, once Ctrl+G made it, and the moment after a change when it
  // shows the level anew.
  OverviewWindow* overview_ = nullptr;
  QTimer* overviewFollow_ = nullptr;
  // The bytes of the level name last shown in Edit1 (an opened file's name need
  // be no valid UTF-8, which Edit1 cannot show exactly).
  std::string shownName_;
  // Keeps the unsaved level for a later start.
  LevelKeeper* keeper_ = nullptr;
  // A level file of the set that could not be opened, and the level name then:
  // while the name stays, the next step through the set goes on from that file.
  struct FailedSetStep {
    std::string levelName;
    std::string file;
  };
  std::optional<FailedSetStep> failedSetStep_;
  // Whether the window was shown before (showEvent).
  bool shownBefore_ = false;
  // What the keeper told screen readers before the window was first active, when
  // no screen reader may have been listening yet; told at the activation.
  QStringList toldBeforeActive_;
  bool beenActive_ = false;
  // Whether the user was told that an unsaved level could not be kept.
  bool endWarned_ = false;
  // The file, and its version, that a save was refused for because it was made or
  // changed meanwhile: the next save over that very version replaces it.
  std::optional<std::pair<std::string, FileVersion>> toldOfSurprise_;
};

// The program's one editor window, while it exists.
extern TForm1* Form1;

}  // namespace leveleditor
