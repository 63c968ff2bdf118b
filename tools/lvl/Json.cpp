#include "Json.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace leveleditor::lvl {
namespace {

// The length of the well-formed UTF-8 sequence at the start of `text`, or 0 when
// it does not start with one (overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed).
std::size_t Utf8SequenceLength(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  std::size_t length;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xbf;
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  // Only the first continuation byte has the narrowed range.
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  }
  return length;
}

// The pieces one after the other. (Appending rather than `"{" + text`: GCC 12 warns
// falsely about that form when it inlines it at -O3.)
std::string Cat(std::initializer_list<std::string_view> pieces) {
  std::string joined;
  for (std::string_view piece : pieces) joined.append(piece);
  return joined;
}

std::string Field(std::string_view key, std::string_view jsonValue) {
  return JsonString(key) + ":" + std::string(jsonValue);
}

std::string FaultJson(std::string_view fault, const std::string& extraFields, const std::string& message) {
  return Cat({"{", Field("fault", JsonString(fault)), extraFields, ",", Field("message", JsonString(message)), "}"});
}

std::string Number(std::int64_t value) { return std::to_string(value); }
std::string Boolean(bool value) { return value ? "true" : "false"; }

}  // namespace

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  std::size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte == '"' || byte == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(byte);
      ++i;
    } else if (byte == '\n') {
      quoted += "\\n";
      ++i;
    } else if (byte == '\t') {
      quoted += "\\t";
      ++i;
    } else if (byte < 0x20 || byte == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(byte));
      quoted += escaped;
      ++i;
    } else if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length > 0) {
      quoted.append(text.substr(i, length));
      i += length;
    } else {
      quoted += "\xef\xbf\xbd";  // U+FFFD REPLACEMENT CHARACTER
      ++i;
    }
  }
  quoted += '"';
  return quoted;
}

std::string CheckJson(const std::vector<CheckedFile>& files) {
  bool allValid = true;
  std::string list;
  for (const CheckedFile& file : files) {
    allValid = allValid && file.Valid();
    std::string faults;
    auto add = [&](const std::string& fault) { faults.append(faults.empty() ? "" : ",").append(fault); };
    if (!file.readError.empty()) {
      add(FaultJson("unreadable", "", file.readError));
    } else {
      if (file.report.TooLong()) {
        add(FaultJson("too long", "", SizeFault(file.report)));
      } else if (!file.report.SizeOk()) {
        add(FaultJson("too short", Cat({",", Field("bytes", Number(static_cast<std::int64_t>(file.report.size)))}),
                      SizeFault(file.report)));
      }
      for (const UnknownCode& unknown : file.report.unknownCodes) {
        const Cell cell = CellOfRecord(unknown.record);
        add(FaultJson("unknown code",
                      Cat({",", Field("record", Number(static_cast<std::int64_t>(unknown.record))), ",",
                           Field("column", Number(cell.column)), ",", Field("row", Number(cell.row)), ",",
                           Field("code", Number(unknown.code))}),
                      CodeFault(unknown)));
      }
    }
    list += Cat({list.empty() ? "" : ",", "{", Field("file", JsonString(file.name)), ",",
                 Field("valid", Boolean(file.Valid())), ",", Field("faults", Cat({"[", faults, "]"})), "}"});
  }
  return Cat({"{", Field("valid", Boolean(allValid)), ",", Field("files", Cat({"[", list, "]"})), "}\n"});
}

std::string StatsJson(std::string_view name, const KindCounts& counts) {
  std::string json = Cat({"{", Field("file", JsonString(name))});
  for (std::size_t i = 0; i < ObjectKinds.size(); ++i) {
    json.append(",").append(Field(ObjectKinds[i].name, Number(counts[i])));
  }
  return json + "}\n";
}

}  // namespace leveleditor::lvl
