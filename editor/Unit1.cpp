#include "Unit1.h"

#include <sys/stat.h>

#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QShowEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "CellEdits.h"
#include "ChooseTool.h"
#include "CursorKeyBindings.h"
#include "DrawingSurface.h"
#include "EditorAccessibility.h"
#include "EditorFailures.h"
#include "FileVersion.h"
#include "FloatingPasteTool.h"
#include "HelpWindow.h"
#include "IoError.h"
#include "LevelClipboard.h"
#include "LevelFileFormat.h"
#include "LevelFileName.h"
#include "LevelGrid.h"
#include "LevelKeeper.h"
#include "LevelMirror.h"
#include "LevelNames.h"
#include "LevelReader.h"
#include "OverviewWindow.h"
#include "SaveFailure.h"
#include "SaveLevel.h"
#include "ScreenReaderAnnouncement.h"
#include "SelectOrFillTool.h"
#include "TApplication.h"
#include "TImage.h"
#include "WindowOnScreen.h"
#include "ui_Unit1.h"

namespace leveleditor {

TForm1* Form1 = nullptr;

namespace {

// Where the window opens: its outer top-left corner on the screen. (uic applies
// only the size of the form's geometry, not its position.)
constexpr QPoint WindowPosition{239, 130};

// The least height of the drawing area, in logical pixels: a few rows of cells
// and a scroll bar.
constexpr int MinimumLevelHeight = 60;

// The controls' font; where Lucida Casual is missing, Comic Neue stands in, and
// where that is missing too, the system's default face.
QFont ControlFont(QFont font) {
  font.setFamilies({QStringLiteral("Lucida Casual"), QStringLiteral("Comic Neue")});
  font.setPixelSize(16);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  return font;
}

// Draws a group box in the classic way, with its caption on the frame's top edge
// rather than above it: the radio buttons that lie over the frame, 16 pixels
// below its top, then stay clear of the frame's line.
void DrawCaptionOnFrame(QGroupBox* group) {
  if (QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"))) {
    classic->setParent(group);  // setStyle does not take ownership
    group->setStyle(classic);
  }
}

// The home folder, in which a level name beginning with "~/" lies.
std::string HomeFolder() { return QFile::encodeName(QDir::homePath()).toStdString(); }

// A level name as screen readers say it: its last part, "Level002" of
// "levels/Level002".
QString SpokenLevelName(const std::string& name) {
  return QFileInfo(QFile::decodeName(QByteArray::fromStdString(name))).fileName();
}

// The absolute file a level name saves to; empty for a name that names none.
std::string AbsoluteLevelFile(const std::string& name) {
  try {
    return AbsoluteFileName(LevelFilePath(name, HomeFolder()));
  } catch (const EInOutError&) {
    return {};
  }
}

// Whether a file of that name exists; a dangling link counts, and where that cannot
// be told, the name counts as free: a save there fails before it replaces anything.
bool FileExists(const std::string& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0;
}

}  // namespace

template <typename Sender, typename Signal, typename... Args>
void TForm1::Bind(Sender* sender, Signal signal, void (TForm1::*handler)(Args...)) {
  connect(sender, signal, this,
          [this, handler](Args... args) { TApplication::RunHandler([&] { (this->*handler)(args...); }); });
}

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
  // The font first, so that every control takes it on as it is made rather than
  // being laid out once in the default font and then again.
  setFont(ControlFont(font()));
  // Before the controls exist: with a screen reader listening, Qt describes each
  // control at its first event, some of which come while the layout is built.
  InstallEditorAccessibility();
  ui_->setupUi(this);
  move(WindowPosition);
  panelHeight_ = ui_->Panel1->height();
  // Never so small that the panel's controls are cut off, nor the level hidden:
  // the level scrolls in what is left above the panel.
  setMinimumSize(ui_->Panel1->childrenRect().right() + 1, panelHeight_ + MinimumLevelHeight);
  DrawCaptionOnFrame(ui_->RB1);

  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    const std::string_view name = ObjectKinds[i].radioButton;
    kindButtons_[i] = findChild<QRadioButton*>(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    if (!kindButtons_[i]) throw std::logic_error("the window has no radio button " + std::string(name));
    connect(kindButtons_[i], &QRadioButton::toggled, this, &TForm1::UpdateKindTabStop);
    // A kind chosen during a gesture applies to the rest of it.
    connect(kindButtons_[i], &QRadioButton::toggled, this, [this](bool checked) {
      if (!checked) return;
      if (tool_) tool_->ChooseKind(CheckedKind());
      keyboard_.ChooseKind(CheckedKind());
      TApplication::RunHandler([this] { ShowTool(false); });
    });
  }
  UpdateKindTabStop();

  Bind(ui_->Image1, &TImage::MouseDown, &TForm1::Image1MouseDown);
  Bind(ui_->Image1, &TImage::MouseMove, &TForm1::Image1MouseMove);
  Bind(ui_->Image1, &TImage::MouseUp, &TForm1::Image1MouseUp);
  Bind(ui_->Image1, &TImage::KeyDown, &TForm1::Image1KeyDown);
  Bind(ui_->Image1, &TImage::KeyUp, &TForm1::Image1KeyUp);
  Bind(ui_->BSpeichern, &QPushButton::clicked, &TForm1::BSpeichernClick);
  Bind(ui_->BEnde, &QPushButton::clicked, &TForm1::BEndeClick);

  // The name box shows the document's name, and what the user types there is the
  // name (NameOfText).
  shownName_ = QFile::encodeName(ui_->Edit1->text()).toStdString();
  document_.TypeName(shownName_);
  document_.SetNameObserver([this](const std::string& name) { ShowLevelName(name); });
  connect(ui_->Edit1, &QLineEdit::textChanged, this,
          [this](const QString& text) { document_.TypeName(NameOfText(text)); });
  keeper_ = new LevelKeeper(KeptLevelFoldersOfEnvironment(), document_, AbsoluteLevelFile, this);
  connect(ui_->Edit1, &QLineEdit::textEdited, keeper_, &LevelKeeper::Changed);
  keeper_->SetTeller([this](const QString& text) {
    if (beenActive_) {
      AnnounceToScreenReaders(this, text);
    } else {
      toldBeforeActive_.append(text);
    }
  });
  document_.SetCellsObserver([this](std::span<const Cell> cells) { ShowStoredCells(cells); });
  // Kept at the same pace in the middle of a stroke as after it.
  document_.SetChangeObserver([this] {
    keeper_->Changed();
    FollowInOverview();
  });
  ui_->Edit1->installEventFilter(this);
  // A session that ends (a logout) keeps the unsaved level as a close does.
  if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(application, &QGuiApplication::commitDataRequest, keeper_, &LevelKeeper::KeepNow);
  }

  BindUndoKeys();
  BindLevelSetKeys();
  BindZoomKeys();
  setAcceptDrops(true);
  PrepareKeyboardAndScreenReaders();

  FormCreate();
}

TForm1::~TForm1() {
  if (Form1 == this) Form1 = nullptr;
}

void TForm1::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int panelTop = height() - panelHeight_;
  ui_->Panel1->setGeometry(0, panelTop, width(), panelHeight_);
  ui_->Image1->setGeometry(0, 0, width(), std::max(panelTop, 0));
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shownBefore_ || event->spontaneous()) return;
  shownBefore_ = true;
  const QScreen* shownOn = screen();
  if (shownOn == nullptr) return;
  // The frame's size is known once the window has one; until then, a window
  // manager's usual title bar and borders.
  const QRect framed = frameGeometry();
  const int title = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
  const QMargins frame = framed != geometry()
                             ? QMargins(geometry().left() - framed.left(), geometry().top() - framed.top(),
                                        framed.right() - geometry().right(), framed.bottom() - geometry().bottom())
                             : QMargins(4, title + 4, 4, 4);
  const WindowPlace placed = FitOnScreen({pos(), size()}, frame, shownOn->availableGeometry(), minimumSize());
  if (placed.size != size()) {
    resize(placed.size);
    ui_->Image1->SetFitToArea(true);
  }
  // move() places the frame where the platform knows it, else the contents: the
  // corner then moves by the frame's size as the window manager will draw it.
  const QPoint knownFrame = geometry().topLeft() - pos();
  if (placed.corner != pos()) move(placed.corner + QPoint(frame.left(), frame.top()) - knownFrame);
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::ActivationChange || !isActiveWindow() || beenActive_) return;
  beenActive_ = true;
  for (const QString& text : std::exchange(toldBeforeActive_, {})) AnnounceToScreenReaders(this, text);
}

void TForm1::BindUndoKeys() {
  // Undo and redo are the window's keys, except while Edit1 has the focus and
  // typing to undo or redo: that the edit box does (eventFilter lets the keys
  // through to these shortcuts where it has none).
  auto* undo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this);
  auto* redo = new QShortcut(this);
  redo->setKeys({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  connect(undo, &QShortcut::activated, this, [this] {
    if (!ui_->Edit1->hasFocus() || !ui_->Edit1->isUndoAvailable()) TApplication::RunHandler([this] { Undo(); });
  });
  connect(redo, &QShortcut::activated, this, [this] {
    if (!ui_->Edit1->hasFocus() || !ui_->Edit1->isRedoAvailable()) TApplication::RunHandler([this] { Redo(); });
  });
  // As a browser reopens a closed tab; no key of the edit box's.
  auto* reopen = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T), this);
  connect(reopen, &QShortcut::activated, this, [this] { TApplication::RunHandler([this] { ReopenKept(); }); });
}

void TForm1::BindLevelSetKeys() {
  const auto bind = [this](const QKeySequence& keys, bool editBoxKey, auto action) {
    auto* shortcut = new QShortcut(keys, this);
    connect(shortcut, &QShortcut::activated, this, [this, editBoxKey, action] {
      if (editBoxKey && ui_->Edit1->hasFocus()) return;
      TApplication::RunHandler(action);
    });
  };
  bind(QKeySequence(Qt::CTRL | Qt::Key_S), false, [this] { BSpeichernClick(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_O), false, [this] { OpenLevelDialog(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_N), false, [this] { NewLevelOfSet(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_PageDown), false, [this] { StepThroughSet(SetDirection::Next); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_PageUp), false, [this] { StepThroughSet(SetDirection::Previous); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_G), false, [this] { ShowOverview(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_C), true, [this] { CopyLevel(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_X), true, [this] { CutSelection(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_A), true, [this] { SelectAll(); });
  bind(QKeySequence(Qt::CTRL | Qt::Key_V), true, [this] { PasteLevel(); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_H), true, [this] { MirrorLevel(true); });
  bind(QKeySequence(Qt::SHIFT | Qt::Key_V), true, [this] { MirrorLevel(false); });
  bind(QKeySequence(Qt::Key_F1), false, [this] { ShowHelp(); });
  // The kinds in the order of their radio buttons; digits are typed in Edit1.
  const std::array<Qt::Key, ObjectKinds.size()> digits{Qt::Key_1, Qt::Key_2, Qt::Key_3, Qt::Key_4};
  for (std::size_t i = 0; i < digits.size(); ++i) bind(QKeySequence(digits[i]), true, [this, i] { ChooseKind(i); });
  Bind(ui_->Edit1, &QLineEdit::returnPressed, &TForm1::Edit1ReturnPressed);
}

void TForm1::BindZoomKeys() {
  const auto bind = [this](std::initializer_list<QKeySequence> keys, auto action) {
    auto* shortcut = new QShortcut(this);
    shortcut->setKeys(keys);
    connect(shortcut, &QShortcut::activated, this, [action] { TApplication::RunHandler(action); });
  };
  // Plus is Shift+= on some layouts, as browsers know: Ctrl+= and Ctrl+Shift+Plus
  // (as Wayland reports it) zoom in too; the keypad's keys as well.
  const auto keypad = [](Qt::Key key) {
    return QKeySequence(QKeyCombination(Qt::ControlModifier | Qt::KeypadModifier, key));
  };
  bind({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal),
        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus), keypad(Qt::Key_Plus)},
       [this] { ZoomLevel(1); });
  bind({QKeySequence(Qt::CTRL | Qt::Key_Minus), keypad(Qt::Key_Minus)}, [this] { ZoomLevel(-1); });
  bind({QKeySequence(Qt::CTRL | Qt::Key_0), keypad(Qt::Key_0)}, [this] { ResetZoom(); });
  bind({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_J)}, [this] { FitLevelToWindow(); });
  // Ctrl+wheel zooms in the drawing area itself.
  connect(ui_->Image1, &TImage::ZoomChanged, this, [this] { AnnounceZoom(); });
}

void TForm1::ZoomLevel(int steps) {
  const double before = ui_->Image1->Zoom();
  ui_->Image1->ZoomBy(steps);
  if (ui_->Image1->Zoom() == before) AnnounceZoom();
}

void TForm1::ResetZoom() {
  const double before = ui_->Image1->Zoom();
  ui_->Image1->SetZoom(1.0);
  if (ui_->Image1->Zoom() == before) AnnounceZoom();
}

void TForm1::FitLevelToWindow() {
  const double before = ui_->Image1->Zoom();
  ui_->Image1->SetFitToArea(true);
  if (ui_->Image1->Zoom() == before) AnnounceZoom();
}

void TForm1::AnnounceZoom() {
  const QString zoom = QStringLiteral("Zoom %1 %").arg(std::lround(ui_->Image1->Zoom() * 100));
  AnnounceToScreenReaders(this, ui_->Image1->FitsToArea() ? zoom + QStringLiteral(", dem Fenster angepasst") : zoom);
}

void TForm1::PrepareKeyboardAndScreenReaders() {
  // The drawing area is the last stop of the Tab key, after Edit1. It is made
  // first and so begins the focus chain, which the window's first focus follows;
  // it moves to the end in two steps, since Qt takes the chain for a ring in which
  // Image1 already follows Edit1.
  QWidget::setTabOrder(ui_->BEnde, ui_->Image1);
  QWidget::setTabOrder(ui_->Edit1, ui_->Image1);
  // Every control says what it is, in German as the window is.
  setAccessibleDescription(QStringLiteral("Leveleditor: Level mit Mauern, Gold und Schlange malen"));
  ui_->Panel1->setAccessibleName(QStringLiteral("Bedienfeld"));
  ui_->Edit1->setAccessibleName(QStringLiteral("Levelname"));
  ui_->Image1->setAccessibleName(QStringLiteral("Level"));
  ui_->Image1->SetAccessibleDescriptions(
      QStringLiteral("68 Spalten, 40 Zeilen. Pfeiltasten bewegen den Zellcursor, Pos1 und Ende zum Zeilenrand, "
                     "Bild auf und Bild ab zum Spaltenrand; Leertaste oder Eingabe malen die Zelle mit der "
                     "gewählten Art, Umschalt mit Pfeiltaste malt beim Bewegen. Strg+Z macht rückgängig. F1 zeigt "
                     "alle Tasten. Orca liest beim Zeilenwechsel die ganze Zeile; Orca+F11 liest nur die Zelle."),
      QStringLiteral("68 Spalten, 40 Zeilen. F1 zeigt alle Tasten."));
}

// Entering and moving over the window take the same answer: a drag enter is a move.
void TForm1::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (OneLocalFile(event->mimeData())) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void TForm1::dropEvent(QDropEvent* event) {
  const std::optional<std::string> file = OneLocalFile(event->mimeData());
  if (!file) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  TApplication::RunHandler([&] { OpenLevelFile(*file); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // The edit box claims Ctrl+Z and Ctrl+Shift+Z for itself; with no typing to
  // undo or redo it leaves them to the level's undo and redo.
  if (watched == ui_->Edit1 && event->type() == QEvent::ShortcutOverride) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->matches(QKeySequence::Undo) && !ui_->Edit1->isUndoAvailable()) ||
        (key->matches(QKeySequence::Redo) && !ui_->Edit1->isRedoAvailable())) {
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Stays false where MayEnd reported that the level could not be kept.
  bool ends = false;
  TApplication::RunHandler([&] { ends = MayEnd(); });
  if (ends) {
    QWidget::closeEvent(event);
  } else {
    event->ignore();
  }
}

bool TForm1::MayEnd() {
  const std::optional<QString> fault = keeper_->Finish();
  if (!fault || endWarned_) return true;
  // Told once; the next "Ende" or close ends the editor.
  endWarned_ = true;
  throw EKeepFailure(QStringLiteral("Der ungespeicherte Level kann nicht aufbewahrt werden\n") + *fault +
                     QStringLiteral("\nNochmals „Ende“ beendet den Editor ohne ihn"));
}

void TForm1::OpenLevel(const QString& file) { OpenLevelFile(QFile::encodeName(file).toStdString()); }

void TForm1::OpenLevelFile(const std::string& file) {
  const std::string absolute = AbsoluteFileName(file);
  // A level this editor set aside with unsaved changes comes back with them.
  if (std::optional<SetAsideLevel> aside = keeper_->UnsavedFor(absolute)) {
    keyboard_.EndStroke();
    const int before = keeper_->Current();
    keeper_->SwitchTo(aside->document);
    ReplaceLevelInOneStep(aside->grid, aside->name, DocumentChange{before, aside->document});
    AnnounceToScreenReaders(
        this, SpokenLevelName(document_.Name()) + QStringLiteral(" geöffnet, mit den ungespeicherten Änderungen"));
    return;
  }
  LevelGrid opened;
  try {
    opened = ReadLevelFile(file);
  } catch (const EInOutError& error) {
    throw EOpenFailure(error, file);
  }
  keyboard_.EndStroke();
  const int before = keeper_->Current();
  const int after = keeper_->Begin({absolute, opened});
  ReplaceLevelInOneStep(opened, LevelNameForFile(file), DocumentChange{before, after});
  AnnounceToScreenReaders(this, SpokenLevelName(document_.Name()) + QStringLiteral(" geöffnet"));
}

std::exception_ptr TForm1::OpenAtStart(const QString& file) {
  return OpenAtStart(QFile::encodeName(file).toStdString());
}

std::exception_ptr TForm1::OpenAtStart(const std::string& file) {
  std::exception_ptr failure;
  // A name without ".lvl" whose file does not exist means the level file of that
  // name, as a typed level name does.
  const std::string levelFile = LevelFilePath(LevelNameForFile(file), {});
  const bool meansLevelFile = levelFile != file && !FileExists(file) && FileExists(levelFile);
  try {
    OpenLevelFile(meansLevelFile ? levelFile : file);
  } catch (const EInOutError& error) {
    if (error.ErrorCode() == ErrorFileNotFound && !meansLevelFile) {
      StartUnderFreeName(LevelNameForFile(file));
    } else {
      failure = std::current_exception();
      StartUnderFreeName(QFile::encodeName(FirstFreeDefaultName()).toStdString());
    }
  }
  // The level the editor starts with is where undo stops.
  document_.History() = EditHistory();
  return failure;
}

void TForm1::StartUnderFreeName(const std::string& name) {
  document_.SetName(name);
  // The name was free: a save replaces no file that another program makes meanwhile.
  keeper_->SetOrigin({AbsoluteLevelFile(name), std::nullopt});
}

void TForm1::ReportKeptLevels() { keeper_->ReportWaiting(); }

void TForm1::ReopenKept() {
  keeper_->TakeNewest([this](int document, const std::optional<KeptLevel>& kept) {
    TApplication::RunHandler([&] { ShowKept(document, kept); });
    emit ReopenAnswered(kept.has_value());
  });
}

void TForm1::ShowKept(int document, const std::optional<KeptLevel>& kept) {
  if (!kept) {
    QApplication::beep();
    AnnounceToScreenReaders(this, QStringLiteral("Kein aufbewahrter Level mehr"));
    return;
  }
  // An older editor kept no file: the name means its file here, as it did there.
  const std::string file = kept->file.empty() ? AbsoluteLevelFile(kept->name) : kept->file;
  // The name shown saves to the level's own file, wherever the editor runs now.
  const std::string name = AbsoluteLevelFile(kept->name) == file ? kept->name : LevelNameForFile(file);
  keyboard_.EndStroke();
  const int before = keeper_->Current();
  keeper_->Adopt(document, *kept, {file, kept->base});
  ReplaceLevelInOneStep(kept->grid, name, DocumentChange{before, document});
  AnnounceToScreenReaders(this,
                          QStringLiteral("Aufbewahrter Level ") + SpokenLevelName(name) + QStringLiteral(" geöffnet"));
}

void TForm1::StepEnded() {
  keeper_->Changed();
  FollowInOverview();
}

void TForm1::Undo() {
  keyboard_.EndStroke();
  const EditStep* step = document_.TakeUndo();
  if (step) ApplyStep(*step, false);
  StepEnded();
  AnnounceStep(step, QStringLiteral("Rückgängig"));
}

void TForm1::Redo() {
  keyboard_.EndStroke();
  const EditStep* step = document_.TakeRedo();
  if (step) ApplyStep(*step, true);
  StepEnded();
  AnnounceStep(step, QStringLiteral("Wiederholt"));
}

void TForm1::AnnounceStep(const EditStep* step, const QString& what) {
  if (!step) {
    AnnounceToScreenReaders(this, what + QStringLiteral(": nichts mehr"));
    return;
  }
  const std::size_t cells = step->changes.size();
  AnnounceToScreenReaders(this, cells == 1 ? QStringLiteral("%1: 1 Zelle").arg(what)
                                           : QStringLiteral("%1: %2 Zellen").arg(what).arg(cells));
}

void TForm1::ReplaceLevelInOneStep(const LevelGrid& grid, const std::optional<std::string>& name,
                                   std::optional<DocumentChange> document) {
  keyboard_.EndStroke();
  EditHistory& history = document_.History();
  history.BeginStep();
  document_.ApplyInStep(WholeLevel(grid));
  if (name) document_.RenameInStep(*name);
  if (document) history.RecordDocument(document->before, document->after);
  history.EndStep();
  // A selection belongs to the level it was made in.
  if (document) {
    selection_.reset();
    ui_->Image1->SetSelection(std::nullopt);
  }
  FollowInOverview();
}

void TForm1::ShowLevelName(const std::string& name) {
  shownName_ = name;
  ui_->Edit1->setText(QFile::decodeName(QByteArray::fromStdString(name)));
}

std::string TForm1::NameOfText(const QString& text) const {
  if (text == QFile::decodeName(QByteArray::fromStdString(shownName_))) return shownName_;
  return QFile::encodeName(text).toStdString();
}

void TForm1::ApplyStep(const EditStep& step, bool forward) {
  // Back to the level itself, before its cells come back.
  if (step.document) keeper_->SwitchTo(forward ? step.document->after : step.document->before);
  document_.ApplyStep(step, forward);
  FollowInOverview();
}

void TForm1::FormCreate() {
  ResetLevel();
  DrawWalls(ui_->Image1->Canvas(), Level);
  // "Level001", or where its file exists, the first free name of the set, so
  // that the first save replaces no level.
  const std::string name = QFile::encodeName(FirstFreeDefaultName()).toStdString();
  if (name != document_.Name()) document_.SetName(name);
  keeper_->SetOrigin({AbsoluteLevelFile(name), std::nullopt});
}

Pointer TForm1::PointerAt(Qt::MouseButton button, Qt::MouseButtons buttons, int X, int Y) {
  return {CellAtPoint(X, Y), button == Qt::LeftButton, (buttons & Qt::LeftButton) != 0, buttons != Qt::NoButton};
}

void TForm1::Image1MouseDown(Qt::MouseButton Button, Qt::MouseButtons Buttons, Qt::KeyboardModifiers Shift, int X,
                             int Y) {
  const Pointer pointer = PointerAt(Button, Buttons, X, Y);
  // A press during a shape, a fill, a move or a floating paste belongs to it. The
  // click that puts a floating part down moves the cell cursor, as a press does.
  if (tool_ && !tool_->NewPressBeginsGesture()) {
    if (tool_->HoverMoves()) ui_->Image1->SetCursorCell(pointer.cell);
    tool_->Press(pointer);
    ShowTool(tool_->Finished());
    return;
  }
  keyboard_.EndStroke();
  ui_->Image1->SetCursorCell(pointer.cell);
  ApplyKind();
  if (ui_->Image1->PressIsSecondOfDoubleClick() && Button == Qt::LeftButton && (Shift & Qt::ControlModifier) &&
      !(Shift & Qt::ShiftModifier) && WidenFillToReplacement(pointer.cell)) {
    if (tool_) document_.EndStep();
    tool_.reset();
    return;
  }
  // Each press begins a new gesture, and a new step to undo.
  if (tool_) document_.EndStep();
  tool_ =
      ChooseTool({pointer, IsPointOnGrid(X, Y), (Shift & Qt::ShiftModifier) != 0, (Shift & Qt::ControlModifier) != 0},
                 Target(), CurrentCode);
  tool_->Press(pointer);
  ShowTool(false);
}

void TForm1::Image1MouseMove(Qt::MouseButtons Buttons, int X, int Y) {
  if (!tool_ || (Buttons == Qt::NoButton && !tool_->HoverMoves())) return;
  if (Buttons & Qt::LeftButton) ApplyKind();
  tool_->Move(PointerAt(Qt::NoButton, Buttons, X, Y));
  ShowTool(false);
}

void TForm1::Image1MouseUp(Qt::MouseButton Button, Qt::MouseButtons Buttons, int X, int Y) {
  if (!tool_) return;
  ShowTool(tool_->Release(PointerAt(Button, Buttons, X, Y)));
}

void TForm1::ShowTool(bool over) {
  TImage* image = ui_->Image1;
  if (tool_) {
    if (tool_->TakePreviewChange()) image->SetPreview(tool_->Preview());
    const std::string spoken = tool_->TakeSpoken();
    if (!spoken.empty()) AnnounceToScreenReaders(this, QString::fromStdString(spoken));
    if (over || tool_->Finished()) {
      if (const auto* fill = dynamic_cast<const SelectOrFillTool*>(tool_.get()); fill && fill->Filled()) {
        latestFill_ = LatestFill{fill->Filled()->cell, fill->Filled()->from, document_.History().Version()};
      }
      image->ClearPreview();
      image->SetReportsHover(false);
      tool_.reset();
    }
  }
  image->SetSelection(selection_);
}

void TForm1::BSpeichernClick() {
  const std::string name = document_.Name();
  const std::string file = LevelFilePath(name, HomeFolder());
  const std::string absolute = AbsoluteFileName(file);
  RefuseSurprise(file, absolute);
  try {
    WriteLevelFile(file, Level);
  } catch (const EInOutError& error) {
    throw ESaveFailure(error, file);
  }
  keeper_->Saved(absolute);
  FollowInOverview();
  AnnounceToScreenReaders(this, SpokenLevelName(name) + QStringLiteral(" gespeichert"));
}

// Return in the name box saves as the button does; where that worked, the keyboard
// goes back to the level, so that the next digit chooses a kind instead of being
// typed into the name. A failed save leaves it in the name box, to mend the name.
void TForm1::Edit1ReturnPressed() {
  BSpeichernClick();
  ui_->Image1->setFocus(Qt::ShortcutFocusReason);
}

void TForm1::RefuseSurprise(const std::string& file, const std::string& absolute) {
  // A name the user typed is the user's choice; only the file the level came
  // from, or whose name was picked as free, is looked at.
  const LevelOrigin& origin = document_.Origin();
  if (absolute != origin.file) return;
  const FileVersion now = ReadFileVersion(file);
  const SaveSurprise surprise = SurpriseOfSave(origin.base, now);
  if (surprise == SaveSurprise::None) return;
  // Told once: pressed again for this very version of the file, the save replaces it.
  if (toldOfSurprise_ && toldOfSurprise_->first == absolute && toldOfSurprise_->second.SameAs(now)) return;
  toldOfSurprise_ = {absolute, now};
  const QString shown = QFile::decodeName(QByteArray::fromStdString(file));
  throw ESaveSurprise((surprise == SaveSurprise::Made ? QStringLiteral("Die Datei wurde inzwischen angelegt: %1")
                                                      : QStringLiteral("Die Datei wurde inzwischen geändert: %1"))
                          .arg(shown) +
                      QStringLiteral("\nNochmals „Speichern“ ersetzt sie"));
}

void TForm1::BEndeClick() {
  // Ends the event loop at once; nothing is asked, and an unsaved level is kept.
  if (MayEnd()) QCoreApplication::exit(0);
}

void TForm1::Image1KeyDown(int Key, Qt::KeyboardModifiers Shift) {
  TImage* image = ui_->Image1;
  const Cell from = image->CursorCell();
  // A pasted region that floats takes the arrows and Return.
  if (tool_ && tool_->HoverMoves()) {
    std::optional<GestureKey> gestureKey;
    switch (Key) {
      case Qt::Key_Left: gestureKey = GestureKey::Left; break;
      case Qt::Key_Right: gestureKey = GestureKey::Right; break;
      case Qt::Key_Up: gestureKey = GestureKey::Up; break;
      case Qt::Key_Down: gestureKey = GestureKey::Down; break;
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space: gestureKey = GestureKey::Place; break;
      default: break;
    }
    if (gestureKey && tool_->Key(*gestureKey)) {
      ShowTool(false);
      return;
    }
  }
  if (Key == Qt::Key_Escape && tool_ && tool_->Cancel()) {
    ShowTool(false);
    return;
  }
  const std::optional<CursorKey> key = CursorKeyOf(Key, Shift);
  if (!key) return;
  image->SetCursorCell(keyboard_.Key(*key, from, (Shift & Qt::ShiftModifier) != 0));
  image->SetMark(keyboard_.Mark());
  image->SetSelection(selection_);
  if (const std::string spoken = keyboard_.TakeSpoken(); !spoken.empty()) {
    AnnounceToScreenReaders(this, QString::fromStdString(spoken));
  }
}

void TForm1::Image1KeyUp(int Key, Qt::KeyboardModifiers) {
  if (Key == Qt::Key_Shift) keyboard_.EndStroke();
}

void TForm1::SelectAll() { Select(CellRect::WholeGrid()); }

void TForm1::Select(CellRect rect) {
  selection_ = rect;
  ui_->Image1->SetSelection(selection_);
  AnnounceToScreenReaders(this, QString::fromStdString(SelectionMade(rect)));
}

bool TForm1::WidenFillToReplacement(Cell cell) {
  const std::optional<LatestFill> fill = std::exchange(latestFill_, std::nullopt);
  if (!fill || fill->cell != cell || fill->version != document_.History().Version()) return false;
  // The fill is taken back, no redo left of it: the replacement is the one step.
  if (const EditStep* step = document_.TakeUndo()) document_.ApplyStep(*step, false);
  keyboard_.EndStroke();
  AnnounceToScreenReaders(
      this, QString::fromStdString(ReplaceKindEverywhere(document_, selection_, fill->from, CheckedKind())));
  return true;
}

void TForm1::OpenLevelDialog() {
  // Qt's own dialog, so that it speaks German through the loaded Qt texts whatever
  // the desktop, and starts in the folder of the level's file.
  QFileDialog dialog(this, QStringLiteral("Level öffnen"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Level (*.lvl)"), QStringLiteral("Alle Dateien (*)")});
  QString folder = QStringLiteral(".");
  try {
    const QFileInfo levelFile(
        QFile::decodeName(QByteArray::fromStdString(LevelFilePath(document_.Name(), HomeFolder()))));
    if (levelFile.dir().exists()) folder = levelFile.dir().absolutePath();
  } catch (const EInOutError&) {
    // A name that names no file: the dialog starts in the current folder.
  }
  dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  OpenLevelFile(QFile::encodeName(dialog.selectedFiles().front()).toStdString());
}

void TForm1::NewLevelOfSet() {
  const std::string home = HomeFolder();
  const std::string name = NextFreeLevelName(
      document_.Name(), [&](const std::string& taken) { return FileExists(LevelFilePath(taken, home)); });
  LevelGrid blank;
  blank.Reset();
  keyboard_.EndStroke();
  const int before = keeper_->Current();
  const int after = keeper_->Begin({AbsoluteLevelFile(name), std::nullopt});
  ReplaceLevelInOneStep(blank, name, DocumentChange{before, after});
  AnnounceToScreenReaders(this, QStringLiteral("Neuer Level ") + SpokenLevelName(name));
}

void TForm1::StepThroughSet(SetDirection direction) {
  const std::string name = document_.Name();
  std::string from = LevelFilePath(name, HomeFolder());
  if (failedSetStep_ && failedSetStep_->levelName == name) from = failedSetStep_->file;
  failedSetStep_.reset();
  const std::optional<std::string> file = NeighbourLevelFile(from, direction);
  if (!file) {
    AnnounceToScreenReaders(this, direction == SetDirection::Next ? QStringLiteral("Kein nächster Level im Ordner")
                                                                  : QStringLiteral("Kein vorheriger Level im Ordner"));
    return;
  }
  try {
    OpenLevelFile(*file);
  } catch (const EInOutError&) {
    failedSetStep_ = FailedSetStep{name, *file};
    throw;
  }
}

void TForm1::CopyLevel() {
  if (selection_) {
    QGuiApplication::clipboard()->setMimeData(LevelMimeData(Level, *selection_));
    AnnounceToScreenReaders(this,
                            QStringLiteral("Auswahl kopiert: ") + QString::fromStdString(DescribeRect(*selection_)));
    return;
  }
  QGuiApplication::clipboard()->setMimeData(LevelMimeData(Level));
  AnnounceToScreenReaders(this, QStringLiteral("Level kopiert"));
}

void TForm1::CutSelection() {
  if (!selection_) {
    AnnounceToScreenReaders(this, QStringLiteral("Keine Auswahl; Strg+Ziehen oder A wählt aus"));
    return;
  }
  keyboard_.EndStroke();
  QGuiApplication::clipboard()->setMimeData(LevelMimeData(Level, *selection_));
  document_.Apply(FillRect(*selection_, EmptyCode));
  AnnounceToScreenReaders(
      this, QStringLiteral("Auswahl ausgeschnitten: ") + QString::fromStdString(DescribeRect(*selection_)));
}

void TForm1::PasteLevel() {
  PastedLevel pasted = ReadPastedLevel(QGuiApplication::clipboard()->mimeData(), X11ClipboardHasOwner);
  if (const std::string* file = std::get_if<std::string>(&pasted)) {
    OpenLevelFile(*file);
    return;
  }
  if (const LevelRegion* region = std::get_if<LevelRegion>(&pasted)) {
    // At the pointer where it is over the grid, else at the cell cursor.
    TImage* image = ui_->Image1;
    const QPoint pointer = image->PicturePoint(image->mapFromGlobal(QCursor::pos()));
    const bool overGrid = image->underMouse() && IsPointOnGrid(pointer.x(), pointer.y());
    FloatRegion(*region, overGrid ? CellAtPoint(pointer.x(), pointer.y()) : image->CursorCell());
    return;
  }
  ReplaceLevelInOneStep(std::get<LevelGrid>(pasted), std::nullopt);
  StepEnded();
  AnnounceToScreenReaders(this, QStringLiteral("Level eingefügt"));
}

void TForm1::FloatRegion(const LevelRegion& region, Cell at) {
  keyboard_.EndStroke();
  // A gesture going on ends unfinished; its step, where it opened one, closes.
  if (tool_) {
    tool_->Cancel();
    ShowTool(true);
    document_.EndStep();
  }
  // The part put down becomes the selection; until then none is shown.
  selection_.reset();
  tool_ = std::make_unique<FloatingPasteTool>(Target(), region, at);
  ui_->Image1->SetReportsHover(true);
  // The keys that move and place it go to the level.
  ui_->Image1->setFocus(Qt::ShortcutFocusReason);
  ShowTool(false);
}

void TForm1::MirrorLevel(bool leftToRight) {
  if (selection_) {
    keyboard_.EndStroke();
    document_.Apply(MirrorRect(Level, *selection_, leftToRight));
    AnnounceToScreenReaders(this, leftToRight ? QStringLiteral("Auswahl links und rechts gespiegelt")
                                              : QStringLiteral("Auswahl oben und unten gespiegelt"));
    return;
  }
  ReplaceLevelInOneStep(leftToRight ? MirroredLeftRight(Level) : MirroredTopBottom(Level), std::nullopt);
  StepEnded();
  AnnounceToScreenReaders(
      this, leftToRight ? QStringLiteral("Links und rechts gespiegelt") : QStringLiteral("Oben und unten gespiegelt"));
}

void TForm1::UpdateKindTabStop() {
  // Of the four radio buttons only the checked one is a stop of the Tab key; the
  // arrow keys move between them.
  for (QRadioButton* button : kindButtons_) {
    button->setFocusPolicy(button->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
  }
}

void TForm1::ApplyKind() {
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    if (!kindButtons_[i]->isChecked()) continue;
    const ObjectKind& kind = ObjectKinds[i];
    ui_->Image1->Canvas().SetColours(kind.outline, kind.fill);
    CurrentCode = kind.code;
  }
}

CellCode TForm1::CheckedKind() const {
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    if (kindButtons_[i]->isChecked()) return ObjectKinds[i].code;
  }
  return CurrentCode;
}

void TForm1::ShowStoredCells(std::span<const Cell> cells) {
  TImage* image = ui_->Image1;
  DrawingSurface& canvas = image->Canvas();
  QRect drawn;
  for (const Cell cell : cells) {
    const ObjectKind* kind = FindKindByCode(Level.Get(cell));
    const ObjectKind& colours = kind != nullptr ? *kind : ObjectKinds.back();  // no kind: white, as never drawn
    canvas.SetColours(colours.outline, colours.fill);
    drawn |= canvas.DrawCellSquare(cell);
    image->AnnounceCellChanged(cell);
  }
  image->UpdatePicture(drawn);
}

void TForm1::ChooseKind(std::size_t index) {
  kindButtons_.at(index)->setChecked(true);
  AnnounceToScreenReaders(this, kindButtons_.at(index)->text().remove(u'&') + QStringLiteral(" gewählt"));
}

void TForm1::ShowOverview() {
  if (overview_ == nullptr) MakeOverview();
  const auto [folder, name] = LevelFileOfDocument();
  overview_->ShowFolder(folder, name);
  ShowLevelInOverview();
  overview_->show();
  overview_->raise();
  overview_->activateWindow();
}

void TForm1::MakeOverview() {
  // A file the overview fails to read or write is reported as the editor's
  // own opens and saves are.
  const auto run = [](const std::function<void()>& action, const std::string& file, OverviewWindow::Access access) {
    TApplication::RunHandler([&] {
      try {
        action();
      } catch (const EInOutError& error) {
        if (access == OverviewWindow::Access::Read) throw EOpenFailure(error, file);
        throw ESaveFailure(error, file);
      }
    });
  };
  overview_ = new OverviewWindow(run, this);
  connect(overview_, &OverviewWindow::OpenRequested, this,
          [this](const std::string& file) { TApplication::RunHandler([&] { OpenLevelFile(file); }); });
  connect(overview_, &OverviewWindow::Trashed, this, &TForm1::FileTrashed);
  connect(overview_, &OverviewWindow::Told, this,
          [this](const QString& text) { AnnounceToScreenReaders(overview_, text); });
  overviewFollow_ = new QTimer(this);
  overviewFollow_->setSingleShot(true);
  overviewFollow_->setInterval(30);
  connect(overviewFollow_, &QTimer::timeout, this, &TForm1::ShowLevelInOverview);
}

std::pair<std::string, std::string> TForm1::LevelFileOfDocument() const {
  const std::string& origin = document_.Origin().file;
  const std::string file = origin.empty() ? AbsoluteFileName(".") + "/" : origin;
  const std::size_t slash = file.rfind('/');
  return {slash == 0 ? std::string("/") : file.substr(0, slash), file.substr(slash + 1)};
}

void TForm1::FollowInOverview() {
  if (overview_ != nullptr && overview_->isVisible()) overviewFollow_->start();
}

void TForm1::ShowLevelInOverview() {
  if (overview_ == nullptr) return;
  const auto [folder, name] = LevelFileOfDocument();
  overview_->SetEdited(folder, name, Level, document_.DiffersFromSaved());
}

void TForm1::FileTrashed(const std::string& file) {
  if (file != document_.Origin().file) return;
  keeper_->SetOrigin({file, std::nullopt});
  keeper_->Changed();
  FollowInOverview();
}

void TForm1::ShowHelp() {
  if (!help_) help_ = new HelpWindow(this);
  help_->show();
  help_->raise();
  help_->activateWindow();
}

}  // namespace leveleditor
