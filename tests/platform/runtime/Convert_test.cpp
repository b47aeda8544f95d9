/*
 * Tests the runtime's conversions between text and numbers, and how each one treats the current
 * locale. ParseNumeric and IsNumeric read the locale's decimal and grouping marks and its currency
 * sign. NumericCText and StrictNumericCText turn a typed number into text with "." and no
 * grouping. ParseStored, CLngStored and Val read text with "." whatever the locale. CLng and CInt
 * round halves to even and raise errors on failure, and CStr and Str turn numbers back into text.
 * Rows that depend on a locale create a ScopedLocale inside their own loop iteration.
 */
#include "platform/runtime/Convert.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/runtime/Error.h"
#include "platform/runtime/LocaleInfo.h"
#include "tests/platform/runtime/ErrorNumber.h"
#include "tests/support/TestEnv.h"

namespace {

// One row of the locale table: the locale to set, the input text, and the double it must parse to,
// or nullopt when the text must be refused.
struct NumericCase {
  const char* locale;
  const char* text;
  std::optional<double> value;
};

TEST(ConvertTest, ParseNumericFollowsTheLocale) {
  const NumericCase cases[] = {
      {"en_US", "  12  ", 12},         {"en_US", "1,234.5", 1234.5},
      {"en_US", "-1,234.5", -1234.5},  {"en_US", "1234.5-", -1234.5},
      {"en_US", "+7", 7},              {"en_US", "(12.5)", -12.5},
      {"en_US", "$1,000", 1000},       {"en_US", "1,000$", 1000},
      {"en_US", "-$5", -5},            {"en_US", "1.5E3", 1500},
      {"en_US", "2d-1", 0.2},          {"en_US", "&HFF", 255},
      {"en_US", "&O17", 15},           {"en_US", "&HFFFFFFFF", -1},
      {"en_US", ".5", 0.5},            {"en_US", "5.", 5},
      {"en_US", "", std::nullopt},     {"en_US", "   ", std::nullopt},
      {"en_US", "abc", std::nullopt},  {"en_US", "1.2.3", std::nullopt},
      {"en_US", "12abc", std::nullopt}, {"en_US", "--5", std::nullopt},
      {"en_US", "1E", std::nullopt},   {"en_US", "&H", std::nullopt},
      {"en_US", "&HG1", std::nullopt}, {"en_US", "$", std::nullopt},
      {"en_US", ",5", std::nullopt},   {"en_US", "1e999", std::nullopt},
      {"de_DE", "1.234,5", 1234.5},    {"de_DE", "1,5", 1.5},
      {"de_DE", "1.5", 15},            {"de_DE", "-3,25 €", -3.25},
      {"de_DE", "€3", 3},              {"de_DE", "$3", std::nullopt},
      {"C", "1234.5", 1234.5},         {"C", "-0.25", -0.25},
  };
  for (const auto& c : cases) {
    // The locale is set before parsing, and the object lives only for this iteration, so each row
    // is read under its own settings.
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    const auto got = rt::ParseNumeric(QString::fromUtf8(c.text));
    SCOPED_TRACE(std::string(c.locale) + " '" + c.text + "'");
    // ASSERT ends the row when success differs, so *got below never reads an empty optional;
    // IsNumeric must agree with ParseNumeric on every row.
    ASSERT_EQ(got.has_value(), c.value.has_value());
    EXPECT_EQ(rt::IsNumeric(QString::fromUtf8(c.text)), c.value.has_value());
    if (c.value) {
      EXPECT_DOUBLE_EQ(*got, *c.value);
    }
  }
}

// The digits are kept as text, not passed through a double: 922337203685477.5807 has nineteen
// significant digits, more than a double holds exactly.
TEST(ConvertTest, NumericCTextKeepsEveryDigit) {
  EXPECT_EQ(rt::NumericCText(QStringLiteral("922,337,203,685,477.5807")).value(),
            QStringLiteral("922337203685477.5807"));
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(rt::NumericCText(QStringLiteral("(1.234,50)")).value(), QStringLiteral("-1234.50"));
}

// Strict reading takes a grouping mark only before groups of three digits: en_US refuses "1,5" and
// "1,5000", and de_DE refuses "1.5" although "." is its grouping mark.
TEST(ConvertTest, StrictNumericCTextTakesSeparatorsOnlyWhereTheyGroup) {
  const struct {
    const char* locale;
    const char* text;
    const char* ctext;  // nullptr: no number
  } cases[] = {
      {"en_US", "1,500", "1500"},         {"en_US", "12,345,678.5", "12345678.5"},
      {"en_US", "$1,000", "1000"},        {"en_US", "-1,000", "-1000"},
      {"en_US", "1500", "1500"},          {"en_US", "1,5", nullptr},
      {"en_US", "1,5000", nullptr},       {"en_US", "1234,567", nullptr},
      {"en_US", "1,234,56", nullptr},     {"en_US", "1.5", "1.5"},
      {"en_US", "0,250", nullptr},        {"en_US", "-0,100", nullptr},
      {"de_DE", "1.500", "1500"},         {"de_DE", "1.5", nullptr},
      {"de_DE", "1,5", "1.5"},            {"de_DE", "1.234.567,25", "1234567.25"},
      {"fr_FR", "1 500,5", "1500.5"},     {"fr_FR", "1 5", nullptr},
      {"C", "1234.5", "1234.5"},
  };
  for (const auto& c : cases) {
    testenv::ScopedLocale loc(QString::fromLatin1(c.locale));
    // The locale is passed in explicitly, read only after the ScopedLocale for the row is set.
    const auto got = rt::StrictNumericCText(QString::fromLatin1(c.text), rt::LocaleInfo::Current());
    SCOPED_TRACE(std::string(c.locale) + " '" + c.text + "'");
    ASSERT_EQ(got.has_value(), c.ctext != nullptr);
    if (got) {
      EXPECT_EQ(*got, QLatin1String(c.ctext));
    }
  }
}

// Stored text reads the same under every user's settings: "." as decimal point, no
// grouping, no currency symbol.
TEST(ConvertTest, ParseStoredIgnoresTheLocale) {
  // The same table is checked under three locales; "1,5" is refused even under de_DE because
  // stored text takes only "." as its decimal mark.
  const std::pair<const char*, std::optional<double>> cases[] = {
      {"1234.5", 1234.5}, {" -0.25 ", -0.25},    {"+7", 7},
      {"1.5E3", 1500},    {"&HFF", 255},         {"(2)", -2},
      {"1,5", std::nullopt}, {"1,234.5", std::nullopt}, {"1 500", std::nullopt},
      {"$5", std::nullopt},  {"5 €", std::nullopt},      {"", std::nullopt},
  };
  for (const char* locale : {"en_US", "de_DE", "fr_FR"}) {
    testenv::ScopedLocale loc{QLatin1String(locale)};
    for (const auto& [text, value] : cases) {
      SCOPED_TRACE(std::string(locale) + " '" + text + "'");
      const auto got = rt::ParseStored(QString::fromUtf8(text));
      ASSERT_EQ(got.has_value(), value.has_value());
      if (value) {
        EXPECT_DOUBLE_EQ(*got, *value);
        // CLngStored must match CLng of the parsed double, and refused text must raise
        // kErrTypeMismatch.
        EXPECT_EQ(rt::CLngStored(QString::fromUtf8(text)), rt::CLng(*value));
      } else {
        EXPECT_EQ(testrt::ErrorNumber([&] { rt::CLngStored(QString::fromUtf8(text)); }), rt::kErrTypeMismatch);
      }
    }
  }
}

// Val skips spaces between digits ("  1 2 3" gives 123) and stops at the first character it cannot
// use, so "1,234" gives 1. In hex, "&HFFFF" gives -1 while "&H10000" gives 65536.
TEST(ConvertTest, ValReadsTheLeadingNumberWithAPoint) {
  const std::pair<const char*, double> cases[] = {
      {"123abc", 123},   {"  1 2 3", 123}, {"1,234", 1},     {"-4.5x", -4.5},
      {"\t\n7", 7},      {"abc", 0},       {"", 0},          {"1.5e2", 150},
      {"1.5e", 1.5},     {"&HFF", 255},    {"&HFFFF", -1},   {"&H10000", 65536},
      {"&O10", 8},       {".5", 0.5},      {"1.2.3", 1.2},   {"+3", 3},
  };
  for (const auto& [text, want] : cases) EXPECT_DOUBLE_EQ(rt::Val(QString::fromLatin1(text)), want) << text;
  // Val keeps "." under de_DE, so "1,5" stops at the comma and gives 1.
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_DOUBLE_EQ(rt::Val(QStringLiteral("1,5")), 1);
  EXPECT_DOUBLE_EQ(rt::Val(QStringLiteral("1.5")), 1.5);
}

// Only exact halves go to the even neighbour: 2.5 gives 2, 1.5 gives 2 and -2.5 gives -2, but
// 2.5001 gives 3.
TEST(ConvertTest, RoundingConversionsRoundHalvesToEven) {
  const std::pair<double, int32_t> cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2}, {2.4999, 2}, {2.5001, 3},
  };
  for (const auto& [v, want] : cases) {
    EXPECT_EQ(rt::CLng(v), want) << v;
    EXPECT_EQ(rt::CInt(v), want) << v;
    EXPECT_EQ(rt::RoundHalfEven(v), want) << v;
  }
}

// The range is checked after rounding. 32767.5 rounds to the even 32768 and overflows, while
// -32768.5 rounds to -32768 and fits; NaN also raises overflow.
TEST(ConvertTest, RangeChecksRaiseOverflow) {
  EXPECT_EQ(rt::CInt(32767.4), 32767);
  EXPECT_EQ(rt::CInt(-32768.5), -32768);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CInt(32767.5); }), rt::kErrOverflow);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CInt(-32768.6); }), rt::kErrOverflow);
  EXPECT_EQ(rt::CLng(2147483647.4), 2147483647);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CLng(2147483647.5); }), rt::kErrOverflow);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CLng(std::nan("")); }), rt::kErrOverflow);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CLng(QStringLiteral("x")); }), rt::kErrTypeMismatch);
  EXPECT_EQ(testrt::ErrorNumber([] { rt::CDbl(QString()); }), rt::kErrTypeMismatch);
  // Text passed to CLng is parsed first: "1,234.5" becomes 1234.5, which rounds to the even 1234.
  EXPECT_EQ(rt::CLng(QStringLiteral("1,234.5")), 1234);
  EXPECT_EQ(rt::CInt(QStringLiteral(" 2.5 ")), 2);
}

// CStr uses the locale's decimal mark and the shortest digits: 0.1 + 0.2 shows as "0.3", and 1e20
// takes the exponent form.
TEST(ConvertTest, TextOfNumbers) {
  EXPECT_EQ(rt::CStr(1.5), QStringLiteral("1.5"));
  EXPECT_EQ(rt::CStr(0.1 + 0.2), QStringLiteral("0.3"));
  EXPECT_EQ(rt::CStr(-12.0), QStringLiteral("-12"));
  EXPECT_EQ(rt::CStr(1e20), QStringLiteral("1E+20"));
  // Str puts a space before a number that is not negative and keeps "." even under de_DE.
  EXPECT_EQ(rt::Str(7.25), QStringLiteral(" 7.25"));
  EXPECT_EQ(rt::Str(-7.25), QStringLiteral("-7.25"));
  testenv::ScopedLocale de(QStringLiteral("de_DE"));
  EXPECT_EQ(rt::CStr(1.5), QStringLiteral("1,5"));
  EXPECT_EQ(rt::Str(1.5), QStringLiteral(" 1.5"));
}

}  // namespace
