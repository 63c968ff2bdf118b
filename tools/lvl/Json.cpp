#include "Json.h"

#include <nlohmann/json.hpp>

namespace leveleditor::lvl {
namespace {

using Json = nlohmann::ordered_json;

Json Fault(std::string_view kind, const std::string& message) {
  return Json{{"kind", kind},      {"message", message}, {"bytes", nullptr}, {"record", nullptr},
              {"column", nullptr}, {"row", nullptr},     {"code", nullptr}};
}

Json Faults(const CheckedFile& file) {
  Json faults = Json::array();
  if (!file.Readable()) {
    faults.push_back(Fault("unreadable", file.ReadFailure()));
    return faults;
  }
  const LevelReport& report = file.report;
  if (!report.SizeOk()) {
    Json fault = Fault(report.TooLong() ? "too long" : "too short", SizeFault(report));
    if (report.length) fault["bytes"] = *report.length;
    faults.push_back(std::move(fault));
  }
  for (const UnknownCode& unknown : report.unknownCodes) {
    const Cell cell = CellOfRecord(unknown.record);
    Json fault = Fault("unknown code", CodeFault(unknown));
    fault["record"] = unknown.record;
    fault["column"] = cell.column;
    fault["row"] = cell.row;
    fault["code"] = unknown.code;
    faults.push_back(std::move(fault));
  }
  return faults;
}

// One line. A file name that is not UTF-8 has its stray bytes replaced by U+FFFD,
// so the document is always valid JSON.
std::string Line(const Json& document) {
  return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string CheckJson(const std::vector<CheckedFile>& files) {
  bool allValid = true;
  Json list = Json::array();
  for (const CheckedFile& file : files) {
    allValid = allValid && file.Valid();
    list.push_back(Json{{"file", file.operand}, {"valid", file.Valid()}, {"faults", Faults(file)}});
  }
  return Line(Json{{"format", JsonFormat}, {"valid", allValid}, {"files", std::move(list)}});
}

std::string StatsJson(const CheckedFile& file, const KindCounts* counts) {
  Json countsJson = nullptr;
  if (counts != nullptr) {
    countsJson = Json::object();
    for (std::size_t i = 0; i < ObjectKinds.size(); ++i) countsJson[std::string(ObjectKinds[i].name)] = (*counts)[i];
  }
  return Line(Json{{"format", JsonFormat},
                   {"file", file.operand},
                   {"valid", counts != nullptr},
                   {"counts", std::move(countsJson)},
                   {"faults", Faults(file)}});
}

}  // namespace leveleditor::lvl
