#pragma once
// Reads level files for the overview on worker threads, so that no slow or hung
// file holds up the window: the most recently asked first, and only a bounded
// number of waiting requests (the oldest, long scrolled past, are dropped).

#include <QObject>
#include <QThreadPool>
#include <deque>
#include <mutex>
#include <string>

#include "LevelPreview.h"

namespace leveleditor {

class PreviewLoader : public QObject {
  Q_OBJECT

 public:
  explicit PreviewLoader(QObject* parent = nullptr);
  // Drops what waits and waits for the reads going on.
  ~PreviewLoader() override;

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
  struct Request_ {
    std::string folder;
    std::string name;
  };
  // A worker's loop: reads the newest request until none waits.
  void Work();

  std::mutex mutex_;
  std::deque<Request_> waiting_;
  int running_ = 0;
  bool stopping_ = false;
  QThreadPool pool_;
};

}  // namespace leveleditor

Q_DECLARE_METATYPE(leveleditor::LevelPreview)
