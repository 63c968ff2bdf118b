/*
 * Builds the German help as one HTML document from a constant table of topics and entries, and
 * shows it in a dialog with a read-only text and a close button. HelpText turns the table into
 * headings and paragraphs, in the order of the table. The constructor loads the result once, so a
 * new key or gesture needs an entry in the table and nothing else. Showing the dialog again reuses
 * that document and puts the caret and the keyboard back at its start.
 */
#include "HelpWindow.h"

#include <QDialogButtonBox>
#include <QShowEvent>
#include <QTextEdit>
#include <QVBoxLayout>

namespace leveleditor {
namespace {

// One paragraph of the help. Both strings are read as UTF-8 and are plain text, not HTML: HelpText
// escapes them, so a tag written here would appear as typed. Keys that share an explanation stand
// in one entry, as in "R, O".
struct Entry {
  const char* keys;
  const char* what;
};

struct Topic {
  // Goes into the heading without escaping, unlike the strings of an entry, so a title must hold
  // no character that HTML reads as markup, such as an ampersand or an angle bracket.
  const char* title;
  // A view of an array made from the braces, not a container that owns it. For the constant table
  // below, that array lives as long as the table; a Topic that outlived a temporary list would
  // point at dead entries.
  std::initializer_list<Entry> entries;
};

// clang-format off
const Topic Topics[] = {
    {"Malen", {
        {"Maustaste im Level", "malt die Zelle mit der gewählten Art; Ziehen mit der linken Taste malt jede Zelle auf dem Weg"},
        {"1, 2, 3, 4", "wählen Mauer, Gold, Schlange, leer (im Namensfeld werden sie getippt)"},
        {"Pfeiltasten", "bewegen den Zellcursor um eine Zelle"},
        {"Pos1, Ende", "an den Anfang oder das Ende der Zeile"},
        {"Bild auf, Bild ab", "an den Anfang oder das Ende der Spalte"},
        {"Leertaste, Eingabe", "malen die Zelle am Zellcursor"},
        {"Umschalt+Pfeiltaste", "malt beim Bewegen jede Zelle auf dem Weg"},
    }},
    {"Formen", {
        {"Umschalt+Ziehen", "ein gefülltes Rechteck, beim Loslassen gemalt (bis dahin grau gesprenkelt)"},
        {"Strg+Umschalt+Ziehen", "ein Rechteckrahmen"},
        {"Strg+Klick", "füllt die Fläche gleicher Zellen unter dem Zeiger"},
        {"Esc beim Ziehen", "bricht das Rechteck ab"},
        {"M", "markiert die Zelle am Zellcursor als Ecke"},
        {"R, O", "malen das Rechteck oder seinen Rahmen von der Ecke bis zum Zellcursor"},
        {"F", "füllt die Fläche am Zellcursor"},
        {"Esc", "hebt die Ecke auf"},
        {"Umschalt+H, Umschalt+V", "spiegeln den Level links und rechts, oben und unten"},
    }},
    {"Auswahl", {
        {"Strg+Ziehen", "wählt das Rechteck zwischen zwei Zellen aus (Strg+Klick in einer Zelle füllt)"},
        {"A", "wählt das Rechteck von der Ecke bis zum Zellcursor aus, ohne Ecke die Zelle am Zellcursor"},
        {"Strg+A", "wählt den ganzen Level aus"},
        {"Ziehen in der Auswahl", "verschiebt ihre Zellen; zurück bleiben leere Zellen"},
        {"Strg+C, Strg+X", "kopieren die Auswahl als Text und Bild; Strg+X leert sie danach"},
        {"Entf", "leert die Zellen der Auswahl"},
        {"Umschalt+H, Umschalt+V", "spiegeln nur die Auswahl"},
        {"R, O", "ohne Ecke: füllen die Auswahl mit der gewählten Art oder malen ihren Rahmen"},
        {"E", "ersetzt die Art der Zelle am Zellcursor überall (in der Auswahl nur dort) durch die gewählte"},
        {"Strg+Doppelklick", "ersetzt ebenso die Art der angeklickten Zelle"},
        {"Esc", "hebt die Auswahl auf"},
        {"Strg+V eines Ausschnitts", "lässt ihn über dem Level schweben: Pfeiltasten oder Zeiger bewegen ihn, "
                                     "Eingabe oder Klick setzen ihn, Esc verwirft ihn"},
    }},
    {"Ansicht", {
        {"Strg+Plus, Strg+Minus", "vergrößern oder verkleinern die Zellen um eine Stufe (1- bis 4-fach, "
                                  "bei doppelter Bildschirmskalierung auch halb)"},
        {"Strg+Mausrad über dem Level", "ebenso, um die Zelle unter dem Zeiger"},
        {"Strg+0", "zurück zur ursprünglichen Größe"},
        {"Strg+Umschalt+J", "passt die Größe dem Fenster an: die größte, in der der ganze Level zu sehen ist, "
                            "bis eine andere gewählt wird"},
        {"Mausrad, Umschalt+Mausrad", "rollen den Level auf und ab oder zur Seite, wo er nicht ins Fenster passt"},
    }},
    {"Rückgängig", {
        {"Strg+Z", "nimmt den letzten Schritt zurück (im Namensfeld zuerst das Tippen)"},
        {"Strg+Umschalt+Z, Strg+Y", "stellen ihn wieder her"},
        {"Strg+Umschalt+T", "öffnet den zuletzt aufbewahrten, nicht gespeicherten Level; nochmals: den davor"},
    }},
    {"Öffnen", {
        {"Strg+O", "öffnet einen Level mit dem Dateidialog"},
        {"Strg+Bild ab, Strg+Bild auf", "öffnen den nächsten oder vorigen Level im Ordner"},
        {"Strg+N", "beginnt einen leeren Level unter dem nächsten freien Namen (Level002 nach Level001)"},
        {"Strg+G", "öffnet die Übersicht: alle Level des Ordners als Bilder, der bearbeitete umrahmt"},
        {"Datei auf das Fenster ziehen", "öffnet sie"},
        {"Strg+C, Strg+V", "kopieren den Level als Text und Bild, fügen einen Level als Text ein "
                           "(oder als Bild, wie der Editor es kopiert, wo kein Text dabei ist)"},
    }},
    {"Übersicht", {
        {"Pfeiltasten, Pos1, Ende, Bild auf, Bild ab", "wählen einen Level; die ersten Buchstaben seines Namens "
                                                        "springen zu ihm"},
        {"Eingabe, Doppelklick", "öffnen ihn im Editor wie Strg+Bild ab; die Übersicht bleibt offen"},
        {"Strg+D", "kopiert ihn unter den nächsten freien Namen der Reihe"},
        {"Entf", "verschiebt seine Datei in den Papierkorb; der bearbeitete Level bleibt im Editor und "
                 "wird aufbewahrt"},
        {"Esc", "schließt die Übersicht"},
    }},
    {"Speichern", {
        {"Speichern, Strg+S", "speichert unter dem Namen im Namensfeld als .lvl-Datei"},
        {"Eingabe im Namensfeld", "speichert ebenso und gibt die Tastatur an den Level zurück"},
        {"Ende", "beendet ohne Frage; ein nicht gespeicherter Level wird aufbewahrt (bis er gespeichert "
                 "oder seine .kept-Datei in ~/.local/state/leveleditor gelöscht ist)"},
    }},
    {"Bildschirmleser", {
        {"Orca+F11", "schaltet für den Moment um, ob Orca beim Zeilenwechsel nur die Zelle oder die ganze Zeile liest"},
        {"Orca+Strg+Leertaste", "öffnet Orcas Einstellungen für dieses Programm allein: ohne Haken bei "
                                "„Ganze Zeile in GUI-Tabellen vorlesen“ liest Orca hier immer nur die Zelle"},
    }},
    {"Hilfe", {
        {"F1", "öffnet diese Hilfe; die Pfeiltasten gehen Zeile für Zeile durch sie, Tab zu „Schließen“"},
        {"Esc", "schließt sie"},
    }},
};
// clang-format on

}  // namespace

// One heading per topic and one paragraph per key, "keys: what it does", so that
// a caret moving down the document meets one key at a time and a screen reader
// reads the key with what it does.
QString HelpText() {
  QString html;
  for (const Topic& topic : Topics) {
    html += QStringLiteral("<h3>%1</h3>").arg(QString::fromUtf8(topic.title));
    for (const Entry& entry : topic.entries) {
      // The two-argument arg fills both places in one pass. With two chained calls, a "%2" inside
      // the keys would be taken for the second place and replaced by the explanation.
      html += QStringLiteral("<p><b>%1</b>: %2</p>")
                  .arg(QString::fromUtf8(entry.keys).toHtmlEscaped(), QString::fromUtf8(entry.what).toHtmlEscaped());
    }
  }
  return html;
}

// The text and the button box get the dialog as parent, so Qt deletes them with it. The text is
// created first, which also puts it before the button in the default tab order.
HelpWindow::HelpWindow(QWidget* parent) : QDialog(parent), text_(new QTextEdit(this)) {
  setWindowTitle(QStringLiteral("Hilfe"));
  // A read-only document with a caret, as a text editor shows one: the arrows walk
  // it line by line and a screen reader reads each line (a QTextBrowser would be
  // announced as a label, its lines out of reach). Lines are not wrapped, so that
  // a key and what it does are one line to the caret. Tab goes on to "Schließen".
  text_->setReadOnly(true);
  text_->setLineWrapMode(QTextEdit::NoWrap);
  // Has to follow setReadOnly, which resets these flags to selection by mouse alone. The keyboard
  // flag gives the read-only text a caret that the arrows can move; without it they would merely
  // scroll.
  text_->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
  text_->setTabChangesFocus(true);
  text_->setHtml(HelpText());
  // The text has no visible label from which a screen reader could take a name.
  text_->setAccessibleName(QStringLiteral("Tasten und Gesten"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  // A Close button has the reject role, so a click emits rejected. Connected to reject, it takes
  // the same path as Escape, which QDialog handles itself.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Given the dialog, the layout resizes both widgets with the window; the text takes the spare
  // height.
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(buttons);
  // A starting size that the user can change. A line wider than the text area is reached by
  // scrolling sideways.
  resize(760, 600);
}

void HelpWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Moves the anchor along with the caret, so a selection left from the previous opening is
  // dropped too, and the view scrolls back to the top.
  text_->moveCursor(QTextCursor::Start);
  // Without this, a dialog closed by its button could reopen with the focus still there, and the
  // arrows would not reach the text.
  text_->setFocus(Qt::OtherFocusReason);
}

}  // namespace leveleditor
