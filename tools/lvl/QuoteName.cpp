#include "QuoteName.h"

#include <cstdint>
#include <cstdio>

#include "Operand.h"
#include "Utf8.h"

namespace leveleditor::lvl {
namespace {

// The length of the printable character at the start of `text`, or 0 when it must
// be escaped: an ASCII control character, DEL, a C1 control, or a byte that does
// not start a well-formed UTF-8 sequence.
std::size_t PrintableLength(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x20 || lead == 0x7f) return 0;
  const std::size_t length = Utf8SequenceLength(text);
  // U+0080..U+009F, the C1 controls, are encoded as C2 80..C2 9F.
  if (length == 2 && lead == 0xc2 && static_cast<std::uint8_t>(text[1]) < 0xa0) return 0;
  return length;
}

std::string EscapeByte(std::uint8_t byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  char octal[8];
  (void)std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(byte));
  return octal;
}

bool NeedsEscapes(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = PrintableLength(name.substr(i));
    if (length == 0) return true;
    i += length;
  }
  return false;
}

}  // namespace

std::string QuoteName(std::string_view name) {
  const bool hasSingleQuote = name.find('\'') != std::string_view::npos;
  if (hasSingleQuote && !NeedsEscapes(name) && name.find_first_of("\"$`\\") == std::string_view::npos) {
    return "\"" + std::string(name) + "\"";
  }

  std::string quoted = "'";
  bool escaping = false;  // inside a $'...' run
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t length = PrintableLength(name.substr(i));
    if (length == 0) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      quoted += EscapeByte(static_cast<std::uint8_t>(name[i]));
      ++i;
      continue;
    }
    if (name[i] == '\'') {
      // Closes the quotes (or the $'...' run), adds the quote, opens them again.
      quoted += "'\\''";
    } else {
      if (escaping) quoted += "''";
      quoted.append(name.substr(i, length));
    }
    escaping = false;
    i += length;
  }
  quoted += "'";
  return quoted;
}

std::string InputName(std::string_view operand) {
  return operand == StandardStreamName ? std::string("standard input") : QuoteName(operand);
}

std::string OutputName(std::string_view operand) {
  return operand == StandardStreamName ? std::string("standard output") : QuoteName(operand);
}

}  // namespace leveleditor::lvl
