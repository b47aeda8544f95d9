#include "platform/runtime/WrittenNumber.h"

#include <gtest/gtest.h>

#include "platform/runtime/LocaleInfo.h"
#include "tests/support/TestEnv.h"

namespace {

using rt::LoneMark;

TEST(WrittenNumberTest, DigitsOfEveryScriptBecomeAsciiAndMarksGo) {
  const struct {
    const char* text;
    const char* latin;
  } cases[] = {
      {"\u0661\u0663\u200f/\u0661\u0662\u200f/\u0662\u0660\u0662\u0666", "13/12/2026"},  // Arabic-Indic, RLM
      {"\u06f2\u06f0\u06f2\u06f6/\u06f1\u06f2/\u06f1\u06f3", "2026/12/13"},                // Persian
      {"\u0967\u0968\u096b", "125"},                                                        // Devanagari
      {"\u061c-2\u066b5", "-2\u066b5"},                                                     // ALM before the sign
      {"x\u00b2", "x\u00b2"},                                                               // no decimal digit
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::LatinDigits(QString::fromUtf8(c.text)), QString::fromUtf8(c.latin)) << c.text;
  }
}

// The C form of what a text reads as (nullptr: no number), as a person types it (Point)
// and as a file holds it (DotPointOnly) where the two differ.
TEST(WrittenNumberTest, ReadAsWrittenInTheLocale) {
  const struct {
    const char* locale;
    const char* text;
    const char* typed;
    const char* filed;
  } cases[] = {
      // Grouping by the locale's mark, the other of "." and ",", spaces and apostrophes.
      {"de_DE", "1.500", "1500", "1500"},
      {"de_DE", "1.234.567", "1234567", "1234567"},
      {"de_DE", "1.500,00", "1500.00", "1500.00"},
      {"de_DE", "1.234,50 \u20ac", "1234.50", "1234.50"},
      {"de_DE", "1.5", "1.5", "1.5"},
      {"de_DE", "0.500", "0.500", "0.500"},  // a leading zero groups nothing
      {"de_DE", "1.500.5", nullptr, nullptr},
      {"de_DE", "1,500.25", "1500.25", "1500.25"},
      {"fr_FR", "1.500", "1500", "1500"},
      {"fr_FR", "1\u00a0500,5", "1500.5", "1500.5"},
      {"fr_FR", "1\u202f234\u202f567", "1234567", "1234567"},
      {"fr_FR", "1 500", "1500", "1500"},
      {"sv_SE", "-1\u00a0234,5", "-1234.5", "-1234.5"},
      {"de_CH", "1'500", "1500", "1500"},
      {"de_CH", "1\u2019234.5", "1234.5", "1234.5"},
      {"de_CH", "1'234'567.25", "1234567.25", "1234567.25"},
      {"de_CH", "12'34", nullptr, nullptr},
      {"en_US", "1,500", "1500", "1500"},
      {"en_US", "1,5", "1.5", nullptr},  // a lone comma is a point only where a person types it
      {"en_US", "1500,0", "1500.0", nullptr},
      {"en_US", ".5", "0.5", "0.5"},
      {"en_US", "5.", "5", "5"},
      {"en_US", "1.2.3", nullptr, nullptr},
      {"en_US", "15%", nullptr, nullptr},
      {"en_US", "1e3", nullptr, "1000"},  // a program's exponent in a file
      {"en_US", "1.5E-05", nullptr, "0.000015"},
      {"de_DE", "1,5E3", nullptr, "1500"},
      {"en_US", "1,500e3", nullptr, nullptr},
      // One kind of grouping mark: a "." or "," that would group beside grouping of
      // another kind is no number; a leading zero groups nothing.
      {"de_DE", "1'234'567.891", nullptr, nullptr},
      {"de_DE", "12'345.555", nullptr, nullptr},
      {"de_DE", "12 345,555", "12345.555", "12345.555"},
      {"en_US", "12 345,555", nullptr, nullptr},
      {"de_CH", "1 234 567,891", nullptr, nullptr},
      {"hi_IN", "12 345,555", nullptr, nullptr},
      {"fr_FR", "1 234.567", nullptr, nullptr},
      {"de_DE", "1.234'567,5", nullptr, nullptr},
      {"en_US", "0,250", "0.250", nullptr},
      {"en_US", "-0,100", "-0.100", nullptr},
      {"en_US", "1,,500", nullptr, nullptr},
      // Lakh grouping: one or two digits, then twos, then three.
      {"hi_IN", "1,00,000.5", "100000.5", "100000.5"},
      {"hi_IN", "12,34,56,789", "123456789", "123456789"},
      {"hi_IN", "1,00,00.5", nullptr, nullptr},
      {"hi_IN", "123,45,678", nullptr, nullptr},
      {"en_US", "1,00,000", "100000", "100000"},
      // The locale's digits, decimal and grouping marks and signs.
      {"ar_EG", "2\u066b5000", "2.5000", "2.5000"},
      {"ar_EG", "\u0662\u066b\u0665", "2.5", "2.5"},
      {"ar_EG", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", "1234.5", "1234.5"},
      {"ar_EG", "\u061c-\u0663\u066b\u0662\u0665", "-3.25", "-3.25"},
      {"ar_EG", "1,234\u066b5", "1234.5", "1234.5"},
      {"ar_EG", "2\u066b5\u066b1", nullptr, nullptr},
      {"ar_EG", "2\u066b500,1", nullptr, nullptr},
      {"fa_IR", "\u06f1\u066c\u06f2\u06f3\u06f4\u066b\u06f5\u06f0", "1234.50", "1234.50"},
      {"fa_IR", "\u06f1\u06f2\u066b\u06f5", "12.5", "12.5"},
  };
  for (const auto& c : cases) {
    testenv::ScopedLocale scoped(QString::fromLatin1(c.locale));
    const rt::LocaleInfo loc = rt::LocaleInfo::Current();
    const QString text = QString::fromUtf8(c.text);
    const std::pair<LoneMark, const char*> rules[] = {{LoneMark::Point, c.typed}, {LoneMark::DotPointOnly, c.filed}};
    for (const auto& [lone, want] : rules) {
      const rt::WrittenNumber n = rt::ReadWrittenNumber(text, loc, lone);
      EXPECT_EQ(n.kind == rt::WrittenNumber::Kind::Number, want != nullptr) << c.locale << " " << c.text;
      if (want) {
        EXPECT_EQ(n.CText(), QString::fromLatin1(want)) << c.locale << " " << c.text;
      }
    }
  }
  const rt::LocaleInfo loc = rt::LocaleInfo::Current();
  EXPECT_EQ(rt::ReadWrittenNumber(QStringLiteral(" $ - "), loc, LoneMark::Point).kind, rt::WrittenNumber::Kind::Empty);
}

}  // namespace
