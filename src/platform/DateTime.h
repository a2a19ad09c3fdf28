#pragma once
// Date-time values as the program stores them: days since 30 December 1899 (whole part the
// date, fraction the time of day), the program-wide short date pattern and the formatters.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>

namespace platform {

using TDateTime = double;

// A value names a moment from 1 January 0001 to 31 December 9999, as the classic date type
// does. Outside that range (a stored 1e300, an infinity, NaN) no date can be formed: the
// texts below are empty, toQDateTime is invalid and datePart/timePart keep the value.
bool isValidDateTime(TDateTime value);
// The value when it is valid; otherwise throws std::runtime_error
// ("'%s' is not a valid date and time"), so no such value is copied on as if it were one.
TDateTime checkedDateTime(TDateTime value);

// The clock; tests replace it.
void setClock(std::function<QDateTime()> clock); // empty function restores the system clock
QDateTime currentDateTime();

TDateTime Now();
TDateTime Date();   // today, time 0
TDateTime Time();   // time of day only
TDateTime fromQDateTime(const QDateTime& dt);
QDateTime toQDateTime(TDateTime value);
TDateTime datePart(TDateTime value);
TDateTime timePart(TDateTime value);

// The one program-wide mutable short date pattern (m, mm month number; mmm short month name;
// mmmm and more the full name; d, dd, ddd, dddd; yy, yyyy). Default "m/d/yyyy".
QString ShortDateFormat();
void setShortDateFormat(const QString& pattern);
// The locale's long time format without the time zone, e.g. "h:mm:ss AP" -> "9:05:07 AM".
QString LongTimeFormat();
// The same for a given locale, and the stripping itself on a Qt time format.
QString LongTimeFormatFor(const QLocale& locale);
QString stripTimeZone(const QString& qtTimeFormat);

QString FormatDateTime(const QString& pattern, TDateTime value); // date pattern letters above
QString DateToStr(TDateTime value);      // short date pattern
QString TimeToStr(TDateTime value);      // long time format
QString DateTimeToStr(TDateTime value);  // date, and " " + time unless the time of day is 0
// Reads a date in the current short date pattern; throws std::runtime_error
// ("'%s' is not a valid date") when it cannot.
TDateTime StrToDate(const QString& text);

} // namespace platform
