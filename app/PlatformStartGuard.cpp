#include "PlatformStartGuard.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <QRegularExpression>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace leveleditor {
namespace {

// A message held back, with copies of the context's texts (Qt's own pointers need
// not outlive the call).
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Restores the handler the guard replaced and passes the held messages on.
void PassOnHeld() {
  qInstallMessageHandler(previousHandler);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldMutex);
    messages.swap(held);
  }
  for (const HeldMessage& m : messages) {
    qt_message_output(
        m.type, QMessageLogContext(m.file.constData(), m.line, m.function.constData(), m.category.constData()), m.text);
  }
}

// Appends `value` with its control characters as \xNN, so that a value cannot fake
// further lines.
void AppendEscaped(std::string& out, std::string_view value) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 0xf];
    } else {
      out += ch;
    }
  }
}

// Names the variables that chose the display, with their values, or asks whether
// one is set when none is.
std::string NoDisplayLine() {
  std::string line = "leveleditor: cannot open a display (";
  std::string_view separator;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = std::getenv(name);
    if (value == nullptr) continue;
    line.append(separator).append(name).append("=");
    AppendEscaped(line, value);
    separator = ", ";
  }
  return line + (separator.empty() ? "is DISPLAY or WAYLAND_DISPLAY set?)" : ")");
}

// Why no platform could start, from the messages Qt logged before its fatal one:
// the X11 and Wayland plugins say that they cannot reach their display server; Qt
// names the plugin it found but could not load, or the one asked for that it could
// not find. A missing plugin's line names the Debian package that holds it.
std::string PlatformFailureLine(const std::vector<HeldMessage>& messages) {
  static const QRegularExpression pluginTrouble(
      QStringLiteral("^Could not (load|find) the Qt platform plugin \"([^\"]*)\""));
  bool noDisplay = false;
  QString broken, missing;
  for (const HeldMessage& message : messages) {
    noDisplay = noDisplay || message.text.contains(QLatin1String("could not connect to display")) ||
                message.text.contains(QLatin1String("Failed to create wl_display"));
    const QRegularExpressionMatch match = pluginTrouble.match(message.text);
    QString& name = match.captured(1) == QLatin1String("load") ? broken : missing;
    if (match.hasMatch() && name.isEmpty()) name = match.captured(2);
  }
  if (noDisplay || (broken.isEmpty() && missing.isEmpty())) return NoDisplayLine();

  const std::string plugin = (broken.isEmpty() ? missing : broken).toStdString();
  std::string line = "leveleditor: the Qt platform plugin \"";
  AppendEscaped(line, plugin);
  if (!broken.isEmpty()) return line + "\" is installed but cannot be loaded (QT_DEBUG_PLUGINS=1 shows why)";
  line += "\" is not installed";
  if (plugin.starts_with("wayland")) {
    line += " (Debian package qt6-wayland)";
  } else if (plugin == "xcb" || plugin == "offscreen" || plugin == "minimal" || plugin == "vnc" ||
             plugin == "linuxfb" || plugin.starts_with("eglfs")) {
    line += " (Debian package qt6-qpa-plugins)";
  }
  return line;
}

void Hold(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (type == QtFatalMsg && text.contains(QLatin1String("platform plugin"))) {
    std::string line;
    {
      const std::lock_guard lock(heldMutex);
      line = PlatformFailureLine(held) + '\n';
    }
    (void)!::write(STDERR_FILENO, line.data(), line.size());
    // Nothing of Qt's half-made application may run any more: no destructors.
    ::_exit(1);
  }
  if (type == QtFatalMsg) {
    // Some other fatal error: what was held, then this message; Qt then aborts.
    PassOnHeld();
    (void)std::fputs(qPrintable(qFormatLogMessage(type, context, text) + u'\n'), stderr);
    return;
  }
  const std::lock_guard lock(heldMutex);
  held.push_back({type, context.file, context.function, context.category, context.line, text});
}

}  // namespace

PlatformStartGuard::PlatformStartGuard() { previousHandler = qInstallMessageHandler(Hold); }

PlatformStartGuard::~PlatformStartGuard() { Release(); }

void PlatformStartGuard::Release() {
  if (released_) return;
  released_ = true;
  PassOnHeld();
}

}  // namespace leveleditor
