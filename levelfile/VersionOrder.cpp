#include "VersionOrder.h"

#include <cstddef>

namespace leveleditor {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The weight of the byte at `position` in the text between numbers: "~" lowest,
// then the end of that text (the end of the name or a digit), then letters, then
// every other byte, each group in byte order.
int Weight(std::string_view s, std::size_t position) {
  if (position == s.size() || IsDigit(static_cast<unsigned char>(s[position]))) return -1;
  const auto c = static_cast<unsigned char>(s[position]);
  if (c == '~') return -2;
  if (IsLetter(c)) return c;
  return c + 256;
}

// Whether `s` is a whole suffix: one or more of "." + letter or "~" + letters,
// digits or "~".
bool IsSuffix(std::string_view s) {
  if (s.empty()) return false;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '.' || i + 1 == s.size()) return false;
    const auto first = static_cast<unsigned char>(s[i + 1]);
    if (!IsLetter(first) && first != '~') return false;
    i += 2;
    while (i < s.size()) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (!IsLetter(c) && !IsDigit(c) && c != '~') break;
      ++i;
    }
  }
  return true;
}

// The name without its longest suffix that leaves at least one byte.
std::string_view WithoutSuffix(std::string_view s) {
  for (std::size_t length = 1; length < s.size(); ++length) {
    if (IsSuffix(s.substr(length))) return s.substr(0, length);
  }
  return s;
}

// Alternates between text and numbers, as described in the header.
int CompareVersions(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() || j < b.size()) {
    while ((i < a.size() && !IsDigit(static_cast<unsigned char>(a[i]))) ||
           (j < b.size() && !IsDigit(static_cast<unsigned char>(b[j])))) {
      const int difference = Weight(a, i) - Weight(b, j);
      if (difference != 0) return difference;
      ++i;
      ++j;
    }
    while (i < a.size() && a[i] == '0') ++i;
    while (j < b.size() && b[j] == '0') ++j;
    int firstDifference = 0;
    while (i < a.size() && j < b.size() && IsDigit(static_cast<unsigned char>(a[i])) &&
           IsDigit(static_cast<unsigned char>(b[j]))) {
      if (firstDifference == 0) firstDifference = a[i] - b[j];
      ++i;
      ++j;
    }
    if (i < a.size() && IsDigit(static_cast<unsigned char>(a[i]))) return 1;
    if (j < b.size() && IsDigit(static_cast<unsigned char>(b[j]))) return -1;
    if (firstDifference != 0) return firstDifference;
  }
  return 0;
}

// The names that sort before all others, in their order; 3 for any other.
int SpecialRank(std::string_view s) {
  if (s.empty()) return 0;
  if (s == ".") return 1;
  if (s == "..") return 2;
  return 3;
}

int CompareWithoutBytes(std::string_view a, std::string_view b) {
  const int rankA = SpecialRank(a);
  const int rankB = SpecialRank(b);
  if (rankA != rankB || rankA < 3) return rankA - rankB;
  const bool hiddenA = a.front() == '.';
  const bool hiddenB = b.front() == '.';
  if (hiddenA != hiddenB) return hiddenA ? -1 : 1;
  if (hiddenA) {
    a.remove_prefix(1);
    b.remove_prefix(1);
  }
  const int stems = CompareVersions(WithoutSuffix(a), WithoutSuffix(b));
  return stems != 0 ? stems : CompareVersions(a, b);
}

}  // namespace

int CompareVersionNames(std::string_view a, std::string_view b) {
  const int order = CompareWithoutBytes(a, b);
  return order != 0 ? order : a.compare(b);
}

}  // namespace leveleditor
