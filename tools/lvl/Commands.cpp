#include "Commands.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "CheckedFile.h"
#include "CommandLine.h"
#include "IoError.h"
#include "Json.h"
#include "KindCounts.h"
#include "LevelCheck.h"
#include "LevelFileFormat.h"
#include "LevelText.h"
#include "ObjectKind.h"
#include "Operand.h"
#include "QuoteName.h"
#include "RenderLevel.h"
#include "SaveLevel.h"
#include "WriteFile.h"

namespace leveleditor::lvl {
namespace {

void Say(CommandOutput& output, const std::string& message) { output.err.append("lvl: ").append(message) += '\n'; }

// The system's reason for a failed write. A short write carries no errno: the
// device took no more, which is what a full disk does. A FIFO, a socket or a
// device is refused for what it is.
std::string WriteReason(const EInOutError& error) {
  if (error.IsNotRegularFile()) return "not a regular file";
  return std::strerror(error.SystemErrno() != 0 ? error.SystemErrno() : ENOSPC);
}

void ReportWriteFailure(CommandOutput& output, std::string_view operand, const EInOutError& error) {
  Say(output, "cannot write " + OutputName(operand) + ": " + WriteReason(error));
}

void ReportReadFailure(CommandOutput& output, const CheckedFile& file) {
  Say(output, std::string(file.FailedStep()) + " " + InputName(file.operand) + ": " +
                  ReadFailureReason(file.errnum, file.openFailed));
}

// The exit status of a file that a command needs as a valid level.
int StatusOf(const CheckedFile& file) {
  if (!file.Readable()) return ExitTrouble;
  return file.report.Valid() ? ExitOk : ExitInvalid;
}

// Reports why a file is not a level the command can use; returns its status.
int ReportUnusable(CommandOutput& output, const CheckedFile& file) {
  if (!file.Readable()) {
    ReportReadFailure(output, file);
  } else {
    for (const std::string& fault : DescribeFaults(file.report)) {
      Say(output, InputName(file.operand) + " is not a level: " + fault);
    }
  }
  return StatusOf(file);
}

// Reads a level that the command needs whole; reports why not otherwise and sets
// `status` to the worse of it and the failure's status.
std::optional<LevelGrid> LoadLevel(std::string_view operand, CommandOutput& output, int& status) {
  CheckedFile file = CheckFile(operand);
  if (!file.Valid()) {
    status = std::max(status, ReportUnusable(output, file));
    return std::nullopt;
  }
  return file.report.grid;
}

std::string_view KindName(CellCode code) {
  const ObjectKind* kind = FindKindByCode(code);
  return kind != nullptr ? kind->name : std::string_view("unknown");
}

std::span<const std::uint8_t> AsBytes(const QByteArray& bytes) {
  return {reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
}

int Check(const Invocation& invocation, CommandOutput& output) {
  std::vector<CheckedFile> files;
  for (const std::string& operand : invocation.operands) files.push_back(CheckFile(operand));

  int status = ExitOk;
  for (const CheckedFile& file : files) {
    status = std::max(status, StatusOf(file));
    // A file that cannot be read is trouble, reported on standard error even with
    // --json; the faults of one that was read are the command's findings.
    if (!file.Readable()) {
      ReportReadFailure(output, file);
    } else if (!invocation.json) {
      for (const std::string& fault : DescribeFaults(file.report)) {
        output.out.append(InputName(file.operand)).append(": ").append(fault) += '\n';
      }
    }
  }
  if (invocation.json) output.out += CheckJson(files);
  return status;
}

int Show(const Invocation& invocation, CommandOutput& output) {
  int status = ExitOk;
  const std::optional<LevelGrid> grid = LoadLevel(invocation.operands[0], output, status);
  if (grid) output.out += ShowLevel(*grid);
  return status;
}

// Writes a level to OUT, "-" being standard output.
int WriteLevel(const std::string& operand, const LevelGrid& grid, CommandOutput& output) {
  if (operand == StandardStreamName) {
    const LevelFileBytes bytes = EncodeLevel(grid);
    output.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return ExitOk;
  }
  try {
    WriteLevelFile(operand, grid);
  } catch (const EInOutError& error) {
    ReportWriteFailure(output, operand, error);
    return ExitTrouble;
  }
  return ExitOk;
}

int Make(const Invocation& invocation, CommandOutput& output) {
  const std::string& textName = invocation.operands[0];
  const BoundedInput text = ReadOperand(textName, LevelTextReadLimit);
  if (!text.Ok()) {
    Say(output, std::string(ReadStepName(text.openFailed)) + " " + InputName(textName) + ": " +
                    ReadFailureReason(text.errnum, text.openFailed));
    return ExitTrouble;
  }
  const ParsedLevel parsed = ParseLevel(text.bytes);
  if (parsed.error) {
    const TextError& error = *parsed.error;
    Say(output, InputName(textName) + ": line " + std::to_string(error.line) + ", column " +
                    std::to_string(error.column) + ": " + error.reason);
    return ExitInvalid;
  }
  return WriteLevel(invocation.operands[1], parsed.grid, output);
}

// Writes the new level only where its name is free: the writer refuses any
// existing entry, a dangling symbolic link included, and one that appears meanwhile.
int NewWithoutReplacing(const std::string& operand, const LevelGrid& grid, CommandOutput& output) {
  try {
    CreateLevelFile(operand, grid);
  } catch (const EInOutError& error) {
    // The device refusing the bytes is a failed write; anything else kept the name
    // from being had at all.
    const int errnum = error.SystemErrno();
    if (errnum == 0 || errnum == ENOSPC || errnum == EDQUOT || errnum == EFBIG || errnum == EIO) {
      ReportWriteFailure(output, operand, error);
    } else {
      Say(output, "cannot create " + QuoteName(operand) + ": " + WriteReason(error) +
                      (errnum == EEXIST ? " (--force replaces it)" : ""));
    }
    return ExitTrouble;
  }
  return ExitOk;
}

int New(const Invocation& invocation, CommandOutput& output) {
  LevelGrid grid;
  grid.Reset();
  const std::string& operand = invocation.operands[0];
  if (invocation.force || operand == StandardStreamName) return WriteLevel(operand, grid, output);
  return NewWithoutReplacing(operand, grid, output);
}

// The picture type named by OUT's extension ("png" for "-"), or nothing with a
// usage error in `output`.
std::optional<std::string> PictureTypeOf(const std::string& operand, CommandOutput& output) {
  if (operand == StandardStreamName) return "png";
  const std::size_t slash = operand.rfind('/');
  const std::size_t dot = operand.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 == operand.size()) {
    output.err += CommandUsageError(CommandId::Render, "cannot tell the picture type of " + QuoteName(operand) +
                                                           ": name it .png, .bmp, .ppm or another type of "
                                                           "'lvl render --help'");
    return std::nullopt;
  }
  std::string type = operand.substr(dot + 1);
  std::transform(type.begin(), type.end(), type.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  const std::vector<std::string> types = PictureTypes();
  if (std::find(types.begin(), types.end(), type) == types.end()) {
    output.err += CommandUsageError(CommandId::Render, "cannot write pictures of type " + QuoteName("." + type) +
                                                           "; 'lvl render --help' lists the types");
    return std::nullopt;
  }
  return type;
}

int Render(const Invocation& invocation, CommandOutput& output) {
  const std::string& outName = invocation.operands[1];
  const std::optional<std::string> type = PictureTypeOf(outName, output);
  if (!type) return ExitTrouble;
  if (outName == StandardStreamName && ::isatty(STDOUT_FILENO)) {
    output.err +=
        "lvl render: not writing picture data to a terminal\n"
        "Redirect standard output to a file or a pipe, or name an output file.\n";
    return ExitTrouble;
  }

  int status = ExitOk;
  const std::optional<LevelGrid> grid = LoadLevel(invocation.operands[0], output, status);
  if (!grid) return status;
  const QImage picture = invocation.size != 0 ? RenderLevelWithin(*grid, invocation.size, invocation.square)
                                              : RenderLevel(*grid, std::max(invocation.scale, 1));
  const QByteArray encoded = EncodePicture(picture, *type);
  if (encoded.isEmpty()) {
    Say(output, "cannot encode the picture as " + *type + " for " + OutputName(outName));
    return ExitTrouble;
  }
  if (outName == StandardStreamName) {
    output.out.append(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    return ExitOk;
  }
  try {
    // In place: a thumbnail service that made the file and named it reads the
    // picture through the descriptor it holds.
    SaveFileContents(outName, AsBytes(encoded), WriteMode::InPlace);
  } catch (const EInOutError& error) {
    ReportWriteFailure(output, outName, error);
    return ExitTrouble;
  }
  return ExitOk;
}

int Stats(const Invocation& invocation, CommandOutput& output) {
  int status = ExitOk;
  for (const std::string& operand : invocation.operands) {
    const CheckedFile file = CheckFile(operand);
    status = std::max(status, StatusOf(file));
    const std::optional<KindCounts> counts =
        file.Valid() ? std::optional<KindCounts>(CountKinds(*file.report.grid)) : std::nullopt;
    if (invocation.json) {
      // The JSON carries the faults; trouble goes to standard error as well.
      if (!file.Readable()) ReportReadFailure(output, file);
      output.out += StatsJson(file, counts ? &*counts : nullptr);
    } else if (!counts) {
      ReportUnusable(output, file);
    } else {
      std::string line = InputName(operand) + ":";
      for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
        line.append(i == 0 ? " " : ", ").append(ObjectKinds[i].name).append(" ").append(std::to_string((*counts)[i]));
      }
      output.out += line + "\n";
    }
  }
  return status;
}

int Diff(const Invocation& invocation, CommandOutput& output) {
  // Both are read before giving up, so that the faults of both are reported.
  int status = ExitOk;
  const std::optional<LevelGrid> a = LoadLevel(invocation.operands[0], output, status);
  const std::optional<LevelGrid> b = LoadLevel(invocation.operands[1], output, status);
  if (!a || !b) return status;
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
  return differ ? ExitInvalid : ExitOk;
}

}  // namespace

int RunLvl(std::span<const std::string> args, CommandOutput& output) {
  const CommandLine line = ParseCommandLine(args);
  switch (line.outcome) {
    case CommandLine::Outcome::Help:
    case CommandLine::Outcome::Version: output.out += line.text; return ExitOk;
    case CommandLine::Outcome::UsageError: output.err += line.text; return ExitTrouble;
    case CommandLine::Outcome::Run: break;
  }
  const Invocation& invocation = line.invocation;
  switch (invocation.command->id) {
    case CommandId::Check: return Check(invocation, output);
    case CommandId::Show: return Show(invocation, output);
    case CommandId::Make: return Make(invocation, output);
    case CommandId::New: return New(invocation, output);
    case CommandId::Render: return Render(invocation, output);
    case CommandId::Stats: return Stats(invocation, output);
    case CommandId::Diff: return Diff(invocation, output);
    case CommandId::Help: break;  // answered by the parser
  }
  return ExitTrouble;
}

}  // namespace leveleditor::lvl
