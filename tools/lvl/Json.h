#pragma once
// The JSON documents of `check --json` and `stats --json`, each one line.

#include <string>
#include <string_view>
#include <vector>

#include "LevelCheck.h"
#include "LevelStats.h"

namespace leveleditor::lvl {

// A JSON string literal with its quotes. Bytes that are not valid UTF-8 (a file
// name may hold any) become U+FFFD, so the document is always valid UTF-8.
std::string JsonString(std::string_view text);

// The outcome of checking one input.
struct CheckedFile {
  std::string name;       // as shown in messages
  std::string readError;  // why it could not be read; empty when it was
  LevelReport report;     // meaningful only when it was read

  bool Valid() const { return readError.empty() && report.Valid(); }
};

// {"valid":B,"files":[{"file":S,"valid":B,"faults":[F,...]},...]}
// with each fault F one of
//   {"fault":"unreadable","message":S}
//   {"fault":"too short","bytes":N,"message":S}
//   {"fault":"too long","message":S}
//   {"fault":"unknown code","record":N,"column":N,"row":N,"code":N,"message":S}
std::string CheckJson(const std::vector<CheckedFile>& files);

// {"file":S,"wall":N,"gold":N,"snake":N,"empty":N}
std::string StatsJson(std::string_view name, const KindCounts& counts);

}  // namespace leveleditor::lvl
