#pragma once
// The one reading of a number cell of an import, used by the row checks and by the
// import alike, and the one written form of a number in an export.

#include <QString>
#include <optional>

#include "platform/runtime/Currency.h"
#include "platform/runtime/LocaleInfo.h"

// The value of a number cell, rounded to four decimals, read as a spreadsheet under the
// user's settings writes it (rt::ReadWrittenNumber with LoneMark::DotPointOnly: "1.500"
// is 1500 where "," is the decimal separator, "1 234,50 €", "1'234.5" and "1.5E-05" read
// as written; a lone "," that is no grouping, grouping marks of two kinds, parentheses
// and percent signs are no number). Beyond the currency range the value is the nearest
// end of it. nullopt when the text is no number.
std::optional<rt::Currency> ReadCsvNumber(const QString& text, const rt::LocaleInfo& loc);

// ReadCsvNumber, whether the text's decimal point is the other of "." and "," than the
// user's ("0,250" where "." is the point, "0.5" where "," is: a sign that the file was
// written under other settings), and whether its one mark reads one way under "." as
// the point and the other under "," ("1.500", "1,500").
struct CsvNumberReading {
  std::optional<rt::Currency> value;
  bool otherPoint = false;
  bool eitherWay = false;
};
CsvNumberReading ReadCsvNumberMarked(const QString& text, const rt::LocaleInfo& loc);

// A number as the settings `loc` write it, grouping included ("1,234.5", "1.234,5"):
// what a number message shows the user.
QString CsvNumberExample(const rt::LocaleInfo& loc);

// The number as an export writes it for a spreadsheet under the settings `loc`: ASCII
// digits, no grouping, the locale's decimal separator, only as many decimals as the
// value needs ("12.5", "12,5", "-3", "0.0001"). ReadCsvNumber under `loc` reads it back.
QString WriteCsvNumber(rt::Currency value, const rt::LocaleInfo& loc);
