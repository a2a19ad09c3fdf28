// Date-time values, the pattern letters, the midnight rule and the long time without zone.
#include "platform/DateTime.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace platform;

namespace {

// Restores the program-wide pattern and the clock after each test.
class DateTimeTest : public ::testing::Test {
protected:
  void SetUp() override { saved = ShortDateFormat(); }
  void TearDown() override {
    setShortDateFormat(saved);
    setClock({});
  }
  QString saved;
};

// Builds values with fromQDateTime, itself under test, so the next test checks that function
// against written-out numbers.
TDateTime at(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  return fromQDateTime(QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms)));
}

// The whole part counts days and the fraction is the time of day. Below zero the fraction still
// runs forward: -1.25 is one day before the epoch at 06:00, not six hours before that day.
TEST_F(DateTimeTest, ValuesCountDaysFromTheEndOf1899) {
  struct Case {
    QDateTime dt;
    double value;
  };
  const Case cases[] = {
    {QDateTime(QDate(1899, 12, 30), QTime(0, 0)), 0.0},
    {QDateTime(QDate(1900, 1, 1), QTime(12, 0)), 2.5},
    {QDateTime(QDate(2024, 2, 29), QTime(18, 0)), 45351.75},
    {QDateTime(QDate(1899, 12, 29), QTime(6, 0)), -1.25}, // before the epoch: time still positive
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(fromQDateTime(c.dt), c.value) << c.dt.toString().toStdString();
    EXPECT_EQ(toQDateTime(c.value), c.dt) << c.value;
  }
  EXPECT_DOUBLE_EQ(datePart(45351.75), 45351.0);
  EXPECT_DOUBLE_EQ(timePart(45351.75), 0.75);
  // The parts of a negative value do not add up to it: -1 + 0.25 is -0.75. Code that joins a date
  // and a time must allow for the sign.
  EXPECT_DOUBLE_EQ(datePart(-1.25), -1.0);
  EXPECT_DOUBLE_EQ(timePart(-1.25), 0.25);
}

TEST_F(DateTimeTest, DecodingRoundsToTheMillisecond) {
  const double day = at(2024, 3, 5);
  // Rounding has to carry into the date. A time rounded up to 00:00 with the old day kept would
  // land almost 24 hours too early, so datePart and timePart are checked for the same carry.
  const double almostMidnight = day + (86400000.0 - 0.4) / 86400000.0; // 0.4 ms short
  EXPECT_EQ(toQDateTime(almostMidnight), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
  EXPECT_DOUBLE_EQ(datePart(almostMidnight), day + 1);
  EXPECT_EQ(timePart(almostMidnight), 0.0);
  const double justAfter = day + 1.4 / 86400000.0;
  EXPECT_EQ(toQDateTime(justAfter).time(), QTime(0, 0, 0, 1));
}

TEST_F(DateTimeTest, AValueOutsideTheCalendarHasNoTextAndIsNotCopiedOn) {
  setShortDateFormat("mmmm dd yyyy");
  // Day 2958465 is the last of the year 9999 and -693593 the first of the year 1. The value 0.1 ms
  // short of 2958466 is within range as a number but rounds to the day after, so the limit applies
  // after rounding.
  const double outside[] = {1e300, -1e300, 1e19, -1e19, 2958466.0, -693594.0, 2958466.0 - 0.1 / 86400000.0,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
  for (double v : outside) {
    EXPECT_FALSE(isValidDateTime(v)) << v;
    EXPECT_EQ(DateToStr(v), "") << v;
    EXPECT_EQ(TimeToStr(v), "") << v;
    EXPECT_EQ(DateTimeToStr(v), "") << v;
    EXPECT_EQ(FormatDateTime("yyyy mmm d hh:nn", v), "") << v;
    EXPECT_FALSE(toQDateTime(v).isValid()) << v;
    // Taking the date part must not turn an unusable value into one that looks valid.
    EXPECT_FALSE(isValidDateTime(datePart(v))) << v;
    EXPECT_THROW(checkedDateTime(v), std::runtime_error) << v;
  }
  try {
    checkedDateTime(1e300);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "'1e+300' is not a valid date and time");
  }
  // The calendar's first and last millisecond still read as dates.
  const std::pair<double, const char*> edges[] = {
      {-693593.0, "January 01 0001"},
      {-693593.0 - (86400000.0 - 1) / 86400000.0, "January 01 0001"},
      {2958465.0 + (86400000.0 - 1) / 86400000.0, "December 31 9999"},
  };
  for (const auto& [v, text] : edges) {
    EXPECT_TRUE(isValidDateTime(v)) << v;
    EXPECT_EQ(DateToStr(v), text) << v;
    EXPECT_EQ(checkedDateTime(v), v);
  }
}

TEST_F(DateTimeTest, TheClockCanBeReplaced) {
  const QDateTime fixed(QDate(2023, 7, 14), QTime(21, 30, 15, 250));
  // The clock function refers to a local value, so the real clock is put back before the test
  // ends.
  setClock([&] { return fixed; });
  EXPECT_EQ(currentDateTime(), fixed);
  EXPECT_DOUBLE_EQ(Now(), fromQDateTime(fixed));
  EXPECT_DOUBLE_EQ(Date(), at(2023, 7, 14));
  EXPECT_DOUBLE_EQ(Time(), timePart(fromQDateTime(fixed)));
  setClock({});
  // The two readings are taken one after the other, so a few seconds of difference are allowed.
  EXPECT_LE(qAbs(currentDateTime().secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(DateTimeTest, PatternLetters) {
  // Month 3 and minute 7 differ, so an m read the wrong way shows up in the text.
  const double tue = at(2024, 3, 5, 14, 7, 9, 45); // a Tuesday
  const double dec = at(1999, 12, 31, 0, 5, 0);    // a Friday
  struct Case {
    const char* pattern;
    double value;
    const char* text;
  };
  // An m is the month unless an hour came before it, and it turns back into the month after the
  // seconds: "h:mm:ss mm" gives 07 and then 03. An n is the minute in any place. With a half-day
  // marker the hour runs from 1 to 12, so five past midnight is 12:05 AM.
  const Case cases[] = {
    {"mmmm dd yyyy", tue, "March 05 2024"},
    {"mm dd yyyy", tue, "03 05 2024"},
    {"mmmmm dd yyyy", tue, "March 05 2024"}, // five m: still the full name
    {"mmmmm dd yyyy", dec, "December 31 1999"},
    {"m/d/yyyy", tue, "3/5/2024"},
    {"m/d/yyyy", dec, "12/31/1999"},
    {"mmm d, yy", tue, "Mar 5, 24"},
    {"ddd dddd", tue, "Tue Tuesday"},
    {"ddd dddd", dec, "Fri Friday"},
    {"y yyy", tue, "24 2024"},
    {"yyyy-mm-dd hh:nn:ss.zzz", tue, "2024-03-05 14:07:09.045"},
    {"h:mm", tue, "14:07"}, // m after h is the minute
    {"hh:nn am/pm", tue, "02:07 pm"},
    {"h:nn AM/PM", dec, "12:05 AM"},
    {"h:nn ampm", tue, "2:07 PM"},
    {"h a/p", tue, "2 p"},
    {"'at' h \"mm\" mm", tue, "at 14 mm 07"}, // quoted text does not end the hour's reach
    {"h:mm:ss mm", tue, "14:07:09 03"},
    {"'on' mm", tue, "on 03"},
    {"dd.mm.yyyy", tue, "05.03.2024"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FormatDateTime(QString::fromUtf8(c.pattern), c.value), QString::fromUtf8(c.text))
        << c.pattern;
}

TEST_F(DateTimeTest, DateTextFollowsTheProgramWidePattern) {
  // This holds only while every test that changes the pattern puts it back, which the fixture
  // does.
  EXPECT_EQ(ShortDateFormat(), "m/d/yyyy"); // the start value
  const double d = at(2024, 1, 9, 10, 0);
  const std::pair<const char*, const char*> cases[] = {
    {"m/d/yyyy", "1/9/2024"},
    {"mmmm dd yyyy", "January 09 2024"},
    {"mm dd yyyy", "01 09 2024"},
    {"mmmmm dd yyyy", "January 09 2024"},
  };
  for (const auto& [pattern, text] : cases) {
    setShortDateFormat(pattern);
    EXPECT_EQ(DateToStr(d), text) << pattern;
    // Five d stand for the whole short date, so this text has to change with the pattern too.
    EXPECT_EQ(FormatDateTime("ddddd", d), text) << pattern;
  }
}

// Only a time of exactly zero is left out; one millisecond past midnight already brings the time
// back, even where its text shows no milliseconds. The expected text is put together from
// DateToStr and TimeToStr, so the test does not depend on the system's time format.
TEST_F(DateTimeTest, DateTimeTextLeavesOutAMidnightTime) {
  setShortDateFormat("mm dd yyyy");
  struct Case {
    double value;
    bool withTime;
  };
  const Case cases[] = {
    {at(2024, 1, 9), false},
    {at(2024, 1, 9, 0, 0, 0, 1), true},
    {at(2024, 1, 9, 12, 0), true},
    {at(2024, 1, 9, 23, 59, 59, 999), true},
    {0.0, false},
  };
  for (const Case& c : cases) {
    const QString expected = c.withTime ? DateToStr(c.value) + " " + TimeToStr(c.value) : DateToStr(c.value);
    EXPECT_EQ(DateTimeToStr(c.value), expected) << c.value;
    EXPECT_EQ(FormatDateTime("c", c.value), expected) << c.value;
  }
  EXPECT_EQ(DateTimeToStr(0.0), "12 30 1899");
}

TEST_F(DateTimeTest, TimeTextUsesTheLocaleLongFormatWithoutZone) {
  // In a Qt time format an unquoted t stands for the time zone.
  EXPECT_FALSE(LongTimeFormat().contains('t'));
  const double v = at(2024, 1, 9, 9, 5, 7);
  EXPECT_EQ(TimeToStr(v), QLocale::system().toString(QTime(9, 5, 7), LongTimeFormat()));
  EXPECT_EQ(QLocale(QLocale::English, QLocale::UnitedStates)
                .toString(QTime(9, 5, 7), LongTimeFormatFor(QLocale(QLocale::English, QLocale::UnitedStates))),
            "9:05:07 AM");
}

// Removing the zone also takes the space or the brackets around it, so no trailing blank or empty
// "()" is left. Quoted text has to be skipped as a unit, doubled quotes included.
TEST_F(DateTimeTest, TimeZoneIsStrippedFromTimeFormats) {
  const std::pair<const char*, const char*> formats[] = {
    {"h:mm:ss AP t", "h:mm:ss AP"},
    {"HH:mm:ss t", "HH:mm:ss"},
    {"HH:mm:ss tttt", "HH:mm:ss"},
    {"t HH:mm:ss", "HH:mm:ss"},
    {"tah:mm:ss", "ah:mm:ss"},
    {"H:mm:ss (t)", "H:mm:ss"},
    {"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},
    {"h 'o''clock' t", "h 'o''clock'"},
    {"'at' HH:mm", "'at' HH:mm"}, // a quoted t is text, not the zone
    {"HH:mm:ss", "HH:mm:ss"},
  };
  for (const auto& [in, out] : formats)
    EXPECT_EQ(stripTimeZone(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;

  const std::pair<QLocale, const char*> locales[] = {
    {QLocale(QLocale::English, QLocale::UnitedStates), "h:mm:ss AP"},
    {QLocale(QLocale::German, QLocale::Germany), "HH:mm:ss"},
    {QLocale(QLocale::Chinese, QLocale::China), "HH:mm:ss"},
    {QLocale(QLocale::Persian, QLocale::Iran), "H:mm:ss"},
    {QLocale::c(), "HH:mm:ss"},
  };
  for (const auto& [locale, out] : locales)
    EXPECT_EQ(LongTimeFormatFor(locale), QString::fromUtf8(out)) << locale.name().toStdString();
}

TEST_F(DateTimeTest, TextToDateReadsTheCurrentPattern) {
  // The clock is fixed because short years and missing years are read relative to today. Seen from
  // 2024, 80 becomes 1980 while 73 becomes 2073, and "03 05" takes the year 2024.
  setClock([] { return QDateTime(QDate(2024, 6, 1), QTime(12, 0)); });
  struct Case {
    const char* pattern;
    const char* text;
    QDate date; // null: not a valid date
  };
  // Blanks around the text are forgiven, but separators must match the pattern and nothing may
  // follow the date. Month names count in any case but only in full, so "Marc" fails, and a day
  // the month lacks, such as 2/30, is refused.
  const Case cases[] = {
    {"m/d/yyyy", "3/5/2024", QDate(2024, 3, 5)},
    {"m/d/yyyy", " 03/05/2024 ", QDate(2024, 3, 5)},
    {"m/d/yyyy", "3/5/24", QDate(2024, 3, 5)},
    {"m/d/yyyy", "3/5/80", QDate(1980, 3, 5)},
    {"m/d/yyyy", "3/5/73", QDate(2073, 3, 5)},
    {"m/d/yyyy", "13/5/2024", QDate()},
    {"m/d/yyyy", "2/30/2024", QDate()},
    {"m/d/yyyy", "2/29/2024", QDate(2024, 2, 29)},
    {"m/d/yyyy", "3-5-2024", QDate()},
    {"m/d/yyyy", "3/5/2024x", QDate()},
    {"m/d/yyyy", "", QDate()},
    {"mm dd yyyy", "03 05 2024", QDate(2024, 3, 5)},
    {"mm dd yyyy", "03 05", QDate(2024, 3, 5)}, // no year: this year
    {"mmmm dd yyyy", "March 05 2024", QDate(2024, 3, 5)},
    {"mmmm dd yyyy", "march 5 2024", QDate(2024, 3, 5)},
    {"mmmm dd yyyy", "Marc 05 2024", QDate()},
    {"mmmm dd yyyy", "03 05 2024", QDate()},
    {"mmmmm dd yyyy", "December 31 1999", QDate(1999, 12, 31)},
    {"mmm d, yyyy", "Sep 9, 2001", QDate(2001, 9, 9)},
    {"dddd mmmm d yyyy", "Sunday September 9 2001", QDate(2001, 9, 9)},
  };
  for (const Case& c : cases) {
    setShortDateFormat(c.pattern);
    const QString text = QString::fromUtf8(c.text);
    if (c.date.isValid()) {
      // The inner check compares the value and the outer one turns an exception into a failure of
      // this row, so the remaining rows still run.
      EXPECT_NO_THROW(EXPECT_DOUBLE_EQ(StrToDate(text), fromQDateTime(QDateTime(c.date, QTime(0, 0)))))
          << c.pattern << " / " << c.text;
    } else {
      try {
        StrToDate(text);
        ADD_FAILURE() << "no error for " << c.pattern << " / " << c.text;
      } catch (const std::runtime_error& e) {
        // The message quotes the text as it was passed in, an empty one included.
        EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid date");
      }
    }
  }
}

TEST_F(DateTimeTest, DateTextReadsBackUnderEachPattern) {
  // Under the last pattern the year is written with two digits, so 99 must come back as 1999 and
  // 31 as 2031.
  for (const char* pattern : {"m/d/yyyy", "mm dd yyyy", "mmmm dd yyyy", "mmmmm dd yyyy", "mmm d yy"}) {
    setShortDateFormat(pattern);
    for (const QDate& d : {QDate(2024, 1, 1), QDate(1999, 12, 31), QDate(2031, 7, 4)}) {
      // The time of 15:30 is not part of the date text, so reading it back can give only the day,
      // and the comparison is with datePart.
      const double value = at(d.year(), d.month(), d.day(), 15, 30);
      EXPECT_DOUBLE_EQ(StrToDate(DateToStr(value)), datePart(value)) << pattern;
    }
  }
}

} // namespace
