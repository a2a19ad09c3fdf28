// The list sorts' comparison, as the classic 8-bit text compare did it: a to z folded to
// capitals, every other character by its code in the Western code page.
#include "platform/TextCompare.h"

namespace platform {

namespace {

// Windows-1252 bytes 0x80 to 0x9F that are not C1 controls.
const char16_t kCp1252High[32] = {
  0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
  0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
  0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// The code a character sorts by: its 8-bit code where it has one, beyond 255 otherwise.
int sortCode(char16_t c) {
  if (c >= u'a' && c <= u'z')
    return c - u'a' + u'A';
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
    return c;
  for (int i = 0; i < 32; ++i)
    if (kCp1252High[i] == c)
      return 0x80 + i;
  return 0x100 + c;
}

} // namespace

int CompareListText(const QString& a, const QString& b) {
  const qsizetype n = qMin(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) {
    const int d = sortCode(a[i].unicode()) - sortCode(b[i].unicode());
    if (d != 0)
      return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace platform
