/*
 * Checks the locale-aware date and time helpers in rt: named date patterns, parsing of dates and
 * times, the two-digit-year advice, CDate, DateSerial carrying and FromSerial. Each case picks a
 * locale with testenv::ScopedLocale. ParseDateTime, ParseDate and IsDate are checked against one
 * table, so the three must agree on what counts as a date. The clock test switches rt::Now to the
 * system clock and then back to testenv::FixedNow.
 */
#include "platform/runtime/DateTime.h"

#include <gtest/gtest.h>

#include "platform/runtime/Clock.h"
#include "platform/runtime/Error.h"
#include "tests/platform/runtime/ErrorNumber.h"
#include "tests/support/TestEnv.h"

// Lets gtest print a failing QString as quoted text.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// The first checks run in the test's default locale, whose patterns are the US ones with
// four-digit years.
TEST(DateTimeTest, NamedPatternsHaveFourDigitYears) {
  EXPECT_EQ(rt::ShortDatePattern(), QStringLiteral("M/d/yyyy"));
  EXPECT_EQ(rt::LongDatePattern(), QStringLiteral("dddd, MMMM d, yyyy"));
  EXPECT_EQ(rt::DateSeparator(), QStringLiteral("/"));
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(rt::ShortDatePattern(), QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(rt::LongDatePattern(), QStringLiteral("dddd, d. MMMM yyyy"));
  EXPECT_EQ(rt::DateSeparator(), QStringLiteral("."));
}

struct ParseCase {
  const char* locale;
  const char* text;
  QDateTime want;  // invalid: not a date or time; on ZeroDate(): a time alone
};

// Accepted inputs include the locale's short and long forms, ISO yyyy-MM-dd, month names and times
// with or without AM/PM. A time alone is dated on rt::ZeroDate(). Refused inputs include two-digit
// years, a swapped day and month, impossible days, partial dates, trailing text, out-of-range
// times and years below 0100. Inputs also appear in the locale's own digits and with locale case
// rules for month names.
TEST(DateTimeTest, ParsesTheUsersFormats) {
  const QDate d(2026, 3, 15);
  const QDateTime midnight(d, QTime(0, 0));
  const ParseCase cases[] = {
      {"en_US", "3/15/2026", midnight},
      {"en_US", " 03/15/2026 ", midnight},
      {"en_US", "3-15-2026", midnight},
      {"en_US", "2026-03-15", midnight},
      {"en_US", "Sunday, March 15, 2026", midnight},
      {"en_US", "March 15, 2026", midnight},
      {"en_US", "15 Mar 2026", midnight},
      {"en_US", "3/15/2026 2:05 PM", QDateTime(d, QTime(14, 5))},
      {"en_US", "3/15/2026 12:00:01 AM", QDateTime(d, QTime(0, 0, 1))},
      {"en_US", "2026-03-15 23:59:59", QDateTime(d, QTime(23, 59, 59))},
      {"en_US", "10:30:15", QDateTime(rt::ZeroDate(), QTime(10, 30, 15))},
      {"en_US", "7 pm", QDateTime(rt::ZeroDate(), QTime(19, 0))},
      {"en_US", "12:30 PM", QDateTime(rt::ZeroDate(), QTime(12, 30))},
      {"en_US", "10:30", QDateTime(rt::ZeroDate(), QTime(10, 30))},
      {"en_US", "1/1/2030", QDateTime(QDate(2030, 1, 1), QTime(0, 0))},
      {"en_US", "3/15/26", {}},      // two-digit years are refused
      {"en_US", "15/3/2026", {}},
      {"en_US", "2/30/2026", {}},
      {"en_US", "3/15", {}},
      {"en_US", "2/31/2026", {}},
      {"en_US", "March 2026", {}},
      {"en_US", "3/15/2026 10", {}},
      {"en_US", "15 10:30", {}},
      {"en_US", "", {}},
      {"en_US", "hello", {}},
      {"en_US", "25:00", {}},
      {"en_US", "13:00 PM", {}},
      {"en_US", "10", {}},
      {"en_US", "3/15/2026 x", {}},
      // Years the views show (four digits, 0100 to 9999) and no others.
      {"en_US", "1/2/0026", {}},
      {"en_US", "0026-01-02", {}},
      {"en_US", "January 2, 0026", {}},
      {"en_US", "1/2/0026 10:30", {}},
      {"en_US", "12/31/0099", {}},
      {"en_US", "1/1/0100", QDateTime(QDate(100, 1, 1), QTime(0, 0))},
      {"en_US", "12/31/9999", QDateTime(QDate(9999, 12, 31), QTime(0, 0))},
      {"de_DE", "15.03.2026", midnight},
      {"de_DE", "15.3.2026", midnight},
      {"de_DE", "2026-03-15", midnight},
      {"de_DE", "Sonntag, 15. März 2026", midnight},
      {"de_DE", "15.03.2026 14:05", QDateTime(d, QTime(14, 5))},
      {"de_DE", "3/15/2026", {}},
      {"de_DE", "15.03.26", {}},
      {"de_DE", "31.02.2026", {}},
      {"de_DE", "02.01.0026", {}},
      {"de_DE", "10:30", QDateTime(rt::ZeroDate(), QTime(10, 30))},
      {"C", "2026-03-15", midnight},
      {"ar_EG", "\u0661\u0665\u200f/\u0663\u200f/\u0662\u0660\u0662\u0666", midnight},
      {"ar_EG", "15/3/2026", midnight},
      {"fa_IR", "\u06f2\u06f0\u06f2\u06f6/\u06f3/\u06f1\u06f5", midnight},
      {"fa_IR", "\u06f2\u06f0\u06f2\u06f6/\u06f3/\u06f1\u06f5 \u06f1\u06f4:\u06f0\u06f5", QDateTime(d, QTime(14, 5))},
      // Names under the locale's case rules, the weekday where the long format puts it.
      {"tr_TR", "15 Mart 2026 Pazar", midnight},
      {"tr_TR", "14 Aral\u0131k 2026 Pazartesi", QDateTime(QDate(2026, 12, 14), QTime(0, 0))},
      {"tr_TR", "10 EK\u0130M 2024", QDateTime(QDate(2024, 10, 10), QTime(0, 0))},
      {"tr_TR", "1 MAYIS 2024", QDateTime(QDate(2024, 5, 1), QTime(0, 0))},
      {"ja_JP", "2026\u5e743\u670815\u65e5", midnight},
      {"ja_JP", "2026\u5e743\u670815\u65e5\u65e5\u66dc\u65e5", midnight},
      {"es_ES", "15 mar 2026", midnight},
      {"es_ES", "dom, 15 mar 2026", midnight},
  };
  // One scoped locale per case, released before the next case.
  for (const auto& c : cases) {
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    const QString text = QString::fromUtf8(c.text);
    const auto got = rt::ParseDateTime(text);
    // Adds the locale and text to every failure message in this iteration.
    SCOPED_TRACE(std::string(c.locale) + " '" + c.text + "'");
    // A date check wants a day, month and year: a time alone is not a date.
    const bool isDate = c.want.isValid() && c.want.date() != rt::ZeroDate();
    // IsDate and ParseDate must accept exactly the date cases, and reject a time alone as well as
    // invalid text.
    EXPECT_EQ(rt::IsDate(text), isDate);
    EXPECT_EQ(rt::ParseDate(text), isDate ? std::optional<QDate>(c.want.date()) : std::nullopt);
    // ASSERT stops the whole test at the first case that parses when it should not, or fails when
    // it should not.
    ASSERT_EQ(got.has_value(), c.want.isValid());
    if (got) {
      EXPECT_EQ(*got, c.want);
    }
  }
}

// A date as the locale shows it, short or long, in its own digits, reads back.
TEST(DateTimeTest, ReadsBackWhatTheLocaleShows) {
  // Using 13 as the day means it cannot also be read as a month, so a parser that swaps day and
  // month fails here.
  const QDate d(2026, 12, 13);
  for (const char* locale :
       {"en_US", "de_DE", "fr_FR", "de_CH", "sv_SE", "hi_IN", "ar_EG", "fa_IR", "tr_TR", "ja_JP"}) {
    testenv::ScopedLocale loc(QString::fromLatin1(locale));
    for (const QString& pattern : {rt::ShortDatePattern(), rt::LongDatePattern()}) {
      // Formats the date with the rt patterns through QLocale, as the views would show it.
      const QString shown = QLocale().toString(d, pattern);
      EXPECT_EQ(rt::ParseDate(shown), d) << locale << " " << shown.toStdString();
    }
  }
}

// A short date with a two-digit year is refused with the reason; nothing else gets one.
TEST(DateTimeTest, TwoDigitYearsAreNamedInTheAdvice) {
  // Advice is given only when the text would be a real date with a four-digit year. 2/29/24
  // qualifies because 2024 is a leap year, 2/30/24 does not, and trailing text or a non-date gets
  // no advice.
  const struct {
    const char *locale, *text;
    bool advised;
  } cases[] = {
      {"en_US", "2/29/24", true},  {"de_DE", "29.2.24", true},  {"ar_EG", "\u0662\u0669/\u0662/\u0662\u0664", true},
      {"en_US", "2/30/24", false}, {"en_US", "2/29/2024x", false}, {"en_US", "hello", false},
  };
  for (const auto& c : cases) {
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    EXPECT_EQ(rt::DateAdvice(QString::fromUtf8(c.text)).isEmpty(), !c.advised) << c.locale << " " << c.text;
  }
}

// A date without a time reads back at the given day.
TEST(DateTimeTest, CDateRaisesTypeMismatch) {
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CDate(QStringLiteral("not a date")); }), rt::kErrTypeMismatch);
  EXPECT_EQ(rt::CDate(QStringLiteral("1/2/2025")).date(), QDate(2025, 1, 2));
}

// Out-of-range months and days carry into the next field. Month 13 is January of the next year,
// day 0 is the last day of the month before, and month -1 is November of the year before. February
// 30 is March 1 in leap 2024. Year 0, and a carry past 9999, give an invalid QDate.
TEST(DateTimeTest, DateSerialCarries) {
  const struct { int y, m, d; QDate want; } cases[] = {
      {2026, 3, 15, QDate(2026, 3, 15)}, {2026, 13, 1, QDate(2027, 1, 1)},
      {2026, 1, 32, QDate(2026, 2, 1)},  {2026, 3, 0, QDate(2026, 2, 28)},
      {2026, 0, 1, QDate(2025, 12, 1)},  {2024, 2, 30, QDate(2024, 3, 1)},
      {2026, -1, 1, QDate(2025, 11, 1)}, {2030, 1, 1, QDate(2030, 1, 1)},
      {2026, 25, 1, QDate(2028, 1, 1)},  {0, 1, 1, QDate()},
      {9999, 12, 32, QDate()},
  };
  for (const auto& c : cases) EXPECT_EQ(rt::DateSerial(c.y, c.m, c.d), c.want) << c.y << "-" << c.m << "-" << c.d;
}

// Serial 0 is 1899-12-30, whole units are days and the fraction is the time of day, so 46096.5 is
// noon. A serial far outside the date range gives an invalid QDateTime instead of wrapping.
TEST(DateTimeTest, FromSerialCountsFromTheZeroDate) {
  EXPECT_EQ(rt::FromSerial(0), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
  EXPECT_EQ(rt::FromSerial(46096.5), QDateTime(QDate(2026, 3, 15), QTime(12, 0)));
  EXPECT_FALSE(rt::FromSerial(1e300).isValid());
}

}  // namespace

// The system clock: local time in whole seconds, between the moments read around it.
TEST(ClockTest, SystemClockGivesLocalTimeInWholeSeconds) {
  // An empty function makes rt::Now read the system clock.
  rt::SetClock({});
  // The two epoch readings bracket both Now calls, giving their lower and upper bounds.
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  const QDateTime now = rt::Now();
  const QDateTime again = rt::Now();  // mostly within the same second: the kept conversion
  const qint64 after = QDateTime::currentSecsSinceEpoch();
  // The fixed clock is put back before any check, so the final check and later tests see
  // testenv::FixedNow.
  rt::SetClock([] { return testenv::FixedNow(); });
  EXPECT_EQ(now.timeSpec(), Qt::LocalTime);
  // Sub-second parts are dropped, so milliseconds are always zero.
  EXPECT_EQ(now.time().msec(), 0);
  EXPECT_GE(now.toSecsSinceEpoch(), before);
  EXPECT_LE(again.toSecsSinceEpoch(), after);
  // The second reading never goes back before the first.
  EXPECT_GE(again, now);
  EXPECT_EQ(again.timeSpec(), Qt::LocalTime);
  EXPECT_EQ(rt::Now(), testenv::FixedNow());
}
