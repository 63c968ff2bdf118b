#pragma once
// Reads level files for the overview on worker threads, so that no slow or hung
// file holds up the window: the most recently asked first, and only a bounded
// number of waiting requests (the oldest, long scrolled past, are dropped).

#include <QByteArray>
#include <QObject>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "LevelPreview.h"

namespace leveleditor {

class PreviewLoader : public QObject {
  Q_OBJECT

 public:
  explicit PreviewLoader(QObject* parent = nullptr);
  // Drops what waits and waits at most a second for the reads going on; a worker
  // still stuck in a stalled file system then stays behind, to end with the
  // process, and its result goes nowhere.
  ~PreviewLoader() override;
  PreviewLoader(const PreviewLoader&) = delete;
  PreviewLoader& operator=(const PreviewLoader&) = delete;

  // Asks for the preview of `name` in `folder`; a request already waiting moves
  // to the front.
  void Request(const std::string& folder, const std::string& name);
  // Drops every waiting request (another folder is shown).
  void Clear();

  // How many requests may wait; the workers' number.
  static constexpr std::size_t MostWaiting = 256;
  static constexpr int Workers = 2;

 signals:
  // On the loader's thread, for each request read.
  void Loaded(const QByteArray& folder, const QByteArray& name, const leveleditor::LevelPreview& preview);

 private:
  struct State;
  // A worker's loop: reads the newest request, or waits for one, until stopped.
  static void Work(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::vector<std::thread> workers_;
};

}  // namespace leveleditor

Q_DECLARE_METATYPE(leveleditor::LevelPreview)
