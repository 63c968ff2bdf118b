#include "LevelKeeper.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>

#include "IoError.h"

namespace leveleditor {
namespace {

// The least time between two keeps.
constexpr std::chrono::milliseconds KeepInterval{1000};

}  // namespace

std::string KeptLevelDirectoryOfEnvironment() {
  const QByteArray stateHome = qgetenv("XDG_STATE_HOME");
  const QByteArray home = qgetenv("HOME");
  return KeptLevelDirectory(stateHome.isNull() ? nullptr : stateHome.constData(),
                            home.isNull() ? nullptr : home.constData());
}

std::string KeptLevelsNotice(const std::string& directory) {
  if (directory.empty()) return {};
  const std::size_t count = KeptLevelStore(directory).CountAvailable();
  if (count == 0) return {};
  const std::string levels = count == 1 ? "1 unsaved level is" : std::to_string(count) + " unsaved levels are";
  return "leveleditor: " + levels + " kept in '" + directory + "'; Ctrl+Shift+T in the editor reopens the newest\n";
}

LevelKeeper::LevelKeeper(std::string directory, std::function<std::string()> levelName, QObject* parent)
    : QObject(parent), store_(std::move(directory)), levelName_(std::move(levelName)) {
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Write(); });
}

void LevelKeeper::SetReference() {
  reference_ = Level;
  Changed();
}

void LevelKeeper::Changed() {
  if (timer_.isActive()) return;
  const auto since = std::chrono::milliseconds(sinceWrite_.isValid() ? sinceWrite_.elapsed() : KeepInterval.count());
  timer_.start(std::max(KeepInterval - since, std::chrono::milliseconds(0)));
}

void LevelKeeper::KeepNow() {
  if (Write() && store_.HasKept()) store_.ForgetTaken(levelName_());
}

void LevelKeeper::SetAside() {
  Write();
  store_.Release();
}

void LevelKeeper::Saved(const std::string& name) {
  timer_.stop();
  reference_ = Level;
  try {
    store_.Forget();
  } catch (const std::exception& error) {
    Report(error);
  }
  store_.ForgetTaken(name);
}

std::optional<KeptLevel> LevelKeeper::TakeNewest() { return store_.TakeNewest(); }

bool LevelKeeper::Write() {
  timer_.stop();
  sinceWrite_.start();
  try {
    if (Level == reference_) {
      store_.Forget();
    } else {
      store_.Keep({levelName_(), Level});
    }
    return true;
  } catch (const std::exception& error) {
    Report(error);
    return false;
  }
}

void LevelKeeper::Report(const std::exception& error) {
  if (reported_) return;
  reported_ = true;
  const auto* ioError = dynamic_cast<const EInOutError*>(&error);
  std::array<char, 256> buffer{};
  const char* reason = ioError != nullptr && ioError->SystemErrno() != 0
                           ? ::strerror_r(ioError->SystemErrno(), buffer.data(), buffer.size())
                           : error.what();
  const std::string directory = store_.Directory().empty() ? "(no HOME)" : store_.Directory();
  (void)std::fprintf(stderr, "leveleditor: cannot keep the unsaved level in '%s': %s\n", directory.c_str(), reason);
}

}  // namespace leveleditor
