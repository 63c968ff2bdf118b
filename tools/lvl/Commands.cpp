#include "Commands.h"

#include <optional>
#include <string_view>
#include <vector>

#include "AtomicFile.h"
#include "BoundedRead.h"
#include "CommandLine.h"
#include "IoError.h"
#include "Json.h"
#include "LevelCheck.h"
#include "LevelFileFormat.h"
#include "LevelStats.h"
#include "LevelText.h"
#include "ObjectKind.h"
#include "RenderLevel.h"
#include "SaveLevel.h"

namespace leveleditor::lvl {
namespace {

void Report(CommandOutput& output, std::string_view name, std::string_view reason) {
  output.err.append(name).append(": ").append(reason).append("\n");
}

CheckedFile CheckFile(std::string_view name) {
  CheckedFile file;
  file.name = InputDisplayName(name);
  BoundedInput input = ReadAtMost(name, LevelReadLimit);
  if (!input.Ok()) {
    file.readError = std::move(input.error);
  } else {
    file.report = InspectLevel(input.bytes);
  }
  return file;
}

// Reads a level that the command needs whole; reports why not otherwise.
std::optional<LevelGrid> LoadLevel(std::string_view name, CommandOutput& output) {
  CheckedFile file = CheckFile(name);
  if (!file.readError.empty()) {
    Report(output, file.name, file.readError);
    return std::nullopt;
  }
  if (!file.report.Valid()) {
    for (const std::string& fault : DescribeFaults(file.report)) Report(output, file.name, fault);
    return std::nullopt;
  }
  return std::move(file.report.grid);
}

std::string_view KindName(CellCode code) {
  const ObjectKind* kind = FindKindByCode(code);
  return kind != nullptr ? kind->name : std::string_view("unknown");
}

int Check(const Invocation& invocation, CommandOutput& output) {
  std::vector<CheckedFile> files;
  for (const std::string& name : invocation.operands) files.push_back(CheckFile(name));

  bool allValid = true;
  for (const CheckedFile& file : files) {
    allValid = allValid && file.Valid();
    // A file that cannot be read is an error of the run; the faults of one that
    // was read are the command's findings.
    if (!file.readError.empty()) {
      Report(output, file.name, file.readError);
    } else if (!invocation.json) {
      for (const std::string& fault : DescribeFaults(file.report)) {
        output.out.append(file.name).append(": ").append(fault).append("\n");
      }
    }
  }
  if (invocation.json) output.out += CheckJson(files);
  return allValid ? ExitOk : ExitFault;
}

int Show(const Invocation& invocation, CommandOutput& output) {
  const std::optional<LevelGrid> grid = LoadLevel(invocation.operands[0], output);
  if (!grid) return ExitFault;
  output.out += ShowLevel(*grid);
  return ExitOk;
}

int Make(const Invocation& invocation, CommandOutput& output) {
  const std::string& textName = invocation.operands[0];
  const std::string& outName = invocation.operands[1];
  const BoundedInput text = ReadAtMost(textName, LevelTextReadLimit);
  if (!text.Ok()) {
    Report(output, InputDisplayName(textName), text.error);
    return ExitFault;
  }
  const ParsedLevel parsed = ParseLevel(text.bytes);
  if (parsed.error) {
    const TextError& error = *parsed.error;
    Report(output, InputDisplayName(textName),
           "line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": " + error.reason);
    return ExitFault;
  }
  if (outName == StandardStreamName) {
    const LevelFileBytes bytes = EncodeLevel(parsed.grid);
    output.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ExitOk;
  }
  try {
    WriteLevelFile(outName, parsed.grid);
  } catch (const EInOutError& error) {
    Report(output, outName, std::string("cannot write: ") + error.what());
    return ExitFault;
  }
  return ExitOk;
}

int Render(const Invocation& invocation, CommandOutput& output) {
  const std::optional<LevelGrid> grid = LoadLevel(invocation.operands[0], output);
  if (!grid) return ExitFault;
  const std::string& outName = invocation.operands[1];
  const QByteArray png = EncodePng(RenderLevel(*grid, invocation.scale));
  if (png.isEmpty()) {
    Report(output, OutputDisplayName(outName), "cannot encode the picture as PNG");
    return ExitFault;
  }
  if (outName == StandardStreamName) {
    output.out.append(png.constData(), static_cast<std::size_t>(png.size()));
    return ExitOk;
  }
  try {
    ReplaceFileContents(outName, std::span(reinterpret_cast<const std::uint8_t*>(png.constData()),
                                           static_cast<std::size_t>(png.size())));
  } catch (const EInOutError& error) {
    Report(output, outName, std::string("cannot write: ") + error.what());
    return ExitFault;
  }
  return ExitOk;
}

int Stats(const Invocation& invocation, CommandOutput& output) {
  const std::string& name = invocation.operands[0];
  const std::optional<LevelGrid> grid = LoadLevel(name, output);
  if (!grid) return ExitFault;
  const KindCounts counts = CountKinds(*grid);
  if (invocation.json) {
    output.out += StatsJson(InputDisplayName(name), counts);
  } else {
    for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
      output.out.append(ObjectKinds[i].name).append(": ").append(std::to_string(counts[i])).append("\n");
    }
  }
  return ExitOk;
}

int Diff(const Invocation& invocation, CommandOutput& output) {
  // Both are read before giving up, so that the faults of both are reported.
  const std::optional<LevelGrid> a = LoadLevel(invocation.operands[0], output);
  const std::optional<LevelGrid> b = LoadLevel(invocation.operands[1], output);
  if (!a || !b) return ExitFault;
  bool differ = false;
  for (int row = 0; row < GridRows; ++row) {
    for (int column = 0; column < GridColumns; ++column) {
      const CellCode from = a->Get({column, row});
      const CellCode to = b->Get({column, row});
      if (from == to) continue;
      differ = true;
      output.out.append("column " + std::to_string(column) + ", row " + std::to_string(row) + ": ")
          .append(KindName(from))
          .append(" -> ")
          .append(KindName(to))
          .append("\n");
    }
  }
  return differ ? ExitFault : ExitOk;
}

}  // namespace

int RunLvl(std::span<const std::string> args, CommandOutput& output) {
  const CommandLine line = ParseCommandLine(args);
  switch (line.outcome) {
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version:
      output.out += line.text;
      return ExitOk;
    case CommandLine::Outcome::UsageError:
      output.err += line.text;
      return ExitUsage;
    case CommandLine::Outcome::Run:
      break;
  }
  const Invocation& invocation = line.invocation;
  switch (invocation.command->id) {
    case CommandId::Check: return Check(invocation, output);
    case CommandId::Show: return Show(invocation, output);
    case CommandId::Make: return Make(invocation, output);
    case CommandId::Render: return Render(invocation, output);
    case CommandId::Stats: return Stats(invocation, output);
    case CommandId::Diff: return Diff(invocation, output);
  }
  return ExitUsage;
}

}  // namespace leveleditor::lvl
