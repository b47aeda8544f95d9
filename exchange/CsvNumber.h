#pragma once
// The one reading of a number cell of an import, used by the row checks and by the
// import alike, and the one written form of a number in an export.

#include <QString>
#include <optional>

#include "platform/runtime/Currency.h"
#include "platform/runtime/LocaleInfo.h"

// The value of a number cell, rounded to four decimals, read as a spreadsheet under the
// user's settings writes it (rt::ReadWrittenNumber: "1.500" is 1500 where "," is the
// decimal separator, "1 234,50 €" and "1'234.5" read as written, a lone "," that is no
// grouping is no number where "." is the decimal separator), or failing that as
// rt::StrictNumericCText reads it (an exponent, parentheses). Beyond the currency range
// the value is the nearest end of it. nullopt when the text is no number ("15%").
std::optional<rt::Currency> ReadCsvNumber(const QString& text, const rt::LocaleInfo& loc);

// The number as an export writes it for a spreadsheet under the settings `loc`: ASCII
// digits, no grouping, the locale's decimal separator, only as many decimals as the
// value needs ("12.5", "12,5", "-3", "0.0001"). ReadCsvNumber under `loc` reads it back.
QString WriteCsvNumber(rt::Currency value, const rt::LocaleInfo& loc);
