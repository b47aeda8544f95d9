/*
 * Reads and writes the fields of a table's records, turning code page 1252 bytes into QString and
 * back, and builds each table's named field set by looking up every field when the set is
 * constructed. Number fields all go through one strict reader. FieldScaled first tries the text as
 * a plain decimal counted in ten-thousandths. Only when that fails does NumberText decide whether
 * the engine's double reading may be used, so a text that is no number yields nothing rather than
 * a prefix. The In variants read a record buffer the caller supplies instead of the table's
 * current record.
 */
#include "database/store/Fields.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "database/store/Session.h"
#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/xbase/Engine.h"

namespace store {

FIELD4* FieldOf(DATA4* tb, const char* name) {
  // A missing field is thrown as e4fieldName, with the engine's text for that code and the field
  // name decoded from 1252.
  FIELD4* f = d4field(tb, name);
  if (f == nullptr) {
    throw rt::VbError(e4fieldName, QStringLiteral("d4field"),
                      EngineCodeText(e4fieldName) + QStringLiteral(": ") + rt::FromCp1252(name));
  }
  return f;
}

QString Text(FIELD4* f) {
  const char* p = f4ptr(f);
  const int n = f4len_v(f);
  // A null buffer or a width of zero or less gives an empty string rather than an error.
  if (p == nullptr || n <= 0) return {};
  return rt::FromCp1252(std::string_view(p, static_cast<size_t>(n)));
}

QString TrimmedText(FIELD4* f) {
  const char* p = f4ptr(f);
  const int n = f4len_v(f);
  if (p == nullptr || n <= 0) return {};
  // Each byte is judged by the character it decodes to in code page 1252. Since 1252 is one byte
  // per character, trimming bytes gives the same result as QString::trimmed on the decoded text.
  const auto space = [](char b) { return QChar::isSpace(rt::Cp1252Char(static_cast<unsigned char>(b))); };
  const char* begin = p;
  const char* end = p + n;
  while (begin < end && space(*begin)) ++begin;
  while (end > begin && space(end[-1])) --end;
  // Only the bytes between the trimmed ends are decoded, so the padding is never converted.
  return rt::FromCp1252(std::string_view(begin, static_cast<size_t>(end - begin)));
}

QString Memo(FIELD4* f) {
  // A note that cannot be read is an error, never an empty note.
  if (const int rc = f4memoError(f); rc < 0) {
    const QString text = QStringLiteral("The note of this row cannot be read. ") +
                         DamageText(e4data, reason4memo);
    throw rt::VbError(rc, QStringLiteral("f4memoPtr"), text).WithAdvice(text);
  }
  const unsigned long n = f4memoLenVB(f);
  const char* p = f4memoPtr(f);
  // A field that refers to no block, or to an empty one, gives an empty string.
  if (p == nullptr || n == 0) return {};
  return rt::FromCp1252(std::string_view(p, n));
}

bool MemoReadable(FIELD4* f) { return f4memoError(f) >= 0; }

namespace {
// Do a memo field's bytes `ref` name a block?
bool NamesBlock(FIELD4* f, const char* ref) {
  const int n = f4len_v(f);
  // Leading blanks are skipped, then any byte other than a blank, NUL or '0' counts as a block
  // number. For example "        12" names a block, while "0000000000" and an all-blank field do
  // not.
  for (int i = static_cast<int>(u4leadingSpaces(ref, static_cast<unsigned>(n))); i < n; ++i)
    if (ref[i] != ' ' && ref[i] != '\0' && ref[i] != '0') return true;
  return false;
}
}  // namespace

bool HasMemo(FIELD4* f) { return NamesBlock(f, f4ptr(f)); }
bool HasMemoIn(FIELD4* f, const char* record) { return NamesBlock(f, f4ptrIn(f, record)); }

int32_t Long32(FIELD4* f) {
  const long v = f4long(f);
  // f4long returns a long, so where long is wider than 32 bits an out-of-range value raises
  // Overflow instead of being cut down.
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
    rt::Raise(rt::kErrOverflow);
  }
  return static_cast<int32_t>(v);
}

namespace {

// The value in ten-thousandths of a number field's plain decimal text ("  -12.3400"):
// at most four decimals and fifteen digits, which the double it reads as gives back
// exactly. Nothing for any other text.
std::optional<int64_t> PlainScaled(const char* p, int n) {
  int i = static_cast<int>(u4leadingSpaces(p, static_cast<unsigned>(n)));
  const bool negative = i < n && p[i] == '-';
  if (negative) ++i;
  int64_t v = 0;
  // Leading zeros are not counted, so "0000012" uses only two of the fifteen significant digits.
  int digits = 0, decimals = -1;  // significant digits; -1: no point
  bool any = false;
  for (; i < n && p[i] != ' '; ++i) {
    if (p[i] == '.') {
      if (decimals >= 0) return std::nullopt;
      decimals = 0;
      continue;
    }
    if (p[i] < '0' || p[i] > '9') return std::nullopt;
    // A fifth digit after the point rejects the text, so the result is always whole
    // ten-thousandths.
    if (decimals >= 0 && ++decimals > 4) return std::nullopt;
    any = true;
    if ((v != 0 || p[i] != '0') && ++digits > 15) return std::nullopt;
    v = v * 10 + (p[i] - '0');
  }
  // After the first blank that follows the number, only blanks may remain. "12 3" is rejected.
  for (; i < n; ++i)
    if (p[i] != ' ') return std::nullopt;
  const int scaleUp = 4 - std::max(decimals, 0);
  // A text with no digit at all ("", "-", ".") gives nothing. The limit of 18 digits after scaling
  // keeps v within int64.
  if (!any || digits + scaleUp > 18) return std::nullopt;
  // Worked example: "  -12.3400" reads v=123400 with four decimals, so scaleUp is 0 and the result
  // is -123400. "12" reads v=12, scaleUp 4, giving 120000.
  for (int d = 0; d < scaleUp; ++d) v *= 10;
  return negative ? -v : v;
}

// PlainScaled of the field's text p, a decimal comma (f4decimalComma) read as its point.
std::optional<int64_t> FieldScaled(FIELD4* f, const char* p) {
  const int n = f4len_v(f);
  if (p == nullptr || n <= 0) return std::nullopt;
  // A position of zero or more is where the engine sees a decimal comma. The point replaces it in
  // a copy, so the record buffer itself is left unchanged.
  if (const long at = f4decimalComma(f, p); at >= 0) {
    std::string text(p, static_cast<size_t>(n));
    text[static_cast<size_t>(at)] = '.';
    return PlainScaled(text.data(), n);
  }
  return PlainScaled(p, n);
}

}  // namespace

namespace {

// Is the number field's text p blank or a number (see Fields.h)? Asked only of a text
// that is not plain decimal.
bool NumberText(FIELD4* f, const char* p) {
  const size_t n = static_cast<size_t>(std::max(f4len_v(f), 0));
  // A null buffer counts as blank and so is accepted.
  if (p == nullptr) return true;
  const long comma = f4decimalComma(f, p);
  const auto blank = [&](size_t i) { return p[i] == ' ' || p[i] == '\0'; };
  const auto digits = [&](size_t& i) {
    const size_t from = i;
    while (i < n && p[i] >= '0' && p[i] <= '9') ++i;
    return i > from;
  };
  size_t i = 0;
  while (i < n && blank(i)) ++i;
  if (i == n) return true;
  if (p[i] == '-' || p[i] == '+') ++i;
  bool any = digits(i);
  // The separator is either a point or the comma at the exact position f4decimalComma reported. A
  // comma anywhere else ends the number and fails the trailing-blank check.
  if (i < n && (p[i] == '.' || static_cast<long>(i) == comma)) {
    ++i;
    any = digits(i) || any;
  }
  // A sign alone, or "*****", has no digit and is rejected. "1.5E+3" passes, while "12x4.5" stops
  // at 'x' and fails at the end.
  if (!any) return false;
  if (i < n && (p[i] == 'e' || p[i] == 'E')) {
    ++i;
    if (i < n && (p[i] == '-' || p[i] == '+')) ++i;
    if (!digits(i)) return false;
  }
  while (i < n && blank(i)) ++i;
  return i == n;
}

// The amount of the field's text p, f4double's reading `number` where it is not plain.
template <class Number>
std::optional<rt::Currency> AmountOf(FIELD4* f, const char* p, Number number) {
  // A plain text is converted exactly. The engine's double is asked for only after NumberText
  // accepts the text.
  if (const std::optional<int64_t> raw = FieldScaled(f, p)) return rt::Currency::FromRaw(*raw);
  if (!NumberText(f, p)) return std::nullopt;
  return rt::Currency::FromDouble(number());
}

// A plain text of up to 2^53 ten-thousandths (`raw`) as the double f4double reads: its
// digits over 10^decimals and the amount over 10^4 are the same quotient of exact
// doubles, rounded alike. Zero is left to f4double for its sign.
bool ExactAsDouble(const std::optional<int64_t>& raw) {
  return raw && *raw != 0 && *raw <= (int64_t{1} << 53) && *raw >= -(int64_t{1} << 53);
}

}  // namespace

std::optional<rt::Currency> AmountIn(FIELD4* f, const char* record) {
  // The reading lambda captures the record so that f4doubleIn reads the same buffer that was
  // checked.
  return AmountOf(f, f4ptrIn(f, record), [&] { return f4doubleIn(f, record); });
}

std::optional<rt::Currency> Amount(FIELD4* f) { return AmountOf(f, f4ptr(f), [f] { return f4double(f); }); }

rt::Currency ReadableAmount(FIELD4* f) {
  if (const std::optional<rt::Currency> amount = Amount(f)) return *amount;
  const QString text = QStringLiteral("The %1 of this row cannot be read: the table holds no number in its place.")
                           .arg(rt::FromCp1252(f4name(f)).toUpper());
  throw rt::VbError(e4data, QStringLiteral("f4double"), text).WithAdvice(text);
}

double NumberIn(FIELD4* f, const char* record) {
  const char* p = f4ptrIn(f, record);
  // Worked example: "  -12.3400" gives raw -123400, which returns -123400 / 10000 = -12.34 without
  // calling the engine.
  if (const std::optional<int64_t> raw = FieldScaled(f, p); ExactAsDouble(raw))
    return static_cast<double>(*raw) / rt::Currency::kScale;
  // A text that is no number gives NaN, so callers can tell it apart from a stored zero.
  return NumberText(f, p) ? f4doubleIn(f, record) : std::numeric_limits<double>::quiet_NaN();
}

double NumberAndAmountIn(FIELD4* f, const char* record, rt::Currency* amount) {
  if (const std::optional<int64_t> raw = FieldScaled(f, f4ptrIn(f, record)); ExactAsDouble(raw)) {
    *amount = rt::Currency::FromRaw(*raw);
    return static_cast<double>(*raw) / rt::Currency::kScale;
  }
  // Without an exact plain reading, the amount and the double both come from the strict reader.
  // The amount falls back to zero only where the text is no number.
  const std::optional<rt::Currency> read = AmountIn(f, record);
  *amount = read.value_or(rt::Currency());
  return read ? f4doubleIn(f, record) : std::numeric_limits<double>::quiet_NaN();
}

int AssignText(FIELD4* f, const QString& text) {
  const std::string bytes = rt::ToCp1252(text);
  // A text too long for the engine's int length returns e4overflow and writes nothing.
  if (bytes.size() > 0x7FFFFFFFu) return e4overflow;
  return f4assignNVB(f, bytes.data(), static_cast<int>(bytes.size()));
}

int AssignMemo(FIELD4* f, const QString& text) {
  const std::string bytes = rt::ToCp1252(text);
  // The memo length is passed as unsigned, so the limit here is the unsigned range and not the int
  // range.
  if (bytes.size() > 0xFFFFFFFFu) return e4overflow;
  return f4memoAssignN(f, bytes.data(), static_cast<unsigned>(bytes.size()));
}

// Each constructor throws through FieldOf at the first missing field, so no set is ever built with
// a null handle.
CounterFields::CounterFields(DATA4* tb) : tblname(FieldOf(tb, "tblname")), lastid(FieldOf(tb, "lastid")) {}

ParamFields::ParamFields(DATA4* tb) : sid(FieldOf(tb, "sid")), value(FieldOf(tb, "value")) {}

CategoryFields::CategoryFields(DATA4* tb)
    : rowid(FieldOf(tb, "rowid")), desc(FieldOf(tb, "desc")), type(FieldOf(tb, "type")) {}

ProductFields::ProductFields(DATA4* tb)
    : rowid(FieldOf(tb, "rowid")),
      partno(FieldOf(tb, "partno")),
      prodname(FieldOf(tb, "prodname")),
      location(FieldOf(tb, "location")),
      groupid(FieldOf(tb, "groupid")),
      hide(FieldOf(tb, "hide")),
      reordlev(FieldOf(tb, "reordlev")),
      reordqty(FieldOf(tb, "reordqty")),
      leadtime(FieldOf(tb, "leadtime")),
      manuf(FieldOf(tb, "manuf")),
      vendor(FieldOf(tb, "vendor")),
      stdcost(FieldOf(tb, "stdcost")),
      stdprice(FieldOf(tb, "stdprice")),
      custom{FieldOf(tb, "custom1"), FieldOf(tb, "custom2"), FieldOf(tb, "custom3"), FieldOf(tb, "custom4")},
      notes(FieldOf(tb, "notes")) {}

// "T", "t" and " T " all mean hidden. "F", a blank flag or any other text means visible.
bool ProductHidden(FIELD4* hide) { return TrimmedText(hide).toUpper() == QLatin1String("T"); }

TranFields::TranFields(DATA4* tb)
    : rowid(FieldOf(tb, "rowid")),
      prodid(FieldOf(tb, "prodid")),
      trandate(FieldOf(tb, "trandate")),
      trantype(FieldOf(tb, "trantype")),
      units(FieldOf(tb, "units")),
      unitprc(FieldOf(tb, "unitprc")),
      notes(FieldOf(tb, "notes")),
      catid(FieldOf(tb, "catid")),
      shipmethod(FieldOf(tb, "shipmethod")) {}

}  // namespace store
