#include "exchange/CsvNumber.h"

#include <cmath>
#include <limits>

#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/WrittenNumber.h"

namespace {

// Below the largest currency value by a margin that the four-decimal rounding cannot cross.
constexpr double kCurrencyLimit = 9.2e14;

// The value of a plain number (an optional "-", digits, at most one `point` followed by
// digits) short enough to need neither rounding nor the range check: at most 14 digits
// before `point` and 4 after it. nullopt for any other text. `eitherWay`: the point
// stands where it could group ("1,500").
std::optional<rt::Currency> ShortPlainNumber(const QString& text, QChar point, bool& eitherWay) {
  const qsizetype n = text.size();
  qsizetype i = n > 0 && text[0] == u'-' ? 1 : 0;
  const bool negative = i == 1;
  int64_t whole = 0;
  int64_t fraction = 0;
  int wholeDigits = 0;
  int decimals = -1;  // none before the point is seen
  for (; i < n; ++i) {
    const char16_t c = text[i].unicode();
    if (c >= u'0' && c <= u'9') {
      if (decimals < 0) {
        if (++wholeDigits > 14) return std::nullopt;
        whole = whole * 10 + (c - u'0');
      } else {
        if (++decimals > 4) return std::nullopt;
        fraction = fraction * 10 + (c - u'0');
      }
    } else if (c == point.unicode() && decimals < 0 && wholeDigits > 0) {
      decimals = 0;
    } else {
      return std::nullopt;
    }
  }
  if (wholeDigits == 0 || decimals == 0) return std::nullopt;
  eitherWay = decimals == 3 && wholeDigits <= 3 && text[negative ? 1 : 0] != u'0';
  for (int d = std::max(decimals, 0); d < 4; ++d) fraction *= 10;
  const int64_t raw = whole * 10000 + fraction;
  return rt::Currency::FromRaw(negative ? -raw : raw);
}

}  // namespace

CsvNumberReading ReadCsvNumberMarked(const QString& text, const rt::LocaleInfo& loc) {
  const QChar point = loc.decimalSeparator.size() == 1 ? loc.decimalSeparator[0] : QChar(u'.');
  const bool dotOrComma = point == u'.' || point == u',';
  bool eitherWay = false;
  if (const std::optional<rt::Currency> value = ShortPlainNumber(text, point, eitherWay)) {
    return {value, false, eitherWay && dotOrComma};
  }
  const rt::WrittenNumber written = rt::ReadWrittenNumber(text, loc, rt::LoneMark::DotPointOnly);
  CsvNumberReading reading{std::nullopt, written.otherPoint, written.eitherWay};
  if (written.kind != rt::WrittenNumber::Kind::Number) return reading;
  const QString number = written.CText();
  const double approx = number.toDouble();
  if (!std::isfinite(approx) || std::fabs(approx) >= kCurrencyLimit) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    reading.value = rt::Currency::FromRaw(written.negative ? -kMax : kMax);
  } else {
    reading.value = rt::Currency::FromCText(number);
  }
  return reading;
}

std::optional<rt::Currency> ReadCsvNumber(const QString& text, const rt::LocaleInfo& loc) {
  return ReadCsvNumberMarked(text, loc).value;
}

QString CsvNumberExample(const rt::LocaleInfo& loc) {
  const QString point = loc.decimalSeparator.isEmpty() ? QStringLiteral(".") : loc.decimalSeparator;
  return QStringLiteral("1") + loc.groupSeparator + QStringLiteral("234") + point + QStringLiteral("5");
}

QString WriteCsvNumber(rt::Currency value, const rt::LocaleInfo& loc) {
  return rt::DecimalDigits::FromScaled(value.Raw(), 4).FixedText(loc.decimalSeparator);
}
