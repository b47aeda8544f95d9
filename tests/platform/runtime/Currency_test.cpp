/*
 * Checks rt::Currency, a signed fixed-point amount kept as a 64-bit count of ten-thousandths:
 * conversion from doubles and text, arithmetic, the free product helpers, errors and printing.
 * FromRaw takes that count directly, while Currency(n) and FromCText read a whole or decimal
 * amount. Failures are caught by testrt::ErrorNumber, which runs a lambda and yields the rt error
 * number it raised. Locale-dependent cases run under testenv::ScopedLocale, which holds a locale
 * only for its own scope.
 */
#include "platform/runtime/Currency.h"

#include <gtest/gtest.h>

#include <QVariant>
#include <limits>

#include "platform/runtime/Error.h"
#include "tests/platform/runtime/ErrorNumber.h"
#include "tests/support/TestEnv.h"

// Lets gtest print a failing QString as quoted text.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

using rt::Currency;

using testrt::ErrorNumber;

// Each expected raw is the value in ten-thousandths, and a decimal tie goes to the even digit:
// 1.23455 is 12345.5 ten-thousandths and becomes 12346, while 1.23445 becomes 12344. The sum 0.1 +
// 0.2 is not 0.3 as a double, yet it still lands on 3000.
TEST(CurrencyTest, FromDoubleRoundsTheFourthDecimalHalfToEven) {
  const std::pair<double, int64_t> cases[] = {
      {1.23455, 12346},  {1.23445, 12344}, {-1.23455, -12346}, {0.00005, 0},
      {0.00015, 2},      {2.5, 25000},     {1.005, 10050},     {0.1 + 0.2, 3000},
      {123456789.1234, 1234567891234},
  };
  // Streaming v after the check names the failing input in the message.
  for (const auto& [v, raw] : cases) EXPECT_EQ(Currency::FromDouble(v).Raw(), raw) << v;
}

TEST(CurrencyTest, ArithmeticIsExact) {
  const Currency a = Currency::FromCText(QStringLiteral("0.1"));
  const Currency b = Currency::FromCText(QStringLiteral("0.2"));
  EXPECT_EQ(a + b, Currency::FromCText(QStringLiteral("0.3")));
  EXPECT_EQ((b - a).Raw(), 1000);
  // Currency(3) is the whole amount 3, so 3 * 2.5 = 7.5 gives 75000 raw.
  EXPECT_EQ((Currency(3) * Currency::FromDouble(2.5)).Raw(), 75000);
  // 0.0001 * 0.5 = 0.00005 rounds to even (0); 0.0003 * 0.5 = 0.00015 rounds to 0.0002.
  EXPECT_EQ((Currency::FromRaw(1) * Currency::FromDouble(0.5)).Raw(), 0);
  EXPECT_EQ((Currency::FromRaw(3) * Currency::FromDouble(0.5)).Raw(), 2);
  // 10 / 3 = 3.33333… is kept to four places as 33333. The next check rounds -0.66666… to the
  // nearest, -0.6667, rather than truncating it.
  EXPECT_EQ((Currency(10) / Currency(3)).Raw(), 33333);
  EXPECT_EQ((Currency(-2) / Currency(3)).Raw(), -6667);
  // A product beyond 64 bits before rescaling still works.
  const Currency big = Currency::FromCText(QStringLiteral("900000000000"));
  // 900000000000 * 0.001 = 900000000, which is 9000000000000 raw, written here as 9000000000 *
  // 10000 / 10.
  EXPECT_EQ((big * Currency::FromDouble(0.001)).Raw(), 9000000000 * 10000 / 10);
  EXPECT_LT(Currency(1), Currency(2));
  EXPECT_EQ(Currency(7).ToDouble(), 7.0);
}

// A product of amounts rounds half to even at the fourth decimal, in 64 bits or beyond.
TEST(CurrencyTest, ProductToDoubleRoundsTheFourthDecimalHalfToEven) {
  // The raw product a * b is in hundred-millionths, and dividing it by 10000 gives
  // ten-thousandths. 3037000499² = 9223372030926249001, which is 922337203092624.9001 and rounds
  // up to …625. min * 1 gives -922337203685477.5808, which rounds away to …478. With max * 20000
  // and 2^62 * 3, a * b no longer fits in int64.
  const int64_t max = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t a, b;
    double product;
  } cases[] = {
      {1, 5000, 0.0},                                        // 0.0001 * 0.5
      {3, 5000, 0.0002},                                     // 0.0003 * 0.5
      {-3, 5000, -0.0002},
      {25000, 12345, 3.0862},                                // 2.5 * 1.2345 = 3.08625
      {-25000, 12345, -3.0862},
      {25000, 12347, 3.0868},                                // 3.08675
      {3037000499, 3037000499, 922337203092625.0 / 10000},  // the widest that fits 64 bits
      {max, 10000, static_cast<double>(max) / 10000},        // beyond 64 bits before rescaling
      {max, 20000, 18446744073709551614.0 / 10000},
      {int64_t{1} << 62, 3, 1383505805528216.0 / 10000},
      {std::numeric_limits<int64_t>::min(), 1, -922337203685478.0 / 10000},
      {std::numeric_limits<int64_t>::min(), -1, 922337203685478.0 / 10000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::ProductToDouble(Currency::FromRaw(c.a), Currency::FromRaw(c.b)), c.product) << c.a << " * " << c.b;
}

// A product shown at some places: the exact product rounded once, half away from
// zero; one that rounds to zero stays below half a place, with its sign.
TEST(CurrencyTest, ShownProductRoundsTheExactProductOnce) {
  // 76.28 * 6.2574 = 477.314472 shows as 477.314 at three places. Rounding the four-place 477.3145
  // again would give 477.315. The product 0.00005 is below half of 0.001, so it is returned
  // unrounded instead of as 0.
  const int64_t max = std::numeric_limits<int64_t>::max();
  const struct {
    int64_t a, b;
    int decimals;
    double shown;
  } cases[] = {
      {762800, 62574, 3, 477.314},         // 76.28 * 6.2574 = 477.314472 (477.3145 at four)
      {762800, 62574, 4, 477.3145},
      {5000, 1, 3, 0.00005},               // 0.5 * 0.0001: a zero, not an empty cell
      {-5000, 1, 3, -0.00005},
      {5000, 10, 3, 0.001},                // 0.0005: a tie, away from zero
      {25000, 12345, 4, 3.0863},           // 3.08625
      {-15000, 50000, 0, -8.0},            // -7.5
      {0, 12345, 2, 0.0},
      {max, 10000, 4, static_cast<double>(max) / 10000},
      {max, max, 0, 850705917302346158473969077842.0},  // beyond 64 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(rt::ShownProduct(Currency::FromRaw(c.a), Currency::FromRaw(c.b), c.decimals), c.shown)
        << c.a << " * " << c.b << " at " << c.decimals;
}

// Each out-of-range result raises kErrOverflow rather than wrapping. FromDouble(1e15) needs 1e19
// raw, past int64 max ≈ 9.22e18. Currency(max / 1000) fails the same way, because a whole amount
// is scaled by 10000.
TEST(CurrencyTest, OverflowAndDivisionByZeroRaise) {
  const Currency max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
  const Currency min = Currency::FromRaw(std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ErrorNumber([&] { (void)(max + Currency::FromRaw(1)); }), rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([&] { (void)(min - Currency::FromRaw(1)); }), rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([&] { (void)-min; }), rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([&] { (void)(max * Currency(2)); }), rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([&] { (void)(Currency(1) / Currency()); }), rt::kErrDivByZero);
  EXPECT_EQ(ErrorNumber([] { (void)Currency::FromDouble(1e15); }), rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([] { (void)Currency::FromDouble(std::numeric_limits<double>::infinity()); }),
            rt::kErrOverflow);
  EXPECT_EQ(ErrorNumber([] { (void)Currency(std::numeric_limits<int64_t>::max() / 1000); }),
            rt::kErrOverflow);
  // CCur accepts group separators, and the text bounds are exactly the raw limits. One
  // ten-thousandth past max overflows instead of rounding or saturating.
  EXPECT_EQ(rt::CCur(QStringLiteral("-922,337,203,685,477.5808")), min);
  EXPECT_EQ(rt::CCur(QStringLiteral("922337203685477.5807")), max);
  EXPECT_EQ(ErrorNumber([] { rt::CCur(QStringLiteral("922337203685477.5808")); }), rt::kErrOverflow);
}

// The currency symbol, parentheses for a negative, and the locale's group and decimal marks are
// all read. "(2.00005)" is 20000.5 ten-thousandths, which ties to the even 20000 and is negated.
// "2.00015" ties up to 20002.
TEST(CurrencyTest, TextReadsInTheUserLocale) {
  struct Case { const char* locale; const char* text; int64_t raw; };
  const Case cases[] = {
      {"en_US", "$1,234.56", 12345600}, {"en_US", "(2.00005)", -20000},
      {"en_US", "2.00015", 20002},      {"de_DE", "1.234,56 €", 12345600},
      {"de_DE", "-0,5", -5000},         {"C", "12.5", 125000},
  };
  for (const auto& c : cases) {
    // The locale lasts for this iteration only, so each case parses under its own locale.
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    EXPECT_EQ(rt::CCur(QString::fromUtf8(c.text)).Raw(), c.raw) << c.locale << " " << c.text;
  }
  EXPECT_EQ(ErrorNumber([] { rt::CCur(QStringLiteral("abc")); }), rt::kErrTypeMismatch);
}

// The first three checks run before the German locale is set. The later ones, including the
// QVariant round trip, run under de_DE until the test ends.
TEST(CurrencyTest, ToStringDropsTrailingZeros) {
  EXPECT_EQ(Currency::FromDouble(12.5).ToString(), QStringLiteral("12.5"));
  EXPECT_EQ(Currency(-3).ToString(), QStringLiteral("-3"));
  EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).ToString(),
            QStringLiteral("-922337203685477.5808"));
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(Currency::FromRaw(1).ToString(), QStringLiteral("0,0001"));
  EXPECT_EQ(QVariant::fromValue(Currency(2)).value<Currency>(), Currency(2));
}

}  // namespace
