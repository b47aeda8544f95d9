#pragma once
// Reading a number as people and their spreadsheets write it in a locale: the digits of
// any script (Arabic-Indic, Persian, ...), the locale's decimal separator, grouping by
// thousands or lakhs with the locale's mark, "." or ",", spaces of any kind and
// apostrophes, currency signs and one sign around the digits. One reader for the edit
// fields and the CSV import, so both take what the other shows or writes. Pure functions.

#include <QString>

namespace rt {

struct LocaleInfo;

// The text with every decimal digit of any script as its ASCII digit and the invisible
// format characters (direction marks, zero-width spaces) dropped.
QString LatinDigits(const QString& text);

// What a lone "." or "," that is not the locale's decimal separator and does not group
// digits where it stands is taken for, and whether an exponent may follow.
enum class LoneMark {
  Point,         // the decimal point, either of them; no exponent (what a person types)
  DotPointOnly,  // "." the decimal point, "," no number; an exponent (a file written by a program)
};

struct WrittenNumber {
  enum class Kind { NoNumber, Empty, Number };
  Kind kind = Kind::NoNumber;  // Empty: nothing but blanks, currency signs and a sign
  bool negative = false;
  QString digits;               // ASCII digits, those before the decimal point first
  qsizetype integerDigits = 0;  // how many of `digits` stand before the decimal point
  // The decimal point is (or, refused, would be) "." where the locale's is "," or the
  // reverse: a text written under other settings ("0,250" where "." is the point).
  bool otherPoint = false;
  // The one mark is "." or "," where it could group ("1.500", "12,345"): read as the
  // locale says, but the other settings read it the other way.
  bool eitherWay = false;

  // The number in C form ("-1234.5"); empty unless Kind::Number.
  QString CText() const;
};

// Reads `text` as written under the settings `loc`. The decimal point is the locale's
// separator when it is neither "." nor "," (U+066B); else, with both "." and ",", the
// last mark, used once; a mark used more than once groups; one of them used once is the
// locale's decimal separator, or grouping where it groups digits there (so "1.500" is
// 1500 where "," is the decimal separator), or else as `lone` says. Grouping marks (the
// locale's, "." and ",", any space, ' U+2019 U+066C) are of one kind in a number
// ("1'234.567,5" and "12 345,555" where "." is the point are none) and stand only
// between groups: one to three digits, then threes ("1,234,567"), or one or two, then
// twos, then three ("12,34,567"); the first digit no zero. A file's text (DotPointOnly)
// may end in an exponent of up to three digits after a mantissa without grouping
// ("1.5E-05"). No percent sign, no parentheses.
WrittenNumber ReadWrittenNumber(const QString& text, const LocaleInfo& loc, LoneMark lone);

}  // namespace rt
