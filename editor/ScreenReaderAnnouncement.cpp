#include "ScreenReaderAnnouncement.h"

#include <QAccessible>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <deque>

namespace leveleditor {
namespace {

// What a message is made of: a notification of the window that holds one label,
// the text. No widget stands behind them and the window does not count the
// notification among its children, so neither the screen nor the accessible tree
// of the window changes; only the notification's "shown" event makes it known.
//
// The text is a label rather than the notification's name because that is how
// Orca reads a notification whole: it speaks the role, the name and the labels
// inside, but shows on a braille display, and keeps in its list of notification
// messages, only the labels (the name alone would flash an empty braille line).
class AccessibleAnnouncementBase : public QAccessibleInterface {
 public:
  explicit AccessibleAnnouncementBase(QWidget* window) : window_(window) {}

  bool isValid() const override { return !window_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return window_ ? window_->windowHandle() : nullptr; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override { return {}; }
  // Enabled and showing, as it reports itself shown; never focusable.
  QAccessible::State state() const override { return {}; }

 protected:
  QWidget* Window() const { return window_.data(); }

 private:
  QPointer<QWidget> window_;
};

// The text of one message. Its parent is found by its number, which stays
// harmless should the notification be gone first (Qt deletes all interfaces, in
// no fixed order, when the application ends).
class AccessibleAnnouncementText : public AccessibleAnnouncementBase {
 public:
  AccessibleAnnouncementText(QWidget* window, const QString& text, QAccessible::Id notification)
      : AccessibleAnnouncementBase(window), text_(text), notification_(notification) {}

  QAccessibleInterface* parent() const override { return QAccessible::accessibleInterface(notification_); }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? text_ : QString(); }
  QAccessible::Role role() const override { return QAccessible::StaticText; }

 private:
  QString text_;
  QAccessible::Id notification_;
};

// The status bar of a window's messages, one for each window, which the window
// does not count among its children either. Orca speaks the role of a
// notification ("Benachrichtigung") before its text, except for one that lies in
// a status bar: that one it reads as its text alone.
class AccessibleAnnouncementBar : public AccessibleAnnouncementBase {
 public:
  using AccessibleAnnouncementBase::AccessibleAnnouncementBase;

  QAccessibleInterface* parent() const override {
    return Window() ? QAccessible::queryAccessibleInterface(Window()) : nullptr;
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::StatusBar; }
};

// The window's status bar of messages, made on its first message; its number is
// kept with the window.
QAccessible::Id AnnouncementBarOf(QWidget* window) {
  static constexpr const char* Property = "leveleditorAnnouncementBar";
  const QVariant kept = window->property(Property);
  if (kept.isValid()) {
    const auto id = kept.value<QAccessible::Id>();
    // Only while it is still this window's own (Qt deletes every interface when
    // the application ends, and may then give the number to another one).
    auto* bar = dynamic_cast<AccessibleAnnouncementBar*>(QAccessible::accessibleInterface(id));
    if (bar != nullptr && bar->isValid()) return id;
  }
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(new AccessibleAnnouncementBar(window));
  window->setProperty(Property, QVariant::fromValue(id));
  return id;
}

// The notification of one message, unnamed: its label says it.
class AccessibleAnnouncement : public AccessibleAnnouncementBase {
 public:
  AccessibleAnnouncement(QWidget* window, QAccessible::Id bar) : AccessibleAnnouncementBase(window), bar_(bar) {}
  ~AccessibleAnnouncement() override {
    if (dynamic_cast<AccessibleAnnouncementText*>(QAccessible::accessibleInterface(text_))) {
      QAccessible::deleteAccessibleInterface(text_);
    }
  }

  void SetText(QAccessible::Id text) { text_ = text; }

  QAccessibleInterface* parent() const override { return QAccessible::accessibleInterface(bar_); }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::accessibleInterface(text_) : nullptr;
  }
  int childCount() const override { return QAccessible::accessibleInterface(text_) ? 1 : 0; }
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child && child == QAccessible::accessibleInterface(text_) ? 0 : -1;
  }
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::Role role() const override { return QAccessible::Notification; }

 private:
  QAccessible::Id bar_;
  QAccessible::Id text_ = 0;
};

// How many messages stay readable after they were sent. A screen reader reads a
// notification when it handles the event, a moment later, and drops one whose
// object is gone by then as coming from a defunct object. Each message has its
// own objects, so that a second message sent before the first was read does not
// change what the first one says.
constexpr std::size_t KeptAnnouncements = 16;

std::deque<QAccessible::Id>& SentAnnouncements() {
  static std::deque<QAccessible::Id> sent;
  return sent;
}

}  // namespace

void AnnounceToScreenReaders(QWidget* window, const QString& text) {
  // Qt drops every accessibility event while no assistive technology listens.
  if (!window || text.isEmpty() || !QAccessible::isActive()) return;
  QWidget* topLevel = window->window();

  auto* announcement = new AccessibleAnnouncement(topLevel, AnnouncementBarOf(topLevel));
  const QAccessible::Id id = QAccessible::registerAccessibleInterface(announcement);
  announcement->SetText(QAccessible::registerAccessibleInterface(new AccessibleAnnouncementText(topLevel, text, id)));
  std::deque<QAccessible::Id>& sent = SentAnnouncements();
  sent.push_back(id);
  while (sent.size() > KeptAnnouncements) {
    // Only a message of its own: Qt deletes every interface when the application
    // ends, and may then give the number to another one.
    if (dynamic_cast<AccessibleAnnouncement*>(QAccessible::accessibleInterface(sent.front()))) {
      QAccessible::deleteAccessibleInterface(sent.front());
    }
    sent.pop_front();
  }

  // Qt's AT-SPI bridge sends this as object:state-changed:showing with detail 1.
  QAccessibleEvent shown(announcement, QAccessible::ObjectShow);
  QAccessible::updateAccessibility(&shown);
}

}  // namespace leveleditor
