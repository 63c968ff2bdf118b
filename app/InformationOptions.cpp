#include "InformationOptions.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#ifndef LEVELEDITOR_VERSION
#error "LEVELEDITOR_VERSION must be the program's version"
#endif

namespace leveleditor {
namespace {

constexpr std::string_view HelpText =
    "Usage: leveleditor [--help | --version] [[--] FILE]\n"
    "\n"
    "Opens the level editor: paint a level of 68 x 40 cells with walls (\"Mauer\"),\n"
    "gold, the snake (\"Schlange\") or empty cells (\"leer\") and save it with\n"
    "\"Speichern\" as NAME.lvl: in the current directory where NAME names no\n"
    "folder, else in that folder (~/ for your home).\n"
    "\n"
    "With FILE, the editor opens that level (a new one, if FILE does not exist\n"
    "yet) and saves it back there. A level file dropped on the window opens too.\n"
    "Ctrl+Z undoes a step (a stroke, a shape, a paste, an opened level),\n"
    "Ctrl+Shift+Z or Ctrl+Y redoes it.\n"
    "\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "  --         end of options: FILE may begin with '-'\n"
    "\n"
    "Qt's own options, such as -platform, are understood too.\n"
    "Exit status: 0 when the window is closed, 1 when no display can be opened,\n"
    "2 for wrong arguments.\n"
    "See leveleditor(1); lvl(1) checks and converts level files.\n";

constexpr std::string_view VersionText = "leveleditor " LEVELEDITOR_VERSION "\n";

// Writes the text and makes sure it arrived, as coreutils do: a full disk or a
// closed pipe is reported and turns the status to 1.
int Print(std::string_view text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  if (std::fflush(stdout) == 0 && written && !std::ferror(stdout)) return 0;
  (void)std::fprintf(stderr, "leveleditor: write error: %s\n", std::strerror(errno));
  return 1;
}

}  // namespace

std::optional<int> AnswerInformationOptions(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;  // what follows is a file name
    if (argument == "--help") return Print(HelpText);
    if (argument == "--version") return Print(VersionText);
  }
  return std::nullopt;
}

}  // namespace leveleditor
