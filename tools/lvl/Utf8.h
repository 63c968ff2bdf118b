#pragma once
// Telling well-formed UTF-8 from other bytes, for names shown in messages.

#include <cstddef>
#include <string_view>

namespace leveleditor::lvl {

// The length of the well-formed UTF-8 sequence at the start of `text` (1 to 4), or
// 0 when it does not start with one: overlong forms, surrogates and values beyond
// U+10FFFF are not well-formed. `text` must not be empty.
std::size_t Utf8SequenceLength(std::string_view text);

}  // namespace leveleditor::lvl
