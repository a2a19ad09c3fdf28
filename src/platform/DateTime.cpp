// Date-time values and their texts, with the classic pattern letters and English names.
#include "platform/DateTime.h"

#include <QTime>

#include <cmath>
#include <stdexcept>

namespace platform {

namespace {

// Converts between day-count doubles, Qt's date and time types, and text. A value to be shown or
// split is first checked by isValidDateTime and then decoded once to whole milliseconds, so the
// formatters and the part functions round alike. StrToDate goes the other way, walking the text
// and the short date pattern in step. The clock and the short date pattern are shared state:
// replacing either changes what later calls return. Whole times follow the system locale's Qt
// format, not the pattern letters.
constexpr qint64 kMSecsPerDay = 86400000;

const QDate& epoch() {
  static const QDate d(1899, 12, 30);
  return d;
}

// Returns a reference to a static local, so setClock assigns through it and it exists from first
// use. An empty function means the system clock.
std::function<QDateTime()>& clockFn() {
  static std::function<QDateTime()> fn;
  return fn;
}

QString& shortDatePattern() {
  static QString pattern = QStringLiteral("m/d/yyyy");
  return pattern;
}

const char* const kShortMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kLongMonths[12] = {"January", "February", "March",     "April",
                                     "May",     "June",     "July",      "August",
                                     "September", "October", "November", "December"};
// Sunday first, as the classic day-of-week numbering.
const char* const kShortDays[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kLongDays[7] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                  "Thursday", "Friday", "Saturday"};

// A value decoded to whole milliseconds: the date part truncates towards zero and the time
// of day is the absolute remainder, as the classic decoding does.
struct Decoded {
  // Signed day count from the epoch; -1.25 gives -1, which is 29 December 1899.
  qint64 days = 0;
  // Always 0 to 86399999 and never negative; -1.25 gives 21600000, which is 06:00.
  qint64 msOfDay = 0;
  QDate date;
  QTime time;
};

Decoded decode(TDateTime value) {
  Decoded r;
  if (!isValidDateTime(value))
    value = 0; // callers check first; this only keeps the arithmetic defined
  // Rounding the whole value before splitting lets a time just short of midnight carry into the
  // next day. 2.9999999999 becomes day 3 at 00:00, not day 2 with an impossible 24:00.
  const qint64 total = std::llround(value * double(kMSecsPerDay));
  r.days = total / kMSecsPerDay;
  r.msOfDay = (total < 0 ? -total : total) % kMSecsPerDay;
  r.date = epoch().addDays(r.days);
  r.time = QTime::fromMSecsSinceStartOfDay(int(r.msOfDay));
  return r;
}

// The width is a minimum: 5 at width 2 gives "05", but 12 at width 1 stays "12".
QString number(int n, int width) { return QStringLiteral("%1").arg(n, width, 10, QLatin1Char('0')); }

// Looks only forward from the hour letters, so the marker must follow them in the pattern.
bool hasAmPm(const QString& pattern, qsizetype from) {
  const QString rest = pattern.mid(from);
  return rest.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
         rest.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
         rest.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
}

// A bare QTime has no zone to print, so the zone letters are removed from the locale's format
// first.
QString qtTime(const QTime& t, QLocale::FormatType type) {
  const QLocale loc = QLocale::system();
  return loc.toString(t, stripTimeZone(loc.timeFormat(type)));
}

// Appends to `out` and calls itself for letters that stand for a whole date format. `depth` ends
// that recursion when the short date pattern itself contains such a letter. `lastLetter` and
// `twelveHour` belong to one call, so a nested pattern does not affect the outer one.
void format(QString& out, const QString& pattern, const Decoded& v, int depth) {
  const qsizetype n = pattern.size();
  QChar lastLetter;
  bool twelveHour = false;
  for (qsizetype i = 0; i < n;) {
    const QChar c = pattern[i];
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      // A quote ends only at the same quote character; left open, it takes the rest of the pattern
      // as literal text.
      qsizetype end = pattern.indexOf(c, i + 1);
      if (end < 0)
        end = n;
      out += pattern.mid(i + 1, end - i - 1);
      i = end + 1;
      continue;
    }
    const QChar lc = c.toLower();
    // The am/pm markers.
    if (lc == QLatin1Char('a')) {
      const bool pm = v.time.hour() >= 12;
      if (pattern.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
        // The marker is copied from the pattern, so its case is kept: "AM/PM" gives "PM" and
        // "am/pm" gives "pm".
        QString t = pm ? pattern.mid(i + 3, 2) : pattern.mid(i, 2);
        out += t;
        i += 5;
        continue;
      }
      if (pattern.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
        out += pm ? pattern.mid(i + 2, 1) : pattern.mid(i, 1);
        i += 3;
        continue;
      }
      if (pattern.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
        out += QLatin1String(pm ? "PM" : "AM");
        i += 4;
        continue;
      }
      out += c;
      ++i;
      continue;
    }
    qsizetype count = 1;
    while (i + count < n && pattern[i + count].toLower() == lc)
      ++count;
    const int cnt = int(count);
    switch (lc.unicode()) {
    case 'y':
      // One or two letters give the year within its century: 2005 is "05" for "yy" and "2005" for
      // "yyyy".
      out += cnt <= 2 ? number(v.date.year() % 100, 2) : number(v.date.year(), 4);
      break;
    case 'm':
      // Right after an hour, "m" means minutes: in "h:mm" the colon leaves lastLetter at 'h'. In
      // "h:mm m" the second run is the month, since the first has set lastLetter to 'm'.
      if (lastLetter == QLatin1Char('h') && cnt <= 2) {
        out += number(v.time.minute(), cnt);
      } else if (cnt <= 2) {
        out += number(v.date.month(), cnt);
      } else if (cnt == 3) {
        out += QLatin1String(kShortMonths[v.date.month() - 1]);
      } else {
        out += QLatin1String(kLongMonths[v.date.month() - 1]);
      }
      break;
    case 'd':
      if (cnt <= 2)
        out += number(v.date.day(), cnt);
      else if (cnt == 3)
        out += QLatin1String(kShortDays[v.date.dayOfWeek() % 7]);
      else if (cnt == 4)
        out += QLatin1String(kLongDays[v.date.dayOfWeek() % 7]);
      else if (depth < 2)
        format(out, cnt == 5 ? ShortDateFormat() : QStringLiteral("dddd, mmmm d, yyyy"), v,
               depth + 1);
      break;
    case 'h': {
      if (lastLetter != QLatin1Char('h'))
        twelveHour = hasAmPm(pattern, i);
      int h = v.time.hour();
      if (twelveHour) {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        h %= 12;
        if (h == 0)
          h = 12;
      }
      out += number(h, cnt > 2 ? 2 : cnt);
      break;
    }
    case 'n': out += number(v.time.minute(), cnt > 2 ? 2 : cnt); break;
    case 's': out += number(v.time.second(), cnt > 2 ? 2 : cnt); break;
    // With 7 milliseconds "z" gives "7" and "zzz" gives "007".
    case 'z': out += cnt >= 3 ? number(v.time.msec(), 3) : QString::number(v.time.msec()); break;
    case 't':
      out += qtTime(v.time, cnt == 1 ? QLocale::ShortFormat : QLocale::LongFormat);
      break;
    case 'c':
      if (depth < 2)
        format(out, ShortDateFormat(), v, depth + 1);
      // Midnight adds no time, as in DateTimeToStr.
      if (v.msOfDay != 0)
        out += QLatin1Char(' ') + qtTime(v.time, QLocale::LongFormat);
      break;
    default:
      // Other characters are copied with their case. This branch skips the shared update below,
      // because punctuation must not clear lastLetter or "h:mm" would print the month.
      out += pattern.mid(i, count);
      i += count;
      if (c.isLetter())
        lastLetter = lc;
      continue;
    }
    lastLetter = lc;
    i += count;
  }
}

// Reads a month or day name at `pos`; the index found, or -1.
int matchName(const QString& text, qsizetype& pos, const char* const* longNames,
              const char* const* shortNames, int count) {
  // Full names go first: if "Mar" were tried before "March", "ch" would be left unread. `pos`
  // moves only on a match.
  for (int k = 0; k < count; ++k) {
    const QLatin1String full(longNames[k]);
    if (text.mid(pos, full.size()).compare(full, Qt::CaseInsensitive) == 0) {
      pos += full.size();
      return k;
    }
  }
  for (int k = 0; k < count; ++k) {
    const QLatin1String abbr(shortNames[k]);
    if (text.mid(pos, abbr.size()).compare(abbr, Qt::CaseInsensitive) == 0) {
      pos += abbr.size();
      return k;
    }
  }
  return -1;
}

// Takes ASCII digits only and returns -1 when there are none, so a typed 0 stays distinct from a
// missing number. `digits` lets the caller tell "05" from "0005".
int readNumber(const QString& text, qsizetype& pos, int maxDigits, int* digits) {
  int value = 0;
  int n = 0;
  while (pos < text.size() && n < maxDigits && text[pos].isDigit() && text[pos].unicode() < 128) {
    value = value * 10 + (text[pos].unicode() - '0');
    ++pos;
    ++n;
  }
  if (digits)
    *digits = n;
  return n ? value : -1;
}

} // namespace

bool isValidDateTime(TDateTime value) {
  // From 1 January 0001 to the end of 31 December 9999, to the millisecond that decoding
  // rounds to; NaN fails the first test.
  if (!(value > -693595.0 && value < 2958467.0))
    return false;
  // The rough test above keeps this product small enough for llround; the exact limits are then
  // checked on the rounded milliseconds.
  const qint64 total = std::llround(value * double(kMSecsPerDay));
  return total > -693594 * kMSecsPerDay && total < 2958466 * kMSecsPerDay;
}

TDateTime checkedDateTime(TDateTime value) {
  if (!isValidDateTime(value))
    throw std::runtime_error(
        QStringLiteral("'%1' is not a valid date and time").arg(QString::number(value, 'g', 15)).toStdString());
  return value;
}

void setClock(std::function<QDateTime()> clock) { clockFn() = std::move(clock); }

QDateTime currentDateTime() {
  return clockFn() ? clockFn()() : QDateTime::currentDateTime();
}

TDateTime fromQDateTime(const QDateTime& dt) {
  // Values hold local wall-clock time, so other time specs are converted before the date and time
  // are taken.
  const QDateTime local = dt.timeSpec() == Qt::LocalTime ? dt : dt.toLocalTime();
  const qint64 days = epoch().daysTo(local.date());
  const double fraction = double(local.time().msecsSinceStartOfDay()) / double(kMSecsPerDay);
  // Before the epoch the time is subtracted, because decoding reads the fraction without its sign:
  // 29 December 1899 06:00 is -1.25, not -0.75.
  return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime toQDateTime(TDateTime value) {
  if (!isValidDateTime(value))
    return {};
  const Decoded v = decode(value);
  return QDateTime(v.date, v.time);
}

TDateTime datePart(TDateTime value) { return isValidDateTime(value) ? double(decode(value).days) : value; }

// The result is never negative for a valid value: -1.25 gives 0.25. Adding it to datePart
// therefore restores the value only from the epoch onwards.
TDateTime timePart(TDateTime value) {
  return isValidDateTime(value) ? double(decode(value).msOfDay) / double(kMSecsPerDay) : value;
}

TDateTime Now() { return fromQDateTime(currentDateTime()); }
// Date and Time each read the clock again; use one Now value when both parts must belong to the
// same moment.
TDateTime Date() { return datePart(Now()); }
TDateTime Time() { return timePart(Now()); }

QString ShortDateFormat() { return shortDatePattern(); }
void setShortDateFormat(const QString& pattern) { shortDatePattern() = pattern; }

QString stripTimeZone(const QString& f) {
  QString out;
  const qsizetype n = f.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = f[i];
    if (c == QLatin1Char('\'')) {
      // Quoted text (with '' for a quote) is kept as it is.
      qsizetype j = i + 1;
      while (j < n) {
        if (f[j] == QLatin1Char('\'')) {
          if (j + 1 < n && f[j + 1] == QLatin1Char('\'')) {
            j += 2;
            continue;
          }
          break;
        }
        ++j;
      }
      // An unclosed quote is copied through to the end of the format.
      out += f.mid(i, j + 1 - i);
      i = j + 1;
      continue;
    }
    if (c == QLatin1Char('t')) {
      while (i < n && f[i] == QLatin1Char('t'))
        ++i;
      // A zone in brackets ("(t)") goes with its brackets.
      if (!out.isEmpty() && i < n &&
          ((out.back() == QLatin1Char('(') && f[i] == QLatin1Char(')')) ||
           (out.back() == QLatin1Char('[') && f[i] == QLatin1Char(']')))) {
        // "HH:mm:ss (t)" becomes "HH:mm:ss": the closing bracket is skipped here and the blank is
        // dropped below.
        out.chop(1);
        ++i;
      }
      // The blank that joined the zone to the time goes with it.
      while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
      // A leading zone leaves nothing before it, so the blanks after it go instead: "t HH:mm"
      // becomes "HH:mm". For a zone in the middle they stay as the separator.
      if (out.isEmpty())
        while (i < n && f[i].isSpace())
          ++i;
      continue;
    }
    out += c;
    ++i;
  }
  return out.trimmed();
}

QString LongTimeFormatFor(const QLocale& locale) {
  return stripTimeZone(locale.timeFormat(QLocale::LongFormat));
}

QString LongTimeFormat() { return LongTimeFormatFor(QLocale::system()); }

QString FormatDateTime(const QString& pattern, TDateTime value) {
  if (!isValidDateTime(value))
    return {};
  QString out;
  format(out, pattern, decode(value), 0);
  return out;
}

QString DateToStr(TDateTime value) { return FormatDateTime(ShortDateFormat(), value); }

QString TimeToStr(TDateTime value) {
  if (!isValidDateTime(value))
    return {};
  return QLocale::system().toString(decode(value).time, LongTimeFormat());
}

QString DateTimeToStr(TDateTime value) {
  QString text = DateToStr(value);
  // Tests the rounded time, so a fraction under half a millisecond does not add a midnight time.
  if (isValidDateTime(value) && decode(value).msOfDay != 0)
    text += QLatin1Char(' ') + TimeToStr(value);
  return text;
}

TDateTime StrToDate(const QString& text) {
  // Always throws; the declared return type only lets callers write `return fail()`.
  auto fail = [&]() -> TDateTime {
    throw std::runtime_error(QStringLiteral("'%1' is not a valid date").arg(text).toStdString());
  };
  const QString pattern = ShortDateFormat();
  // -1 marks a part not read yet; the end-of-text rule and the final checks rely on it.
  int year = -1, month = -1, day = -1;
  int yearDigits = 0;
  qsizetype pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && text[pos].isSpace())
      ++pos;
  };
  skipBlanks();
  for (qsizetype i = 0; i < pattern.size();) {
    const QChar c = pattern[i];
    const QChar lc = c.toLower();
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      qsizetype end = pattern.indexOf(c, i + 1);
      if (end < 0)
        end = pattern.size();
      const QString lit = pattern.mid(i + 1, end - i - 1).trimmed();
      skipBlanks();
      if (text.mid(pos, lit.size()).compare(lit, Qt::CaseInsensitive) != 0)
        return fail();
      pos += lit.size();
      i = end + 1;
      continue;
    }
    qsizetype count = 1;
    while (i + count < pattern.size() && pattern[i + count].toLower() == lc)
      ++count;
    if (lc == QLatin1Char('m') || lc == QLatin1Char('d') || lc == QLatin1Char('y'))
      skipBlanks();
    // A text that ends before the year means this year.
    if (pos >= text.size() && lc != QLatin1Char('m') && lc != QLatin1Char('d') && month >= 0 &&
        day >= 0) {
      // With "m/d/yyyy" and "3/5", both the second slash and the year are passed over here,
      // leaving year at -1.
      i += count;
      continue;
    }
    if (lc == QLatin1Char('m')) {
      if (count <= 2) {
        month = readNumber(text, pos, 2, nullptr);
      } else {
        int k = matchName(text, pos, kLongMonths, kShortMonths, 12);
        month = k < 0 ? -1 : k + 1;
      }
      if (month < 0)
        return fail();
    } else if (lc == QLatin1Char('d')) {
      if (count <= 2) {
        day = readNumber(text, pos, 2, nullptr);
        if (day < 0)
          return fail();
      } else if (count <= 4) {
        // The weekday name must be present but is not compared with the date.
        if (matchName(text, pos, kLongDays, kShortDays, 7) < 0)
          return fail();
      } else {
        return fail(); // a pattern holding whole date formats is not read back
      }
    } else if (lc == QLatin1Char('y')) {
      // Up to four digits are read however many letters the pattern has, so "yy" also accepts
      // 2024.
      year = readNumber(text, pos, 4, &yearDigits);
      if (year < 0)
        return fail();
    } else if (c.isSpace()) {
      // A blank in the pattern matches any number of blanks in the text, even none.
      skipBlanks();
    } else {
      skipBlanks();
      if (pos >= text.size() || text[pos] != c)
        return fail();
      ++pos;
    }
    i += count;
  }
  skipBlanks();
  if (pos != text.size() || month < 0 || day < 0)
    return fail();
  if (year < 0) {
    year = currentDateTime().date().year();
  } else if (yearDigits <= 2) {
    // Two-digit years fall within the 100 years around the current one.
    const int century = currentDateTime().date().year() - 50;
    // In 2024 the window is 1974 to 2073: 80 becomes 1980, while 30 becomes 1930, falls below 1974
    // and moves to 2030.
    year += century - century % 100;
    if (year < century)
      year += 100;
  }
  // Month and day ranges are checked only here, so month 13 or 30 February fails at this point.
  const QDate date(year, month, day);
  if (!date.isValid())
    return fail();
  // A whole number, meaning midnight: 1 January 1900 gives 2.
  return double(epoch().daysTo(date));
}

} // namespace platform
