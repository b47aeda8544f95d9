// clsSystem: dates, times and date ranges. Displayed dates always carry four-digit
// years; stored dates are "YYYYMMDD" texts.

#include "platform/runtime/Clock.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "services/clsSystem.h"

namespace {

QString FormatNow(const QString& pattern) { return rt::Format(rt::Now(), pattern); }

// A stored date's part: digits only (blanks around allowed), else nullopt.
std::optional<int> StoredPart(const QString& text, qsizetype from, qsizetype len) {
  // mid() clamps to the text's end, so a short text yields an empty part and nullopt; for example,
  // "2023" has no month or day.
  const QString part = text.mid(from, len).trimmed();
  if (part.isEmpty()) return std::nullopt;
  for (QChar c : part)
    if (c < u'0' || c > u'9') return std::nullopt;
  // The part holds at most four ASCII digits, so toInt cannot overflow here.
  return part.toInt();
}

}  // namespace

QString clsSystem::LongDate() const { return FormatNow(QStringLiteral("Long Date")); }
QString clsSystem::CurrDateLong() const { return LongDate(); }
QString clsSystem::ShortDate() const { return FormatNow(QStringLiteral("Short Date")); }
QString clsSystem::CurrDateShort() const { return ShortDate(); }
QString clsSystem::CurrTimeAMPM() const { return FormatNow(QStringLiteral("h:mm:ss AMPM")); }

// Joins the short date and the time with seconds; CurrDateTimeLong joins the long date and a time
// without seconds.
QString clsSystem::CurrDateTimeShort() const {
  return CurrDateShort() + QStringLiteral(" @ ") + CurrTimeAMPM();
}

QString clsSystem::CurrDateTimeLong() const {
  return CurrDateLong() + QStringLiteral(" @ ") + FormatNow(QStringLiteral("h:mm AMPM"));
}

QString clsSystem::NeutralShortDate() const { return FormatNow(QStringLiteral("MMM-DD-YY")); }

QString clsSystem::CBDateFormat(const QString& sDate) const {
  const auto d = rt::ParseDate(sDate);
  // Text that does not parse as a date gives an empty string rather than a default date.
  return d ? rt::Format(*d, QStringLiteral("YYYYMMDD")) : QString();
}

QString clsSystem::CBTimeFormat(const QString& sTime) const {
  const auto dt = rt::ParseDateTime(sTime);
  return dt ? rt::Format(*dt, QStringLiteral("hh:mm:ss")) : QString();
}

QString clsSystem::DBDateToDislayDate(const QString& sDBDate, const QString& sDateFormat) const {
  const QString stored = sDBDate.trimmed();
  if (stored.isEmpty()) return {};
  const auto y = StoredPart(stored, 0, 4);
  const auto m = StoredPart(stored, 4, 2);
  const auto d = StoredPart(stored, 6, 2);
  // Any part with a non-digit fails, so "2023-1-05" gives an empty result because the month part
  // is "-1"; characters after the eighth are never read.
  if (!y || !m || !d) return {};
  // An impossible date ("20231345") is no date, never one a month or day rolls over to.
  const QDate date = rt::DateSerial(*y, *m, *d);
  if (!date.isValid() || date.month() != *m || date.day() != *d) return {};
  return rt::Format(date, sDateFormat);
}

QString clsSystem::DBTimeToDislayTime(const QString& sDBTime) const {
  if (sDBTime.trimmed().isEmpty()) return {};
  const auto dt = rt::ParseDateTime(sDBTime);
  return dt ? rt::Format(*dt, QStringLiteral("h:mm:ss AMPM")) : QString();
}

QDateTime clsSystem::Str2Date(const QString& sDate) const {
  const auto dt = rt::ParseDateTime(sDate);
  // Unparseable text becomes 1800-01-01 at midnight, so CompareDate ranks it before any later date
  // and treats two unparseable texts as equal.
  return dt ? *dt : QDateTime(QDate(1800, 1, 1), QTime(0, 0));
}

int16_t clsSystem::CompareDate(const QString& sDate1, const QString& sDate2) const {
  const QDateTime a = Str2Date(sDate1), b = Str2Date(sDate2);
  // Returns 1 when the first date is later, -1 when earlier, 0 when equal.
  return a > b ? 1 : (a < b ? -1 : 0);
}

int16_t clsSystem::GetNumDaysInMonth(int16_t nMonth, int16_t nYear) const {
  switch (nMonth) {
    case 1: case 3: case 5: case 7: case 8: case 10: case 12: return 31;
    case 2: return IsLeapYear(nYear) ? 29 : 28;
    // Covers April, June, September and November, but also any out-of-range month, so 0 or 13
    // gives 30.
    default: return 30;
  }
}

bool clsSystem::IsLeapYear(int16_t nYear) const {
  // Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
  return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

bool clsSystem::MakeDateRange(int32_t DtRange, QString& sDateBegin, QString& sDateEnd) const {
  // Both outputs start as the current date and time, so an unknown range code leaves that text in
  // them and returns false.
  sDateBegin = sDateEnd = CurrDateTimeShort();
  const QDate today = rt::Today();
  const int y = today.year(), m = today.month();
  const int prevMonth = m == 1 ? 12 : m - 1;
  // In January 2024, prevMonth is 12 and prevYear is 2023; in any other month the year stays.
  const int prevYear = prevMonth == 12 ? y - 1 : y;
  const QString ys = QString::number(y);
  auto monthRange = [&](int year, int month, QString& begin, QString& end) {
    const QString head = QString::number(year) + PrePad2Zeros(QString::number(month));
    begin = head + QStringLiteral("01");
    // The last day comes from GetNumDaysInMonth, so February 2024 ends on day 29.
    end = head + QString::number(GetNumDaysInMonth(static_cast<int16_t>(month), static_cast<int16_t>(year)));
  };
  QString begin, end;
  // Range codes: 1 is this month, 2 is this year, 11 is last month and 12 is last year.
  switch (DtRange) {
    case 1: monthRange(y, m, begin, end); break;
    case 2: begin = ys + QStringLiteral("0101"); end = ys + QStringLiteral("1231"); break;
    case 11: monthRange(prevYear, prevMonth, begin, end); break;
    case 12:
      begin = QString::number(y - 1) + QStringLiteral("0101");
      end = QString::number(y - 1) + QStringLiteral("1231");
      break;
    default: return false;
  }
  // The built YYYYMMDD texts pass through the same stored-date check, so a text it rejects leaves
  // an empty output while true is still returned.
  sDateBegin = DBDateToDislayDate(begin, QStringLiteral("Short Date"));
  sDateEnd = DBDateToDislayDate(end, QStringLiteral("Short Date"));
  return true;
}
