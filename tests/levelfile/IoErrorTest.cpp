/*
 * Pins down two tables: errno to Windows error number, and error number to the German text shown
 * to the user. Sample pairs fix the expected values, and a sweep over errno numbers guards against
 * a misleading text. The last test checks that an exception built from an errno keeps both
 * numbers.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "IoError.h"

namespace leveleditor {
namespace {

// Numbers without a text of their own, such as 29 or 0, fall back to "E/A-Fehler" and the number.
// The exception must carry the same text as the free function.
TEST(IoErrorText, ChosenByTheErrorNumber) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {2, "Datei nicht gefunden"},
      {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},
      {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},
      {106, "Ungültige numerische Eingabe"},
      {123, "E/A-Fehler 123"},
      {29, "E/A-Fehler 29"},
      {0, "E/A-Fehler 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IoErrorText(c.number), c.text);
    const EInOutError error(c.number);
    EXPECT_EQ(error.ErrorCode(), c.number);
    EXPECT_STREQ(error.what(), c.text);
  }
}

// Several errno values may share one number, as ENOSPC, EDQUOT and EFBIG share 101, so the mapping
// cannot be reversed.
TEST(IoErrorFromErrno, MapsToTheNumbersWindowsReportsInTheSameSituation) {
  const struct {
    int errnum;
    int number;
  } cases[] = {
      {ENOENT, 3},         {ENOTDIR, 3},     {EACCES, 5},    {EPERM, 5},        {EROFS, 5},       {EISDIR, 5},
      {ETXTBSY, 5},        {EMFILE, 4},      {ENFILE, 4},    {ENOSPC, 101},     {EDQUOT, 101},    {EFBIG, 101},
      {ENAMETOOLONG, 206}, {EINVAL, 123},    {EILSEQ, 123},  {EIO, 29},         {ELOOP, 1921},    {EBUSY, 32},
      {EEXIST, 80},        {EXDEV, 17},      {ENOMEM, 8},    {ENETUNREACH, 59}, {ECONNRESET, 59}, {ESTALE, 64},
      {ENOMEDIUM, 21},     {ENOTEMPTY, 145}, {EMLINK, 1142}, {EINTR, 995},
  };
  for (const auto& c : cases) EXPECT_EQ(IoErrorFromErrno(c.errnum), c.number) << "errno " << c.errnum;
}

// The numbers with a text of their own, and the errno values that truly mean what
// that text says. Every other errno, however rare, must stay clear of them.
TEST(IoErrorFromErrno, NoErrnoLandsOnATextOfAnotherMeaning) {
  // An empty set means that no errno may produce that number: ENOENT, itself 2 on Linux, has to
  // become 3 and not 2.
  const std::map<int, std::set<int>> meaning = {
      {2, {}},
      {3, {ENOENT, ENOTDIR}},
      {4, {EMFILE, ENFILE}},
      {5, {EPERM, EACCES, EROFS, EISDIR, ETXTBSY}},
      {100, {}},
      {101, {ENOSPC, EDQUOT, EFBIG}},
      {106, {}},
      {ErrorInvalidName, {EINVAL, EILSEQ}},
  };
  // The sweep includes numbers that the table above does not list, so a fallback that returned
  // errno unchanged would fail here.
  for (int errnum = 1; errnum <= 133; ++errnum) {
    const int number = IoErrorFromErrno(errnum);
    const auto it = meaning.find(number);
    if (it != meaning.end()) {
      EXPECT_TRUE(it->second.count(errnum)) << "errno " << errnum << " (" << std::strerror(errnum) << ") shows as "
                                            << number << " \"" << IoErrorText(number) << "\"";
    }
    // A raw errno would be read as the Windows error of that number.
    if (number == errnum) {
      ADD_FAILURE() << "errno " << errnum << " (" << std::strerror(errnum) << ") passes through unmapped";
    }
  }
}

// ECONNRESET also maps to 59, so only the kept errno tells the two causes apart.
TEST(EInOutError, KeepsTheErrnoBehindIt) {
  const EInOutError error = EInOutError::FromErrno(ENETUNREACH);
  EXPECT_EQ(error.ErrorCode(), 59);
  EXPECT_EQ(error.SystemErrno(), ENETUNREACH);
  EXPECT_STREQ(error.what(), "E/A-Fehler 59");
}

}  // namespace
}  // namespace leveleditor
