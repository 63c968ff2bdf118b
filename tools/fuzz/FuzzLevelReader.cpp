// Any bytes as a level file: the validator must describe exactly the faults that
// are there, and a valid level must survive the trip through its text form.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <numeric>
#include <span>
#include <string>

#include "CheckedFile.h"
#include "FuzzCheck.h"
#include "Json.h"
#include "KindCounts.h"
#include "LevelCheck.h"
#include "LevelFileFormat.h"
#include "LevelText.h"

using namespace leveleditor;
using namespace leveleditor::lvl;

namespace {

// The record's code read straight from the bytes, little-endian.
std::int32_t RecordCode(std::span<const std::uint8_t> bytes, std::size_t record) {
  const std::uint8_t* p = bytes.data() + record * 4;
  return static_cast<std::int32_t>(std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
                                   std::uint32_t{p[3]} << 24);
}

bool IsKindCode(std::int32_t code) { return code == 0 || code == 5 || code == 9 || code == 13; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // lvl reads no more than this of any input.
  const std::span<const std::uint8_t> bytes(data, std::min(size, LevelReadLimit));
  const LevelReport report = InspectLevel(bytes);
  const std::vector<std::string> faults = DescribeFaults(report);
  for (const std::string& fault : faults) FUZZ_REQUIRE(!fault.empty() && fault.find('\n') == std::string::npos);

  FUZZ_REQUIRE(report.size == bytes.size());

  // The JSON of the same report is valid JSON with one fault for each line of the
  // text, even under a name made of the same arbitrary bytes.
  CheckedFile file;
  file.operand.assign(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 64));
  file.report = report;
  const nlohmann::json document = nlohmann::json::parse(CheckJson({file}));
  FUZZ_REQUIRE(document["format"] == 1);
  FUZZ_REQUIRE(document["files"][0]["faults"].size() == faults.size());
  FUZZ_REQUIRE(document["valid"] == faults.empty());
  FUZZ_REQUIRE(report.SizeOk() == (bytes.size() == LevelFileSize));
  if (!report.SizeOk()) {
    FUZZ_REQUIRE(!report.grid && report.unknownCodes.empty() && faults.size() == 1);
    return 0;
  }

  FUZZ_REQUIRE(report.grid.has_value());
  std::size_t next = 0;
  for (std::size_t record = 0; record < static_cast<std::size_t>(CellCount); ++record) {
    const std::int32_t code = RecordCode(bytes, record);
    FUZZ_REQUIRE(report.grid->Get(CellOfRecord(record)) == code);
    if (IsKindCode(code)) continue;
    FUZZ_REQUIRE(next < report.unknownCodes.size());
    FUZZ_REQUIRE(report.unknownCodes[next].record == record && report.unknownCodes[next].code == code);
    ++next;
  }
  FUZZ_REQUIRE(next == report.unknownCodes.size());
  FUZZ_REQUIRE(faults.size() == report.unknownCodes.size());
  if (!report.Valid()) return 0;

  const KindCounts counts = CountKinds(*report.grid);
  FUZZ_REQUIRE(std::accumulate(counts.begin(), counts.end(), 0) == CellCount);

  // show, then make: the same bytes again.
  const std::string text = ShowLevel(*report.grid);
  FUZZ_REQUIRE(text.size() == static_cast<std::size_t>(GridRows * (GridColumns + 1)));
  const ParsedLevel parsed = ParseLevel(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  FUZZ_REQUIRE(!parsed.error);
  FUZZ_REQUIRE(parsed.grid == *report.grid);
  const LevelFileBytes encoded = EncodeLevel(parsed.grid);
  FUZZ_REQUIRE(std::equal(encoded.begin(), encoded.end(), bytes.begin(), bytes.end()));
  return 0;
}
