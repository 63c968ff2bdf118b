/*
 * Hands the edited level to a worker that keeps it on disk while it differs from its saved state,
 * and withdraws it once it no longer does. Changed arms a timer, the timer calls Write, and Write
 * compares the level with what was last handed over for the current document number. Leaving a
 * document first writes it and stores a snapshot under its number. Worker callbacks reach the
 * keeper through a shared mailbox, whose mutex guards a pointer that the destructor clears.
 */
#include "LevelKeeper.h"

#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <utility>

namespace leveleditor {
namespace {

// The least time between two keeps.
std::chrono::milliseconds keepInterval = LevelKeeper::DefaultKeepInterval;

// How long the end of the program waits for keeping to end.
constexpr std::chrono::milliseconds FinishBound{2000};

// Null where the variable is not set.
const char* EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before any thread starts
  return value;
}

}  // namespace

std::vector<std::string> KeptLevelFoldersOfEnvironment() {
  return KeptLevelFolders(EnvironmentValue("XDG_STATE_HOME"), EnvironmentValue("HOME"), EnvironmentValue("TMPDIR"),
                          EnvironmentValue("XDG_RUNTIME_DIR"));
}

// Counts of 1 in '/a' and 2 in '/b' give "3 unsaved levels are kept, 1 in '/a' and 2 in '/b'"; a
// single folder is named without its own count. A total of zero gives an empty string, which
// ReportWaiting takes as nothing to tell.
std::string KeptLevelsNotice(const std::vector<std::pair<std::string, std::size_t>>& counts) {
  std::size_t total = 0;
  std::string where;
  for (const auto& [folder, count] : counts) {
    total += count;
    if (!where.empty()) where += " and ";
    where += (counts.size() > 1 ? std::to_string(count) + " in '" : "'") + folder + "'";
  }
  if (total == 0) return {};
  const std::string levels = total == 1 ? "1 unsaved level is" : std::to_string(total) + " unsaved levels are";
  return "leveleditor: " + levels + " kept" + (counts.size() > 1 ? ", " : " in ") + where +
         "; Ctrl+Shift+T in the editor reopens the newest\n";
}

// Shared by all keepers. A timer already running keeps its old delay.
void LevelKeeper::SetKeepInterval(std::chrono::milliseconds interval) { keepInterval = interval; }

LevelKeeper::LevelKeeper(std::vector<std::string> folders, LevelDocument& document,
                         std::function<std::string(const std::string&)> fileOfName, QObject* parent)
    : QObject(parent),
      stateFolder_(folders.empty() ? std::string() : folders.front()),
      document_(document),
      fileOfName_(std::move(fileOfName)),
      mailbox_(std::make_shared<Mailbox>()) {
  mailbox_->keeper = this;
  // Captures the mailbox, not this, so a late outcome finds a null pointer instead of a destroyed
  // keeper. The lock is held during Report, so destruction waits for it.
  worker_ = std::make_unique<KeepWorker>(std::move(folders), [mailbox = mailbox_](int, const KeepOutcome& outcome) {
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->keeper != nullptr) mailbox->keeper->Report(outcome);
  });
  timer_.setSingleShot(true);
  connect(&timer_, &QTimer::timeout, this, [this] { Write(); });
  // Creates the first entry; Write looks it up with at(), which throws for a missing number.
  documents_[current_];
}

LevelKeeper::~LevelKeeper() {
  {
    // The scope ends before the worker is reset, so a job still needing the mutex can take it, see
    // null and return.
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->keeper = nullptr;
  }
  worker_.reset();
}

void LevelKeeper::SetOrigin(LevelOrigin origin) {
  document_.SetOrigin(std::move(origin));
  Changed();
}

KeptLevel LevelKeeper::Describe() const {
  const LevelOrigin& origin = document_.Origin();
  KeptLevel kept{document_.Name(), fileOfName_(document_.Name()), std::nullopt, document_.Grid()};
  // Where the name now names another file, that file is the user's choice and
  // nothing is known of it.
  if (kept.file.empty()) kept.file = origin.file;
  // The base goes along only with its own file: after renaming to a name that gives another file,
  // it stays empty.
  if (kept.file == origin.file) kept.base = origin.base;
  return kept;
}

void LevelKeeper::Write() {
  timer_.stop();
  // Restarted even when nothing is handed over, so the interval counts from the last check.
  sinceWrite_.start();
  Document& document = documents_.at(current_);
  if (!document_.DiffersFromSaved()) {
    if (document.kept) worker_->Forget(current_);
    document.kept.reset();
    return;
  }
  KeptLevel kept = Describe();
  // Kept already, unless that keep failed: then it is tried again.
  const std::optional<KeepOutcome> last = worker_->LastOutcome(current_);
  // An outcome still pending counts as kept, so an unchanged level is not queued twice.
  if (document.kept == kept && !(last && !last->Kept())) return;
  worker_->Keep(current_, kept);
  document.kept = std::move(kept);
}

void LevelKeeper::Changed() {
  // A running timer is not restarted, so steady editing cannot postpone the write. With an
  // interval of 1000 ms and 300 ms since the last write, the delay is 700 ms; after 1500 ms, or
  // before any write, it is 0.
  if (timer_.isActive()) return;
  const auto since = std::chrono::milliseconds(sinceWrite_.isValid() ? sinceWrite_.elapsed() : keepInterval.count());
  timer_.start(std::max(keepInterval - since, std::chrono::milliseconds(0)));
}

void LevelKeeper::KeepNow() {
  Write();
  (void)worker_->WaitDone(FinishBound);
}

// Must run before current_ changes, since Write and the snapshot pair document_ with that number.
// The rising counter lets UnsavedFor find the latest.
void LevelKeeper::SetAsideCurrent() {
  Write();
  Document& document = documents_.at(current_);
  document.origin = document_.Origin();
  document.name = document_.Name();
  document.grid = document_.Grid();
  document.setAside = ++setAsideCount_;
}

int LevelKeeper::Begin(LevelOrigin origin) {
  SetAsideCurrent();
  current_ = nextDocument_++;
  documents_[current_];
  document_.SetOrigin(std::move(origin));
  return current_;
}

void LevelKeeper::SwitchTo(int document) {
  if (document == current_ || !documents_.contains(document)) return;
  SetAsideCurrent();
  current_ = document;
  document_.SetOrigin(documents_.at(document).origin);
  Changed();
}

std::optional<SetAsideLevel> LevelKeeper::UnsavedFor(const std::string& file) const {
  std::optional<SetAsideLevel> newest;
  std::uint64_t newestOrder = 0;
  for (const auto& [number, document] : documents_) {
    // If documents 1 and 3 of one file were set aside as 4th and 2nd, document 1 wins although 3
    // has the higher number.
    if (number == current_ || document.origin.file != file || document.setAside < newestOrder) continue;
    if (!DiffersFromOrigin(document.grid, document.origin)) continue;
    newest = SetAsideLevel{number, document.name, document.grid};
    newestOrder = document.setAside;
  }
  return newest;
}

std::optional<QString> LevelKeeper::Finish() {
  Write();
  if (!worker_->WaitDone(FinishBound)) {
    return QStringLiteral("„%1“: antwortet nicht innerhalb von %2 Sekunden")
        .arg(QString::fromStdString(stateFolder_))
        .arg(std::chrono::duration_cast<std::chrono::seconds>(FinishBound).count());
  }
  for (const auto& [number, document] : documents_) {
    if (!document.kept) continue;
    const std::optional<KeepOutcome> outcome = worker_->LastOutcome(number);
    // A level kept in a later folder is no failure, whatever refused it before. The check for an
    // empty list protects front().
    if (!outcome || outcome->Kept() || outcome->refused.empty()) continue;
    const auto& [folder, fault] = outcome->refused.front();
    return QStringLiteral("„%1“: %2").arg(QString::fromStdString(folder), QString::fromStdString(fault.German()));
  }
  return std::nullopt;
}

void LevelKeeper::Saved(const std::string& file) {
  timer_.stop();
  const LevelGrid& level = document_.Grid();
  document_.SetOrigin({file, level});
  for (auto& [number, document] : documents_) {
    // Set-aside copies of the same file with an equal grid count as saved too; those with other
    // cells stay kept.
    const bool same = number == current_ || (document.origin.file == file && document.grid == level);
    if (!same) continue;
    if (number != current_) document.origin.base = level;
    if (document.kept) worker_->Forget(number);
    document.kept.reset();
  }
}

void LevelKeeper::TakeNewest(std::function<void(int document, std::optional<KeptLevel> kept)> opened) {
  // Reserved before the job is queued, so the store and a later Adopt use the same number.
  const int document = nextDocument_++;
  worker_->Run([mailbox = mailbox_, document, opened = std::move(opened)](KeptLevelStore& store) {
    std::optional<KeptLevel> kept = store.TakeNewest(document);
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->keeper == nullptr) return;
    // Posted under the lock, so the keeper cannot vanish between check and post; opened then runs
    // in the keeper's thread, with an empty value if nothing was found.
    QMetaObject::invokeMethod(
        mailbox->keeper, [opened, document, kept = std::move(kept)] { opened(document, kept); }, Qt::QueuedConnection);
  });
}

void LevelKeeper::Adopt(int document, const KeptLevel& kept, LevelOrigin origin) {
  SetAsideCurrent();
  current_ = document;
  // Recorded as already kept, so Write does not hand over an unchanged level again and can
  // withdraw it once saved.
  documents_[document].kept = kept;
  document_.SetOrigin(std::move(origin));
  Changed();
}

void LevelKeeper::ReportWaiting() {
  worker_->Run([mailbox = mailbox_](KeptLevelStore& store) {
    const std::vector<std::pair<std::string, std::size_t>> counts = store.CountAvailableByFolder();
    const std::string notice = KeptLevelsNotice(counts);
    if (notice.empty()) return;
    (void)std::fputs(notice.c_str(), stderr);
    std::size_t total = 0;
    for (const auto& [folder, count] : counts) total += count;
    const QString spoken = total == 1 ? QStringLiteral("1 nicht gespeicherter Level wartet; Strg+Umschalt+T öffnet ihn")
                                      : QStringLiteral(
                                            "%1 nicht gespeicherte Level warten; Strg+Umschalt+T öffnet "
                                            "den neuesten")
                                            .arg(total);
    const std::lock_guard lock(mailbox->mutex);
    if (mailbox->keeper != nullptr) mailbox->keeper->Tell(spoken);
  });
}

void LevelKeeper::Report(const KeepOutcome& outcome) {
  for (const auto& [folder, fault] : outcome.refused) {
    std::string line = "leveleditor: cannot keep the unsaved level in '" + folder + "': " + fault.English();
    line += outcome.Kept() ? "; kept it in '" + outcome.folder + "'\n" : "\n";
    const std::lock_guard lock(reportedMutex_);
    // The set lets each distinct line through once, however often keeping is retried.
    if (reported_.insert(line).second) (void)std::fputs(line.c_str(), stderr);
  }
  if (outcome.Kept() || outcome.refused.empty()) return;
  const std::lock_guard lock(reportedMutex_);
  // The user is told once per keeper; later failures go to stderr alone.
  if (std::exchange(toldKeptNowhere_, true)) return;
  const auto& [folder, fault] = outcome.refused.front();
  Tell(QStringLiteral("Der nicht gespeicherte Level kann nicht aufbewahrt werden: „%1“: %2")
           .arg(QString::fromStdString(folder), QString::fromStdString(fault.German())));
}

// Queued, so a caller on another thread never runs tell_ itself.
void LevelKeeper::Tell(const QString& text) {
  QMetaObject::invokeMethod(
      this,
      [this, text] {
        if (tell_) tell_(text);
      },
      Qt::QueuedConnection);
}

}  // namespace leveleditor
