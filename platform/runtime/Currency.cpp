/*
 * Implements Currency arithmetic on a raw int64 at scale 10000. Each operation widens to __int128,
 * divides half to even where it rescales, and Checked raises overflow when the result leaves
 * int64. Conversions from double and C-form text go through DecimalDigits, rounded half to even to
 * four places. ProductToDouble and ShownProduct return a product as a double even when it lies
 * beyond the currency range.
 */
#include "platform/runtime/Currency.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/runtime/Convert.h"
#include "platform/runtime/DecimalDigits.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/LocaleInfo.h"

namespace rt {

namespace {

constexpr __int128 kMin = std::numeric_limits<int64_t>::min();
constexpr __int128 kMax = std::numeric_limits<int64_t>::max();
// A product of two raw values carries scale 10^4 × 10^4.
constexpr __int128 kExactScale = 100000000;  // a product's scale: 10^8

int64_t Checked(__int128 v) {
  if (v < kMin || v > kMax) Raise(kErrOverflow);
  return static_cast<int64_t>(v);
}

// num / den rounded half to even; den != 0.
template <class Int>
Int DivideHalfEven(Int num, Int den) {
  // Making den positive lets the remainder's sign follow num. The quotient moves one step away
  // from zero when twice the remainder exceeds den, or equals it with an odd quotient: 7/2 gives
  // 4, 5/2 gives 2, -7/2 gives -4.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  Int q = num / den;
  const Int r = num % den;  // same sign as num
  const Int twice = (r < 0 ? -r : r) * 2;
  if (twice > den || (twice == den && (q % 2 != 0))) q += (num < 0 ? -1 : 1);
  return q;
}

Currency FromDigits(const DecimalDigits& d) {
  const auto raw = d.ToScaled(4, Rounding::HalfEven);
  if (!raw) Raise(kErrOverflow);
  return Currency::FromRaw(*raw);
}

}  // namespace

// Currency(5) has raw 50000; more than about ±922337203685477 whole units overflows.
int64_t Currency::ScaleUnits(int64_t units) { return Checked(static_cast<__int128>(units) * kScale); }

Currency Currency::FromDouble(double value) {
  if (!std::isfinite(value)) Raise(kErrOverflow);
  return FromDigits(DecimalDigits::FromDouble(value));
}

Currency Currency::FromCText(const QString& text) {
  const auto d = DecimalDigits::FromCText(text);
  if (!d) Raise(kErrTypeMismatch);
  return FromDigits(*d);
}

double Currency::ToDouble() const { return static_cast<double>(raw_) / kScale; }

QString Currency::ToString() const {
  return DecimalDigits::FromScaled(raw_, 4).GeneralText(LocaleInfo::Current().decimalSeparator, 19);
}

// Negating the lowest raw value overflows, because its positive counterpart exceeds int64.
Currency Currency::operator-() const { return FromRaw(Checked(-static_cast<__int128>(raw_))); }

Currency& Currency::operator+=(Currency other) {
  raw_ = Checked(static_cast<__int128>(raw_) + other.raw_);
  return *this;
}

Currency& Currency::operator-=(Currency other) {
  raw_ = Checked(static_cast<__int128>(raw_) - other.raw_);
  return *this;
}

Currency& Currency::operator*=(Currency other) {
  // 1.5 × 2.5 gives 15000 × 25000 = 375000000 at scale 10^8; divided by 10000, that is 37500, or
  // 3.75.
  raw_ = Checked(DivideHalfEven<__int128>(static_cast<__int128>(raw_) * other.raw_, kScale));
  return *this;
}

Currency& Currency::operator/=(Currency other) {
  if (other.raw_ == 0) Raise(kErrDivByZero);
  // The numerator is scaled up first so that the quotient keeps four decimals: 1/3 gives 100000000
  // / 30000 = 3333.33, rounded to 3333, or 0.3333.
  raw_ = Checked(DivideHalfEven<__int128>(static_cast<__int128>(raw_) * kScale, other.raw_));
  return *this;
}

Currency CCur(const QString& text) {
  const auto plain = NumericCText(text);
  if (!plain) Raise(kErrTypeMismatch);
  return Currency::FromCText(*plain);
}

Currency CCur(double value) { return Currency::FromDouble(value); }

double ProductToDouble(Currency a, Currency b) {
  // In 64 bits where the product fits (no 128-bit division).
  if (int64_t product = 0; !__builtin_mul_overflow(a.Raw(), b.Raw(), &product) && product != kMin)
    return static_cast<double>(DivideHalfEven<int64_t>(product, Currency::kScale)) / Currency::kScale;
  return static_cast<double>(DivideHalfEven<__int128>(static_cast<__int128>(a.Raw()) * b.Raw(), Currency::kScale)) /
         Currency::kScale;
}

double ShownProduct(Currency a, Currency b, int decimals) {
  constexpr int kExact = 8;
  const __int128 exact = static_cast<__int128>(a.Raw()) * b.Raw();
  __int128 unit = 1;
  // unit is 10^(8 − decimals), with decimals clamped to 0..8; two places give 10^6.
  for (int d = std::clamp(decimals, 0, kExact); d < kExact; ++d) unit *= 10;
  __int128 shown = exact / unit;
  const __int128 rest = exact % unit;  // same sign as exact
  // An exact half of the unit rounds away from zero, unlike the half-even rounding of the
  // arithmetic.
  if ((rest < 0 ? -rest : rest) * 2 >= unit) shown += exact < 0 ? -1 : 1;
  if (shown == 0) return static_cast<double>(exact) / 1e8;
  // For 1.2345 × 1 with two places, exact is 123450000 and unit is 10^6. That gives shown 123
  // (rest 450000 is below half), and 123 / 100 = 1.23.
  return static_cast<double>(shown) / static_cast<double>(kExactScale / unit);
}

}  // namespace rt
