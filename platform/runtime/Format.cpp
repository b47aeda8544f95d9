/*
 * Turns a value into text by a format pattern: a named format, a number pattern of up to three ';'
 * sections, or a pattern of date and time letters. Format first classifies the pattern as a date
 * or number pattern, then dispatches on the value's type: date and time values, numbers taken
 * exactly into DecimalDigits, or text that reads as a number or a date. Numbers go through
 * FormatNumber, which picks a section and lets NumberSection lay out digits and literals. Dates go
 * through FormatDateTime, which renders the tokens of DateTokens in the current QLocale. Serial
 * and FromSerial carry a value across when its kind and the pattern's kind differ.
 */
#include "platform/runtime/Format.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <optional>
#include <vector>

#include "platform/runtime/Convert.h"
#include "platform/runtime/Currency.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/LocaleInfo.h"

namespace rt {

namespace {

// ---- pattern scanning ------------------------------------------------------------

// Splits at ';' outside quotes and escapes.
QStringList Sections(const QString& pattern) {
  // Quotes and backslash escapes stay in the section text so that Scan and DateTokens can still
  // read them; a pattern without ';' yields one section.
  QStringList out{QString()};
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    if (c == u'"') quoted = !quoted;
    if (!quoted && c == u'\\' && i + 1 < pattern.size()) {
      out.back() += c;
      out.back() += pattern[++i];
      continue;
    }
    if (!quoted && c == u';') {
      out.append(QString());
      continue;
    }
    out.back() += c;
  }
  return out;
}

// Calls fn(char, isLiteral) for each character; quoted and escaped ones are literal.
template <typename Fn>
void Scan(const QString& pattern, Fn fn) {
  bool quoted = false;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern[i];
    // The quote marks themselves are never passed to fn, and a backslash at the very end is passed
    // as an ordinary character.
    if (c == u'"') {
      quoted = !quoted;
      continue;
    }
    if (quoted) {
      fn(c, true, i);
    } else if (c == u'\\' && i + 1 < pattern.size()) {
      ++i;
      fn(pattern[i], true, i);
    } else {
      fn(c, false, i);
    }
  }
}

bool HasDigitPlaceholders(const QString& pattern) {
  bool found = false;
  Scan(pattern, [&](QChar c, bool lit, qsizetype) {
    if (!lit && (c == u'0' || c == u'#')) found = true;
  });
  return found;
}

bool HasDateTokens(const QString& pattern) {
  bool found = false;
  Scan(pattern, [&](QChar c, bool lit, qsizetype) {
    const QChar l = c.toLower();
    if (!lit && (l == u'd' || l == u'm' || l == u'y' || l == u'h' || l == u'n' || l == u's' ||
                 l == u'q' || l == u'w' || l == u't' || l == u'c'))
      found = true;
  });
  return found;
}

// IsNamedDate depends on this order: every date kind is declared from GeneralDate on, and a new
// named format must keep that split.
enum class Named { None, GeneralNumber, Currency, Fixed, Standard, Percent,
                   GeneralDate, LongDate, MediumDate, ShortDate, LongTime, MediumTime, ShortTime };

Named NamedFormat(const QString& pattern) {
  static const std::pair<const char*, Named> kNames[] = {
      {"general number", Named::GeneralNumber}, {"currency", Named::Currency},
      {"fixed", Named::Fixed}, {"standard", Named::Standard}, {"percent", Named::Percent},
      {"general date", Named::GeneralDate}, {"long date", Named::LongDate},
      {"medium date", Named::MediumDate}, {"short date", Named::ShortDate},
      {"long time", Named::LongTime}, {"medium time", Named::MediumTime},
      {"short time", Named::ShortTime}};
  // Names match after trimming and lower-casing, so " Short Date " is ShortDate.
  const QString p = pattern.trimmed().toLower();
  for (const auto& [name, kind] : kNames)
    if (p == QLatin1String(name)) return kind;
  return Named::None;
}

bool IsNamedDate(Named n) { return n >= Named::GeneralDate; }
bool IsNamedNumber(Named n) { return n != Named::None && !IsNamedDate(n); }

// ---- numbers ---------------------------------------------------------------------

QString Grouped(const QString& digits, const QString& sep) {
  // A separator goes before each full group of three counted from the right: "1234567" gives
  // "1,234,567".
  if (sep.isEmpty() || digits.size() <= 3) return digits;
  QString out;
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += sep;
    out += digits[i];
  }
  return out;
}

// One section applied to the magnitude of v; the sign is the caller's.
QString NumberSection(DecimalDigits v, const QString& section, bool withSign) {
  const LocaleInfo loc = LocaleInfo::Current();
  struct Tok { enum Kind { Lit, Digit, Point, Comma } kind; QChar c; };
  std::vector<Tok> toks;
  bool point = false, percent = false;
  // Only the first '.' is the point; later ones and every other unquoted character are literals,
  // and a '%' also scales the value by 100.
  Scan(section, [&](QChar c, bool lit, qsizetype) {
    if (lit) toks.push_back({Tok::Lit, c});
    else if (c == u'0' || c == u'#') toks.push_back({Tok::Digit, c});
    else if (c == u'.' && !point) { point = true; toks.push_back({Tok::Point, c}); }
    else if (c == u',') toks.push_back({Tok::Comma, c});
    else {
      if (c == u'%') percent = true;
      toks.push_back({Tok::Lit, c});
    }
  });
  int intPH = 0, minInt = 0, fracPH = 0, fracMin = 0;
  bool grouping = false, afterPoint = false, seenInt = false;
  for (const Tok& t : toks) {
    if (t.kind == Tok::Point) afterPoint = true;
    // A comma turns grouping on only after an integer placeholder and before the point, as in
    // "#,##0".
    if (t.kind == Tok::Comma && seenInt && !afterPoint) grouping = true;
    if (t.kind != Tok::Digit) continue;
    if (afterPoint) {
      ++fracPH;
      // fracMin is the place of the last '0' after the point; fraction zeros beyond it are
      // dropped, so "0.0#" shows 1.5 as "1.5" and 2 as "2.0".
      if (t.c == u'0') fracMin = fracPH;
    } else {
      seenInt = true;
      ++intPH;
      if (t.c == u'0' && minInt == 0) minInt = -intPH;  // remember where zeros start
    }
  }
  // minInt counts the integer places from the first '0' to the last place: "#,##0" gives 1 and
  // "00#" gives 3, and the integer text is zero-padded to that width.
  if (minInt < 0) minInt = intPH + minInt + 1;
  // Adding 2 to intDigits multiplies by 100 exactly: 0.125 becomes 12.5.
  if (percent && !v.IsZero()) v.intDigits += 2;

  const DecimalDigits r = v.Rounded(fracPH, Rounding::HalfAwayFromZero);
  QString intText = QString::fromLatin1(r.IntegerPart());
  if (intText.size() < minInt) intText = QString(minInt - intText.size(), u'0') + intText;
  if (grouping) intText = Grouped(intText, loc.groupSeparator);
  QString frac = QString::fromLatin1(r.FractionPart(fracPH));
  while (frac.size() > fracMin && frac.endsWith(u'0')) frac.chop(1);

  // The integer part goes where the first place (or the point) stands; literals that
  // stand between the places follow the number.
  qsizetype firstNum = -1, lastNum = -1;
  for (size_t i = 0; i < toks.size(); ++i)
    if (toks[i].kind == Tok::Digit || toks[i].kind == Tok::Point) {
      if (firstNum < 0) firstNum = static_cast<qsizetype>(i);
      lastNum = static_cast<qsizetype>(i);
    }
  // The minus is tested after rounding, so -0.001 under "0.00" gives "0.00" and not "-0.00".
  QString out = (withSign && r.negative && !r.IsZero()) ? QStringLiteral("-") : QString();
  QString pending;
  // Trace of "0.00%" with 0.125: the first place writes "12", the point writes the separator and
  // "50", and the '%' after the last place follows, giving "12.50%".
  for (qsizetype i = 0; i < static_cast<qsizetype>(toks.size()); ++i) {
    const Tok& t = toks[static_cast<size_t>(i)];
    const bool inside = i > firstNum && i < lastNum;
    if (i == firstNum) out += intText;
    if (t.kind == Tok::Point) out += loc.decimalSeparator + frac;
    // Digit tokens write nothing themselves; a comma is written as text only when the section has
    // no place or point at all.
    if (t.kind == Tok::Lit || (t.kind == Tok::Comma && firstNum < 0)) (inside ? pending : out) += t.c;
    if (i == lastNum) out += pending;
  }
  return out;
}

// Digits of a number value; nullopt when the value is not a number.
std::optional<DecimalDigits> NumberOf(const QVariant& value) {
  // Currency is read from its raw value with four decimals, so no binary rounding enters.
  if (value.metaType() == QMetaType::fromType<Currency>())
    return DecimalDigits::FromScaled(value.value<Currency>().Raw(), 4);
  switch (value.metaType().id()) {
    case QMetaType::Int: case QMetaType::Short: case QMetaType::Long: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::UShort: case QMetaType::ULong: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar:
      return DecimalDigits::FromScaled(value.toLongLong(), 0);
    // An unsigned 64-bit value may exceed the signed range FromScaled takes, so it goes through a
    // double and keeps 15 significant digits.
    case QMetaType::ULongLong:
    case QMetaType::Double: case QMetaType::Float:
      return DecimalDigits::FromDouble(value.toDouble());
    case QMetaType::Bool:
      // True counts as -1.
      return DecimalDigits::FromScaled(value.toBool() ? -1 : 0, 0);
    default:
      return std::nullopt;
  }
}

QString FormatNumber(const DecimalDigits& v, const QString& pattern) {
  const LocaleInfo loc = LocaleInfo::Current();
  switch (NamedFormat(pattern)) {
    case Named::GeneralNumber: return v.GeneralText(loc.decimalSeparator);
    case Named::Fixed: return FormatNumber(v, QStringLiteral("0.00"));
    case Named::Standard: return FormatNumber(v, QStringLiteral("#,##0.00"));
    case Named::Percent: return FormatNumber(v, QStringLiteral("0.00%"));
    // Rounding the decimal digits first means the double given to QLocale already holds the
    // two-place value that the user sees.
    case Named::Currency: {
      const DecimalDigits r = v.Rounded(2, Rounding::HalfAwayFromZero);
      return QLocale().toCurrencyString(r.ToDouble(), loc.currencySymbol, 2);
    }
    default: break;
  }
  if (pattern.isEmpty()) return v.GeneralText(loc.decimalSeparator);
  const QStringList sections = Sections(pattern);
  DecimalDigits mag = v;
  mag.negative = false;
  // The section is chosen by the unrounded value: the third for zero, the second for a negative
  // one, which gets the magnitude and writes no minus of its own; an empty one falls back to the
  // first, which writes the minus.
  if (v.IsZero() && sections.size() >= 3 && !sections[2].isEmpty())
    return NumberSection(mag, sections[2], false);
  if (v.negative && sections.size() >= 2 && !sections[1].isEmpty())
    return NumberSection(mag, sections[1], false);
  return NumberSection(v, sections[0], true);
}

// ---- dates -----------------------------------------------------------------------

QString NoDot(QString name) {
  if (name.endsWith(u'.')) name.chop(1);
  return name;
}

QString LongTimePattern() {
  QString p = QLocale().timeFormat(QLocale::ShortFormat);
  if (!p.contains(u's')) {
    // A short time format without seconds gets them after its minutes: "h:mm AP" becomes "h:mm:ss
    // AP".
    const qsizetype m = p.lastIndexOf(QStringLiteral("mm"));
    if (m >= 0) p.insert(m + 2, QStringLiteral(":ss"));
  }
  return p;
}

QString QtDate(const QDateTime& dt, const QString& qtPattern) {
  return QLocale().toString(dt, qtPattern);
}

QString GeneralDate(const QDateTime& dt) {
  const bool hasTime = dt.time() != QTime(0, 0);
  // The date is tested before the time, so a pure time shows as a time even at midnight.
  if (dt.date() == ZeroDate()) return QtDate(dt, LongTimePattern());
  if (!hasTime) return QtDate(dt, ShortDatePattern());
  return QtDate(dt, ShortDatePattern()) + u' ' + QtDate(dt, LongTimePattern());
}

struct DateTok {
  enum Kind { Lit, Day, Weekday, Month, Minute, MonthOrMinute, Year, DayOfYear, Hour, Second,
              Quarter, Week, LongTime, General, AmPm } kind;
  int width = 0;   // run length
  QString text;    // literal text, or the written AM/PM form
};

std::vector<DateTok> DateTokens(const QString& pattern) {
  std::vector<DateTok> toks;
  auto lit = [&](const QString& t) {
    // Adjacent literal pieces merge into one token.
    if (!toks.empty() && toks.back().kind == DateTok::Lit) toks.back().text += t;
    else toks.push_back({DateTok::Lit, 0, t});
  };
  qsizetype i = 0;
  while (i < pattern.size()) {
    const QChar c = pattern[i];
    if (c == u'"') {
      const qsizetype end = pattern.indexOf(u'"', i + 1);
      // An unclosed quote takes the rest of the pattern as literal text.
      lit(pattern.mid(i + 1, (end < 0 ? pattern.size() : end) - i - 1));
      i = end < 0 ? pattern.size() : end + 1;
      continue;
    }
    if (c == u'\\' && i + 1 < pattern.size()) {
      lit(pattern.mid(i + 1, 1));
      i += 2;
      continue;
    }
    const QStringView rest = QStringView(pattern).mid(i);
    bool matched = false;
    // The AM/PM forms are matched before single letters, so their 'm' is not read as a month or
    // minute.
    for (const char* form : {"AM/PM", "A/P", "AMPM"}) {
      const QLatin1String f(form);
      if (rest.startsWith(f, Qt::CaseInsensitive)) {
        toks.push_back({DateTok::AmPm, 0, rest.first(f.size()).toString()});
        i += f.size();
        matched = true;
        break;
      }
    }
    if (matched) continue;
    const QChar l = c.toLower();
    qsizetype n = 1;
    while (i + n < pattern.size() && pattern[i + n].toLower() == l) ++n;
    DateTok::Kind kind = DateTok::Lit;
    switch (l.unicode()) {
      // Run lengths choose the field: d and dd give the day, ddd and dddd the weekday names, ddddd
      // the short date, longer runs the long date; m and mm stay open until the pass below.
      case u'd': kind = n <= 2 ? DateTok::Day : DateTok::Weekday; break;
      case u'm': kind = n <= 2 ? DateTok::MonthOrMinute : DateTok::Month; break;
      case u'n': kind = DateTok::Minute; break;
      case u'y': kind = n == 1 ? DateTok::DayOfYear : DateTok::Year; break;
      case u'h': kind = DateTok::Hour; break;
      case u's': kind = DateTok::Second; break;
      case u'q': kind = DateTok::Quarter; break;
      case u'w': kind = DateTok::Week; break;
      case u'c': kind = DateTok::General; break;
      // A run of fewer than five t's stays literal, and each t is then written as itself, one at a
      // time.
      case u't': if (n >= 5) kind = DateTok::LongTime; break;
      default: break;
    }
    if (kind == DateTok::Lit) {
      // An unquoted '/' becomes the locale's short date separator.
      lit(c == u'/' ? DateSeparator() : QString(c));
      i += 1;
    } else {
      toks.push_back({kind, static_cast<int>(n), {}});
      i += n;
    }
  }
  // m / mm after an hour or before a second are minutes.
  for (size_t k = 0; k < toks.size(); ++k) {
    if (toks[k].kind != DateTok::MonthOrMinute) continue;
    bool minute = false;
    // The nearest non-literal token decides: an hour before it or a second after it makes it a
    // minute, so "hh:mm" and "mm:ss" show minutes and "mm/dd/yyyy" shows the month.
    for (size_t b = k; b-- > 0;)
      if (toks[b].kind != DateTok::Lit) { minute = toks[b].kind == DateTok::Hour; break; }
    for (size_t a = k + 1; !minute && a < toks.size(); ++a)
      if (toks[a].kind != DateTok::Lit) { minute = toks[a].kind == DateTok::Second; break; }
    toks[k].kind = minute ? DateTok::Minute : DateTok::Month;
  }
  return toks;
}

QString Two(int v) { return QStringLiteral("%1").arg(v, 2, 10, QChar(u'0')); }

QString FormatDateTime(const QDateTime& dt, const QString& pattern) {
  switch (NamedFormat(pattern)) {
    case Named::GeneralDate: return GeneralDate(dt);
    case Named::LongDate: return QtDate(dt, LongDatePattern());
    case Named::ShortDate: return QtDate(dt, ShortDatePattern());
    // Medium date is a fixed Qt pattern, while medium and short time are written in this
    // function's own pattern language, hence the call back into it.
    case Named::MediumDate: return QtDate(dt, QStringLiteral("dd-MMM-yyyy"));
    case Named::LongTime: return QtDate(dt, LongTimePattern());
    case Named::MediumTime: return FormatDateTime(dt, QStringLiteral("hh:mm AMPM"));
    case Named::ShortTime: return FormatDateTime(dt, QStringLiteral("hh:mm"));
    default: break;
  }
  if (pattern.isEmpty()) return GeneralDate(dt);
  const std::vector<DateTok> toks = DateTokens(pattern);
  bool twelve = false;
  // One AmPm token anywhere turns every hour into a 12-hour value: 0 shows as 12 and 13 as 1.
  for (const DateTok& t : toks) twelve = twelve || t.kind == DateTok::AmPm;
  const QLocale loc;
  const QDate d = dt.date();
  const QTime tm = dt.time();
  QString out;
  for (const DateTok& t : toks) {
    switch (t.kind) {
      case DateTok::Lit: out += t.text; break;
      case DateTok::Day: out += t.width == 1 ? QString::number(d.day()) : Two(d.day()); break;
      case DateTok::Weekday:
        if (t.width == 3) out += NoDot(loc.dayName(d.dayOfWeek(), QLocale::ShortFormat));
        else if (t.width == 4) out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
        else if (t.width == 5) out += QtDate(dt, ShortDatePattern());
        else out += QtDate(dt, LongDatePattern());
        break;
      case DateTok::Month:
        if (t.width == 1) out += QString::number(d.month());
        else if (t.width == 2) out += Two(d.month());
        else if (t.width == 3) out += NoDot(loc.monthName(d.month(), QLocale::ShortFormat));
        else out += loc.monthName(d.month(), QLocale::LongFormat);
        break;
      case DateTok::Minute:
      case DateTok::MonthOrMinute:
        out += t.width == 1 ? QString::number(tm.minute()) : Two(tm.minute());
        break;
      case DateTok::Year:
        // "yy" gives the last two digits; any longer run gives four digits, zero-padded, so the
        // year 987 shows as "0987".
        out += t.width == 2 ? Two(d.year() % 100) : QStringLiteral("%1").arg(d.year(), 4, 10, QChar(u'0'));
        break;
      case DateTok::DayOfYear: out += QString::number(d.dayOfYear()); break;
      case DateTok::Hour: {
        int h = tm.hour();
        if (twelve) h = h % 12 == 0 ? 12 : h % 12;
        out += t.width == 1 ? QString::number(h) : Two(h);
        break;
      }
      case DateTok::Second: out += t.width == 1 ? QString::number(tm.second()) : Two(tm.second()); break;
      case DateTok::Quarter: out += QString::number((d.month() - 1) / 3 + 1); break;
      case DateTok::Week:
        // A single w gives the day of the week counted from Sunday as 1 (Qt's Sunday 7 becomes 1,
        // Monday 1 becomes 2); ww and longer give the ISO week number.
        out += QString::number(t.width == 1 ? d.dayOfWeek() % 7 + 1 : d.weekNumber());
        break;
      case DateTok::LongTime: out += QtDate(dt, LongTimePattern()); break;
      case DateTok::General: out += GeneralDate(dt); break;
      case DateTok::AmPm: {
        const bool pm = tm.hour() >= 12;
        const QString& w = t.text;
        // AMPM uses the locale's texts, A/P the letter at its written place, and AM/PM the half
        // written, in its case: "am/pm" gives "pm".
        if (w.compare(QLatin1String("AMPM"), Qt::CaseInsensitive) == 0) {
          out += pm ? loc.pmText() : loc.amText();
        } else if (w.size() == 3) {  // A/P
          out += pm ? w[2] : w[0];
        } else {  // AM/PM in the case written
          out += pm ? w.mid(3, 2) : w.left(2);
        }
        break;
      }
    }
  }
  return out;
}

double Serial(const QDateTime& dt) {
  // The serial counts whole days from ZeroDate plus the elapsed fraction of the day: 1900-01-01 at
  // 12:00 gives 2.5.
  return static_cast<double>(ZeroDate().daysTo(dt.date())) + dt.time().msecsSinceStartOfDay() / 86400000.0;
}

std::optional<QDateTime> DateOf(const QVariant& value) {
  switch (value.metaType().id()) {
    // A pure time is put on ZeroDate, where GeneralDate shows it as a time alone.
    case QMetaType::QDate: return QDateTime(value.toDate(), QTime(0, 0));
    case QMetaType::QDateTime: return value.toDateTime();
    case QMetaType::QTime: return QDateTime(ZeroDate(), value.toTime());
    default: return std::nullopt;
  }
}

}  // namespace

int FormatDecimals(const QString& pattern) {
  int decimals = 0;
  bool after = false;
  // Only the first section counts, and a backslash skips the next character; every '0' or '#'
  // after the first '.' adds one, so "#,##0.00;(#)" gives 2.
  for (qsizetype i = 0; i < pattern.size() && pattern[i] != u';'; ++i) {
    if (pattern[i] == u'\\') {
      ++i;
    } else if (pattern[i] == u'.') {
      after = true;
    } else if (after && (pattern[i] == u'0' || pattern[i] == u'#')) {
      ++decimals;
    }
  }
  return decimals;
}

QString Format(const QVariant& value, const QString& pattern) {
  if (!value.isValid() || value.isNull()) return {};
  const Named named = NamedFormat(pattern);
  // A pattern with a digit placeholder is a number pattern even when it has date letters, so "0
  // days" counts digits. "yyyy-mm-dd" is a date pattern, and an empty pattern is neither.
  const bool datePattern = IsNamedDate(named) ||
                           (named == Named::None && !HasDigitPlaceholders(pattern) && HasDateTokens(pattern));
  const bool numberPattern = !datePattern && !pattern.isEmpty();

  if (auto dt = DateOf(value)) {
    // A date under a number pattern is formatted as its serial number.
    if (numberPattern) return FormatNumber(DecimalDigits::FromDouble(Serial(*dt)), pattern);
    return FormatDateTime(*dt, pattern);
  }
  // With a pattern, a Bool goes on to the number path and counts as -1 or 0.
  if (value.metaType().id() == QMetaType::Bool && pattern.isEmpty())
    return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  if (auto num = NumberOf(value)) {
    if (datePattern) {
      // A number under a date pattern is read as a serial. FromSerial gives an invalid value for a
      // non-finite number or one beyond 3e6 days, and the general number text is shown instead.
      const QDateTime dt = FromSerial(num->ToDouble());
      return dt.isValid() ? FormatDateTime(dt, pattern) : FormatNumber(*num, QString());
    }
    return FormatNumber(*num, pattern);
  }
  const QString text = value.toString();
  if (pattern.isEmpty()) return text;
  // Text is tried as a number for number patterns, then as a date, then as a serial for date
  // patterns; text that fits none of these comes back unchanged.
  if (numberPattern || IsNamedNumber(named)) {
    if (const auto c = NumericCText(text))
      if (const auto d = DecimalDigits::FromCText(*c)) return FormatNumber(*d, pattern);
  }
  if (const auto dt = ParseDateTime(text)) {
    if (numberPattern) return FormatNumber(DecimalDigits::FromDouble(Serial(*dt)), pattern);
    return FormatDateTime(*dt, pattern);
  }
  if (datePattern) {
    if (const auto c = NumericCText(text)) {
      const QDateTime dt = FromSerial(c->toDouble());
      if (dt.isValid()) return FormatDateTime(dt, pattern);
    }
  }
  return text;
}

}  // namespace rt
