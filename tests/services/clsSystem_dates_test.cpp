/*
 * Checks clsSystem's date and time conversions: stored yyyymmdd texts turned into display forms in
 * the user's locale and read back, display texts parsed into stored dates and hh:mm:ss times,
 * today and now texts taken from a replaceable clock, month lengths and leap years, and date
 * ranges chosen by a numeric code. Each case switches the locale with testenv::ScopedLocale, and
 * rt::SetClock pins the current time so results that use today are fixed. SetToday has to run
 * before each MakeDateRange call, because the range is computed from whatever clock is set at that
 * moment.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Clock.h"
#include "services/clsSystem.h"
#include "tests/support/TestEnv.h"

namespace {

// Converts to std::string so that EXPECT_EQ compares against char literals and prints readable
// text when a check fails.
std::string S(const QString& s) { return s.toStdString(); }

void SetToday(int y, int m, int d) {
  // The lambda captures the date by value, so it stays valid after SetToday returns; the fixed
  // 10:30 is the time that appears in MakeDateRange's failure text, "1/10/2026 @ 10:30:00 AM".
  rt::SetClock([=] { return QDateTime(QDate(y, m, d), QTime(10, 30)); });
}

TEST(clsSystemDatesTest, StoredDatesShowWithFourDigitYears) {
  struct Case { const char* locale; const char* stored; const char* format; const char* want; };
  // An empty want means the stored text is not a date. Worked cases: the seven digits "2025031"
  // still give 3/1/2025, while the six digits "202503" give nothing; surrounding blanks are
  // trimmed; the "YYYYMMDD" format returns the stored digits unchanged; 20240229 is accepted
  // because 2024 is a leap year.
  const Case cases[] = {
      {"en_US", "20250315", "Short Date", "3/15/2025"},
      {"en_US", "20300101", "Short Date", "1/1/2030"},
      {"en_US", "19250315", "Short Date", "3/15/1925"},
      {"en_US", "19991231", "YYYYMMDD", "19991231"},
      {"en_US", " 20250315 ", "Long Date", "Saturday, March 15, 2025"},
      // An impossible date is no date: no month or day carries over.
      {"en_US", "20251301", "Short Date", ""},
      {"en_US", "20250230", "Short Date", ""},
      {"en_US", "20231345", "Short Date", ""},
      {"en_US", "20240229", "Short Date", "2/29/2024"},
      {"en_US", "", "Short Date", ""},
      {"en_US", "   ", "Short Date", ""},
      {"en_US", "2025AB15", "Short Date", ""},
      {"en_US", "2025031", "Short Date", "3/1/2025"},
      {"en_US", "202503", "Short Date", ""},
      {"en_US", "00000000", "Short Date", ""},
      {"en_US", "-2025031", "Short Date", ""},
      {"de_DE", "20250315", "Short Date", "15.03.2025"},
      {"de_DE", "20300101", "Short Date", "01.01.2030"},
      {"de_DE", "20300101", "Long Date", "Dienstag, 1. Januar 2030"},
      {"C", "20300101", "YYYYMMDD", "20300101"},
  };
  for (const auto& c : cases) {
    // The ScopedLocale lives for one loop pass, so each case runs in its own locale and the
    // previous one comes back afterwards.
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    EXPECT_EQ(S(gSystem().DBDateToDislayDate(QString::fromLatin1(c.stored), QString::fromLatin1(c.format))),
              c.want)
        << c.locale << " " << c.stored << " " << c.format;
  }
}

TEST(clsSystemDatesTest, DatesRoundTripThroughTheDisplayForms) {
  // The list covers a leap day in 2000, both sides of the 2000 and 2030 boundaries, and a date in
  // 1899, so both display forms have to keep four-digit years for the round trip to work.
  const char* stored[] = {"20300101", "20291231", "19991231", "20000229", "20260315", "18991230"};
  for (const char* locale : {"en_US", "de_DE"}) {
    testenv::ScopedLocale loc(QString::fromLatin1(locale));
    for (const char* s : stored) {
      for (const char* format : {"Short Date", "Long Date"}) {
        const QString shown = gSystem().DBDateToDislayDate(QString::fromLatin1(s), QString::fromLatin1(format));
        // CBDateFormat has to read back exactly what DBDateToDislayDate produced in the same
        // locale, including the Long Date form with weekday and month names.
        EXPECT_EQ(S(gSystem().CBDateFormat(shown)), s) << locale << " " << format << " " << S(shown);
      }
    }
  }
}

TEST(clsSystemDatesTest, DateTextsAreReadInTheUserLocale) {
  clsSystem& sys = gSystem();
  // Until the de_DE ScopedLocale near the end, parsing follows the test environment's locale,
  // which these expectations show as month/day/year with 12-hour times; ISO text and a trailing
  // time of day are also accepted.
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("3/15/2026"))), "20260315");
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("2026-03-15"))), "20260315");
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("3/15/2026 2:05 PM"))), "20260315");
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("3/15/26"))), "");  // no two-digit years
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("nonsense"))), "");
  EXPECT_EQ(S(sys.CBTimeFormat(QStringLiteral("2:05 PM"))), "14:05:00");
  // A text holding only a date reads as midnight, not as empty.
  EXPECT_EQ(S(sys.CBTimeFormat(QStringLiteral("3/15/2026"))), "00:00:00");
  EXPECT_EQ(S(sys.CBTimeFormat(QStringLiteral("x"))), "");
  EXPECT_EQ(S(sys.DBTimeToDislayTime(QStringLiteral("14:05:09"))), "2:05:09 PM");
  EXPECT_EQ(S(sys.DBTimeToDislayTime(QStringLiteral("00:00:00"))), "12:00:00 AM");
  EXPECT_EQ(S(sys.DBTimeToDislayTime(QStringLiteral("  "))), "");
  // An hour of 25 is out of range, so the result is empty rather than wrapped into the next day.
  EXPECT_EQ(S(sys.DBTimeToDislayTime(QStringLiteral("25:00:00"))), "");
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("15.03.2026"))), "20260315");
  // Under de_DE the month/day/year form is rejected, so parsing follows only the locale that is
  // current at the time of the call.
  EXPECT_EQ(S(sys.CBDateFormat(QStringLiteral("3/15/2026"))), "");
}

TEST(clsSystemDatesTest, Str2DateAndCompareDate) {
  clsSystem& sys = gSystem();
  // Text that cannot be parsed gives 1800-01-01 at midnight, which is why CompareDate ranks "junk"
  // below 1/1/1900 and returns -1.
  EXPECT_EQ(sys.Str2Date(QStringLiteral("junk")), QDateTime(QDate(1800, 1, 1), QTime(0, 0)));
  EXPECT_EQ(sys.Str2Date(QStringLiteral("1/2/2030")).date(), QDate(2030, 1, 2));
  EXPECT_EQ(sys.CompareDate(QStringLiteral("1/2/2030"), QStringLiteral("12/31/2029")), 1);
  // Two different texts for the same day compare equal, so CompareDate compares parsed values, not
  // strings; 1 means the first date is later.
  EXPECT_EQ(sys.CompareDate(QStringLiteral("1/2/2030"), QStringLiteral("2030-01-02")), 0);
  EXPECT_EQ(sys.CompareDate(QStringLiteral("junk"), QStringLiteral("1/1/1900")), -1);
}

TEST(clsSystemDatesTest, TodayAndNowTexts) {
  clsSystem& sys = gSystem();  // the clock stands at 2026-03-15 10:30
  EXPECT_EQ(S(sys.ShortDate()), "3/15/2026");
  EXPECT_EQ(S(sys.CurrDateShort()), "3/15/2026");
  EXPECT_EQ(S(sys.LongDate()), "Sunday, March 15, 2026");
  EXPECT_EQ(S(sys.CurrTimeAMPM()), "10:30:00 AM");
  EXPECT_EQ(S(sys.CurrDateTimeShort()), "3/15/2026 @ 10:30:00 AM");
  EXPECT_EQ(S(sys.CurrDateTimeLong()), "Sunday, March 15, 2026 @ 10:30 AM");
  // The neutral form joins a month abbreviation, the day and a two-digit year with hyphens.
  EXPECT_EQ(S(sys.NeutralShortDate()), "Mar-15-26");
  // Moving the clock between calls shows that each call reads the clock again instead of keeping
  // an earlier value.
  rt::SetClock([] { return QDateTime(QDate(2030, 7, 4), QTime(21, 5, 9)); });
  EXPECT_EQ(S(sys.CurrTimeAMPM()), "9:05:09 PM");
  // ShortDate and LongDate follow the locale that is current at the time of the call, shown here
  // after the clock change.
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(S(sys.ShortDate()), "04.07.2030");
  EXPECT_EQ(S(sys.LongDate()), "Donnerstag, 4. Juli 2030");
}

TEST(clsSystemDatesTest, MonthLengthsAndLeapYears) {
  // Month numbers outside 1..12 (13, 0, -1) give 30 rather than an error; February has 28 days in
  // 1900 but 29 in 2000, following the same century rule that makes 2400 a leap year and 2100 not.
  const struct { int16_t month, year, days; } cases[] = {
      {1, 2026, 31}, {2, 1900, 28}, {2, 2000, 29}, {2, 2004, 29}, {2, 2026, 28}, {4, 2026, 30},
      {12, 2026, 31}, {13, 2026, 30}, {0, 2026, 30}, {-1, 2026, 30},
  };
  for (const auto& c : cases) EXPECT_EQ(gSystem().GetNumDaysInMonth(c.month, c.year), c.days) << c.month << "/" << c.year;
  EXPECT_TRUE(gSystem().IsLeapYear(2400));
  EXPECT_FALSE(gSystem().IsLeapYear(2100));
}

// One MakeDateRange expectation: the pinned today, the range code, and the en_US texts of the
// first and last day of the range.
struct RangeCase {
  int y, m, d;
  int32_t code;
  const char* begin;
  const char* end;
};

TEST(clsSystemDatesTest, MakeDateRange) {
  // As these cases use the codes, 1 gives the current month, 2 the current year, 11 the previous
  // month and 12 the previous year; from 2026-01-10, code 11 goes back across the year to December
  // 2025, and from 2024-03-01 it ends on the 29th.
  const RangeCase cases[] = {
      {2026, 3, 15, 1, "3/1/2026", "3/31/2026"},
      {2026, 3, 15, 2, "1/1/2026", "12/31/2026"},
      {2026, 3, 15, 11, "2/1/2026", "2/28/2026"},
      {2026, 3, 15, 12, "1/1/2025", "12/31/2025"},
      {2026, 1, 10, 11, "12/1/2025", "12/31/2025"},
      {2024, 3, 1, 11, "2/1/2024", "2/29/2024"},
      {2030, 1, 31, 1, "1/1/2030", "1/31/2030"},
  };
  for (const auto& c : cases) {
    SetToday(c.y, c.m, c.d);
    QString begin, end;
    EXPECT_TRUE(gSystem().MakeDateRange(c.code, begin, end));
    EXPECT_EQ(S(begin), c.begin) << c.code;
    EXPECT_EQ(S(end), c.end) << c.code;
  }
  SetToday(2026, 1, 10);
  // For any code not handled, MakeDateRange returns false and writes the current date-time text
  // into both outputs, replacing the "x" and "y" seeds.
  for (int32_t code : {0, 3, 5, 10, 13, 100}) {
    QString begin = QStringLiteral("x"), end = QStringLiteral("y");
    EXPECT_FALSE(gSystem().MakeDateRange(code, begin, end)) << code;
    EXPECT_EQ(S(begin), "1/10/2026 @ 10:30:00 AM");
    EXPECT_EQ(begin, end);
  }
  // The range texts follow the locale: under de_DE the previous month of 2026-01-10 is written as
  // day.month.year.
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  QString begin, end;
  EXPECT_TRUE(gSystem().MakeDateRange(11, begin, end));
  EXPECT_EQ(S(begin), "01.12.2025");
  EXPECT_EQ(S(end), "31.12.2025");
}

}  // namespace
