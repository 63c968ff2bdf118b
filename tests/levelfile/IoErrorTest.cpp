#include <gtest/gtest.h>

#include <cerrno>

#include "IoError.h"

namespace leveleditor {
namespace {

TEST(IoErrorText, ChosenByTheErrorNumber) {
  const struct {
    int number;
    const char* text;
  } cases[] = {
      {2, "Datei nicht gefunden"},        {3, "Ungültiger Dateiname"},
      {4, "Zu viele geöffnete Dateien"},  {5, "Dateizugriff verweigert"},
      {100, "Versuch hinter dem Dateiende zu lesen"},
      {101, "Zu wenig Speicherplatz"},    {106, "Ungültige numerische Eingabe"},
      {123, "E/A-Fehler 123"},            {29, "E/A-Fehler 29"},
      {0, "E/A-Fehler 0"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IoErrorText(c.number), c.text);
    const EInOutError error(c.number);
    EXPECT_EQ(error.ErrorCode(), c.number);
    EXPECT_STREQ(error.what(), c.text);
  }
}

TEST(IoErrorFromErrno, MapsToTheNumbersWindowsReportsInTheSameSituation) {
  const struct {
    int errnum;
    int number;
  } cases[] = {
      {ENOENT, 3},  {ENOTDIR, 3}, {EACCES, 5},        {EPERM, 5},   {EROFS, 5},   {EISDIR, 5},
      {ETXTBSY, 5}, {EMFILE, 4},  {ENFILE, 4},        {ENOSPC, 101}, {EDQUOT, 101}, {EFBIG, 101},
      {ENAMETOOLONG, 206},        {EINVAL, 123},      {EILSEQ, 123}, {EIO, 29},    {ELOOP, ELOOP},
      {EBUSY, EBUSY},
  };
  for (const auto& c : cases) EXPECT_EQ(IoErrorFromErrno(c.errnum), c.number) << "errno " << c.errnum;
}

}  // namespace
}  // namespace leveleditor
