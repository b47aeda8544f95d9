#include "platform/runtime/WrittenNumber.h"

#include <algorithm>
#include <vector>

#include "platform/runtime/LocaleInfo.h"

namespace rt {

namespace {

// Marks that only ever group digits, whatever the locale: spaces of any kind, the
// apostrophes and the Arabic thousands separator.
bool IsGroupingOnly(QChar c) { return c.isSpace() || c == u'\'' || c == QChar(0x2019) || c == QChar(0x066C); }

// True when the digit runs before mark k (runs[0..k]) are grouped: one to three digits,
// then threes; or one or two, then twos, then three. The first digit is no zero.
bool GroupedBefore(const std::vector<qsizetype>& runs, const QString& digits, size_t k) {
  if (k == 0) return true;
  if (runs[0] < 1 || runs[0] > 3 || digits.front() == u'0') return false;
  const auto allOf = [&](size_t from, size_t to, qsizetype size) {
    return std::all_of(runs.begin() + static_cast<std::ptrdiff_t>(from), runs.begin() + static_cast<std::ptrdiff_t>(to),
                       [size](qsizetype n) { return n == size; });
  };
  if (allOf(1, k + 1, 3)) return true;
  return runs[0] <= 2 && allOf(1, k, 2) && runs[k] == 3;
}

}  // namespace

QString LatinDigits(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    if (c.category() == QChar::Other_Format) continue;
    out += c.isDigit() ? QChar(u'0' + c.digitValue()) : c;
  }
  return out;
}

QString WrittenNumber::CText() const {
  if (kind != Kind::Number) return {};
  QString text = negative ? QStringLiteral("-") : QString();
  text += integerDigits > 0 ? digits.first(integerDigits) : QStringLiteral("0");
  if (integerDigits < digits.size()) text += QLatin1Char('.') + digits.mid(integerDigits);
  return text;
}

WrittenNumber ReadWrittenNumber(const QString& text, const LocaleInfo& loc, LoneMark lone) {
  WrittenNumber r;
  const QString plain = LatinDigits(text);
  const QString currency = LatinDigits(loc.currencySymbol);
  const QString minusSign = LatinDigits(loc.negativeSign);
  const QString plusSign = LatinDigits(loc.positiveSign);
  const QString group = LatinDigits(loc.groupSeparator);
  const QString decimal = loc.decimalSeparator.isEmpty() ? QStringLiteral(".") : LatinDigits(loc.decimalSeparator);
  // A decimal separator other than "." and "," (U+066B) is never anything else.
  const bool ownPoint = decimal != QLatin1String(".") && decimal != QLatin1String(",");

  QStringView s(plain);
  // Spaces of any kind, currency signs and one sign around the digits.
  const auto currencyAt = [&](QStringView v, bool front) -> qsizetype {
    if (!currency.isEmpty() && (front ? v.startsWith(currency) : v.endsWith(currency))) return currency.size();
    const QChar ch = front ? v.front() : v.back();
    return ch.category() == QChar::Symbol_Currency ? 1 : 0;
  };
  // A sign: a minus ("-", U+2212 or the locale's) or a plus ("+" or the locale's).
  const auto signAt = [&](QStringView v, bool& minus) -> qsizetype {
    minus = v.front() == u'-' || v.front() == QChar(0x2212);
    if (minus || v.front() == u'+') return 1;
    minus = !minusSign.isEmpty() && v.startsWith(minusSign);
    if (minus) return minusSign.size();
    return !plusSign.isEmpty() && v.startsWith(plusSign) ? plusSign.size() : 0;
  };
  bool signRead = false;
  for (bool more = true; more && !s.isEmpty();) {
    more = false;
    if (s.front().isSpace()) {
      s = s.mid(1);
      more = true;
    } else if (const qsizetype n = currencyAt(s, true)) {
      s = s.mid(n);
      more = true;
    } else if (bool minus = false; !signRead) {
      if (const qsizetype sign = signAt(s, minus)) {
        signRead = true;
        r.negative = minus;
        s = s.mid(sign);
        more = true;
      }
    }
  }
  for (bool more = true; more && !s.isEmpty();) {
    more = false;
    if (s.back().isSpace()) {
      s.chop(1);
      more = true;
    } else if (const qsizetype n = currencyAt(s, false)) {
      s.chop(n);
      more = true;
    }
  }
  if (s.isEmpty()) {
    r.kind = WrittenNumber::Kind::Empty;
    return r;
  }

  // A file's exponent ("1.5E-05"): after a mantissa without grouping.
  int exponent = 0;
  bool hasExponent = false;
  if (lone == LoneMark::DotPointOnly) {
    const qsizetype e = std::max(s.lastIndexOf(u'e'), s.lastIndexOf(u'E'));
    if (e > 0) {
      QStringView power = s.mid(e + 1);
      const bool minus = !power.isEmpty() && power.front() == u'-';
      if (!power.isEmpty() && (minus || power.front() == u'+')) power = power.mid(1);
      const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
      if (power.isEmpty() || power.size() > 3 || !std::all_of(power.begin(), power.end(), digit)) return r;
      exponent = power.toInt() * (minus ? -1 : 1);
      hasExponent = true;
      s = s.first(e);
    }
  }

  // Digit runs and the single marks between them; a grouping mark also by its kind
  // (every space one kind, both apostrophes one).
  enum class Mark { Point, Dot, Comma, Group };
  QString digits;
  std::vector<qsizetype> runs{0};
  std::vector<Mark> marks;
  std::vector<QChar> kinds;
  for (qsizetype i = 0; i < s.size();) {
    const QChar ch = s[i];
    if (ch >= u'0' && ch <= u'9') {
      digits += ch;
      ++runs.back();
      ++i;
      continue;
    }
    qsizetype size = 1;
    Mark mark = Mark::Group;
    QChar family = ch.isSpace() ? QChar(u' ') : ch == QChar(0x2019) ? QChar(u'\'') : ch;
    if (ownPoint && s.mid(i).startsWith(decimal)) {
      mark = Mark::Point;
      size = decimal.size();
    } else if (ch == u'.') {
      mark = Mark::Dot;
    } else if (ch == u',') {
      mark = Mark::Comma;
    } else if (!group.isEmpty() && s.mid(i).startsWith(group)) {
      size = group.size();
      if (!IsGroupingOnly(ch)) family = QChar(0xFFFF);  // the locale's own mark
    } else if (!IsGroupingOnly(ch)) {
      return r;
    }
    if (!marks.empty() && runs.back() == 0) return r;  // two marks together
    marks.push_back(mark);
    kinds.push_back(family);
    runs.push_back(0);
    i += size;
  }
  if (digits.isEmpty()) return r;

  // The decimal point: the locale's own (U+066B); else, with both "." and ",", the last
  // mark, used once; else a single "." or "," that is the locale's separator, or that
  // does not group digits where it stands (then the other mark than the locale's, as
  // `lone` allows). A single one that would group next to grouping of another kind is
  // either mixed grouping or a point the locale does not use: refused.
  const size_t count = marks.size();
  const auto kind = [&](Mark m) { return static_cast<size_t>(std::count(marks.begin(), marks.end(), m)); };
  const auto first = [&](Mark m) { return static_cast<size_t>(std::find(marks.begin(), marks.end(), m) - marks.begin()); };
  const size_t dots = kind(Mark::Dot), commas = kind(Mark::Comma);
  const bool dotOrComma = decimal == QLatin1String(".") || decimal == QLatin1String(",");
  size_t point = count;  // count: none
  if (kind(Mark::Point) > 1) return r;
  if (kind(Mark::Point) == 1) {
    point = first(Mark::Point);
  } else if (dots > 0 && commas > 0) {
    if (marks.back() == Mark::Group || kind(marks.back()) != 1) return r;
    point = count - 1;
    r.otherPoint = dotOrComma && decimal != QString(kinds.back());
  } else if (dots + commas == 1) {
    const size_t k = first(dots == 1 ? Mark::Dot : Mark::Comma);
    const QString ch = dots == 1 ? QStringLiteral(".") : QStringLiteral(",");
    const bool groups = runs[k + 1] == 3 && GroupedBefore(runs, digits, k + 1);
    r.eitherWay = groups && count == 1 && dotOrComma;
    if (decimal == ch) {
      point = k;
    } else if (groups) {
      if (count > 1) return r;  // "1'234.567", "12 345,555"
    } else {
      r.otherPoint = dotOrComma;
      if (lone == LoneMark::DotPointOnly && ch != QLatin1String(".")) return r;
      point = k;
    }
  }
  if (point < count && point + 1 != count) return r;  // a mark after the decimal point
  if (!GroupedBefore(runs, digits, std::min(point, count))) return r;
  // One kind of grouping mark, and none before an exponent.
  const size_t grouping = std::min(point, count);
  if (hasExponent && grouping > 0) return r;
  const auto groupingEnd = kinds.begin() + static_cast<std::ptrdiff_t>(grouping);
  if (std::any_of(kinds.begin(), groupingEnd, [&](QChar c) { return c != kinds.front(); })) return r;

  for (size_t k = 0; k <= std::min(point, count); ++k) r.integerDigits += runs[k];
  r.digits = digits;
  if (exponent > 0) {
    const qsizetype fraction = r.digits.size() - r.integerDigits;
    if (exponent > fraction) r.digits += QString(exponent - fraction, u'0');
  } else if (-exponent > r.integerDigits) {
    r.digits.prepend(QString(-exponent - r.integerDigits, u'0'));
    r.integerDigits = -exponent;
  }
  r.integerDigits += exponent;
  r.kind = WrittenNumber::Kind::Number;
  return r;
}

}  // namespace rt
