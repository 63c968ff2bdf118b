#pragma once
// The JSON output of `check --json` and `stats --json`, each document on one line.
// The layout is an interface for scripts, described in lvl(1) and checked against
// the JSON Schema in tools/lvl/lvl-json.schema.json; members keep their order.
//
// check: {"format":1,"valid":B,"files":[FILE,...]}
//   FILE: {"file":S,"valid":B,"faults":[FAULT,...]}
// stats, one line per file: {"format":1,"file":S,"valid":B,"counts":COUNTS,"faults":[FAULT,...]}
//   COUNTS: {"wall":N,"gold":N,"snake":N,"empty":N}, or null for an invalid file
// FAULT, every member always present, null where it does not apply:
//   {"kind":K,"message":S,"bytes":N,"record":N,"column":N,"row":N,"code":N}
//   K: "unreadable", "too short", "too long" (bytes null: a stream of unknown
//   length), "unknown code" (record, column, row, code)

#include <string>
#include <vector>

#include "CheckedFile.h"
#include "KindCounts.h"

namespace leveleditor::lvl {

// The layout's version, raised when a member changes its meaning or goes away.
inline constexpr int JsonFormat = 1;

std::string CheckJson(const std::vector<CheckedFile>& files);

// `counts` is null for a file that is not a valid level.
std::string StatsJson(const CheckedFile& file, const KindCounts* counts);

}  // namespace leveleditor::lvl
