#include "PlatformStartGuard.h"

#include <unistd.h>

#include <QByteArray>
#include <QMessageLogContext>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace leveleditor {
namespace {

// A message held back, with copies of the context's texts (Qt's own pointers
// need not outlive the call).
struct HeldMessage {
  QtMsgType type;
  QByteArray file, function, category;
  int line;
  QString text;
};

std::mutex heldMutex;
std::vector<HeldMessage> held;

void AppendEscaped(std::string& out, const char* value) {
  static constexpr char Hex[] = "0123456789abcdef";
  for (const char* p = value; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7f) {
      out += "\\x";
      out += Hex[c >> 4];
      out += Hex[c & 0xf];
    } else {
      out += static_cast<char>(c);
    }
  }
}

void PassOn(const HeldMessage& message) {
  const QMessageLogContext context(message.file.constData(), message.line, message.function.constData(),
                                   message.category.constData());
  qt_message_output(message.type, context, message.text);
}

// The plugin's name in a message that Qt logs before giving up, such as `Could not
// find the Qt platform plugin "NAME" in ...` for the prefix up to the opening quote;
// empty when `text` is not that message.
QString PluginNameAfter(const QString& text, QLatin1String prefix) {
  if (!text.startsWith(prefix)) return {};
  const qsizetype end = text.indexOf(u'"', prefix.size());
  return end < 0 ? QString() : text.mid(prefix.size(), end - prefix.size());
}

// Why no platform could start, from the messages Qt logged before its fatal one:
// the display server could not be reached (the X11 and Wayland plugins say so
// before they give up), a plugin was found but could not be loaded, or none of the
// plugins asked for is installed.
std::string PlatformFailureLine(const std::vector<HeldMessage>& messages) {
  QString broken;
  QString missing;
  bool noDisplay = false;
  for (const HeldMessage& message : messages) {
    if (message.text.contains(QLatin1String("could not connect to display")) ||
        message.text.contains(QLatin1String("Failed to create wl_display"))) {
      noDisplay = true;
      break;
    }
    const QString found = PluginNameAfter(message.text, QLatin1String("Could not load the Qt platform plugin \""));
    if (broken.isEmpty()) broken = found;
    const QString absent = PluginNameAfter(message.text, QLatin1String("Could not find the Qt platform plugin \""));
    if (missing.isEmpty()) missing = absent;
  }
  if (!noDisplay && !broken.isEmpty()) return BrokenPluginMessage(broken.toStdString());
  if (!noDisplay && !missing.isEmpty()) return MissingPluginMessage(missing.toStdString());
  return NoDisplayMessage(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"), std::getenv("QT_QPA_PLATFORM"));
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
  HeldMessage message{type, context.file, context.function, context.category, context.line, text};
  if (type == QtFatalMsg) {
    // Some other fatal error: print what was held and this message as Qt would,
    // after which Qt aborts as it always does.
    qInstallMessageHandler(nullptr);
    const std::lock_guard lock(heldMutex);
    for (const HeldMessage& earlier : held) PassOn(earlier);
    held.clear();
    (void)std::fputs(qPrintable(qFormatLogMessage(type, context, text) + u'\n'), stderr);
    return;
  }
  const std::lock_guard lock(heldMutex);
  held.push_back(std::move(message));
}

}  // namespace

std::string NoDisplayMessage(const char* display, const char* waylandDisplay, const char* platform) {
  std::string line = "leveleditor: cannot open a display (";
  bool named = false;
  for (const auto& [name, value] : {std::pair{"DISPLAY", display}, std::pair{"WAYLAND_DISPLAY", waylandDisplay},
                                    std::pair{"QT_QPA_PLATFORM", platform}}) {
    if (value == nullptr) continue;
    if (named) line += ", ";
    line += name;
    line += '=';
    AppendEscaped(line, value);
    named = true;
  }
  line += named ? ")" : "is DISPLAY or WAYLAND_DISPLAY set?)";
  return line;
}

std::string MissingPluginMessage(const std::string& plugin) {
  std::string line = "leveleditor: the Qt platform plugin \"";
  AppendEscaped(line, plugin.c_str());
  line += "\" is not installed";
  // The Debian packages that hold Qt's platform plugins.
  if (plugin.starts_with("wayland")) {
    line += " (Debian package qt6-wayland)";
  } else if (plugin == "xcb" || plugin == "offscreen" || plugin == "minimal" || plugin == "vnc" ||
             plugin == "linuxfb" || plugin.starts_with("eglfs")) {
    line += " (Debian package qt6-qpa-plugins)";
  }
  return line;
}

std::string BrokenPluginMessage(const std::string& plugin) {
  std::string line = "leveleditor: the Qt platform plugin \"";
  AppendEscaped(line, plugin.c_str());
  line += "\" is installed but cannot be loaded (QT_DEBUG_PLUGINS=1 shows why)";
  return line;
}

PlatformStartGuard::PlatformStartGuard() : previous_(qInstallMessageHandler(Hold)) {}

PlatformStartGuard::~PlatformStartGuard() { Release(); }

void PlatformStartGuard::Release() {
  if (released_) return;
  released_ = true;
  qInstallMessageHandler(previous_);
  std::vector<HeldMessage> messages;
  {
    const std::lock_guard lock(heldMutex);
    messages.swap(held);
  }
  for (const HeldMessage& message : messages) PassOn(message);
}

}  // namespace leveleditor
