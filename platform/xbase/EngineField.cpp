// Field access on the current record, and the small text utilities.
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/xbase/Bytes.h"
#include "platform/xbase/EngineState.h"
#include "platform/xbase/Number.h"

using namespace xb::engine;

namespace {

// Memo bytes for a null `bytes` of length 0, so `assign` is never handed a null pointer.
const char kEmpty[] = "";

// Points into the handle's record buffer `rec` at the field's offset. Writes through it reach the
// file only when the record is stored; each writer here sets `changed`.
char* FieldBytes(FIELD4* f) { return f->data->rec.data() + f->def->offset; }

// Writes text right-aligned into the field; e4overflow (field unchanged) when too long.
int StoreRight(FIELD4* f, const char* text, size_t n) {
  // Too long: the field keeps its bytes and the handle records e4overflow. For example, 6 bytes of
  // text into a 5-byte field.
  if (n > f->def->len) return f->data->Fail(e4overflow);
  char* p = FieldBytes(f);
  // Pads on the left: "42" into a 6-byte field gives four spaces, then "42".
  std::memset(p, ' ', f->def->len - n);
  std::memcpy(p + (f->def->len - n), text, n);
  f->data->changed = true;
  return 0;
}

// The FixedText of a whole number of at most 15 digits (ids, counts and codes are most
// numbers stored), written digit by digit; 0 for any other value.
int WholeNumberText(double value, int dec, char* buf, size_t size) {
  // Minus zero ("-0") is left to FixedText.
  const bool whole = value == std::trunc(value) && std::fabs(value) < 1e15 && !(value == 0 && std::signbit(value));
  // The dec zeros below are written without a size check, so dec above 64 is left to FixedText.
  if (!whole || dec > 64) return 0;
  // The value is whole and below 1e15, so the cast to int64_t is exact. For example, 42 with dec 2
  // gives "42" here, then ".00", and returns 5.
  const auto [end, ec] = std::to_chars(buf, buf + size, static_cast<int64_t>(value));
  if (ec != std::errc()) return 0;
  char* p = end;
  if (dec > 0) {
    *p++ = '.';
    std::memset(p, '0', static_cast<size_t>(dec));
    p += dec;
  }
  return static_cast<int>(p - buf);
}

int StoreNumber(FIELD4* f, double value) {
  // NaN and infinities have no text: e4parm, the field unchanged.
  if (!std::isfinite(value)) return f->data->Fail(e4parm);
  char buf[400];
  // Only N and F fields take decimals; a number stored in a C field is written with none.
  const int dec = f->def->type == 'N' || f->def->type == 'F' ? f->def->dec : 0;
  int n = WholeNumberText(value, dec, buf, sizeof buf);
  if (n == 0) n = xb::FixedText(value, dec, buf, sizeof buf);
  // A negative length from FixedText is read as a number that cannot be written: e4overflow.
  if (n < 0) return f->data->Fail(e4overflow);
  return StoreRight(f, buf, static_cast<size_t>(n));
}

// The block number a memo field's bytes `p` hold (0: none); false when they hold none.
bool MemoBlockOf(const FIELD4* f, const char* p, uint32_t* block) {
  *block = 0;
  // Spaces anywhere are skipped, so an all-blank field gives block 0 and true; any other non-digit
  // gives false.
  for (size_t i = 0; i < f->def->len; ++i) {
    if (p[i] == ' ') continue;
    // Stops before the multiply can wrap 32 bits. 429496728 * 10 + 9 = 4294967289 still fits,
    // while 429496729 * 10 already reaches 4294967290.
    if (p[i] < '0' || p[i] > '9' || *block > 429496728u) return false;
    *block = *block * 10 + static_cast<uint32_t>(p[i] - '0');
  }
  return true;
}

bool MemoBlock(FIELD4* f, uint32_t* block) { return MemoBlockOf(f, FieldBytes(f), block); }

// Does the current record's stored memo hold exactly these bytes? False when it cannot
// be read (it is then written anew).
bool StoredMemoIs(FIELD4* f, const char* bytes, unsigned len) {
  // A memo not yet loaded is read into this local string, so f->memo and its loaded flag stay as
  // they were.
  std::string read;
  const std::string* stored = &f->memo;
  if (f->memoLoaded) {
    // A load that failed compares unequal, so the memo is written anew rather than trusted.
    if (f->memoError != 0) return false;
  } else {
    uint32_t block = 0;
    if (!MemoBlock(f, &block) || !f->data->memo->Read(block, &read).ok()) return false;
    stored = &read;
  }
  // A null `bytes` with len 0 compares as the empty memo.
  return std::string_view(*stored) == std::string_view(bytes ? bytes : "", len);
}

// Loads the current record's memo of a memo field (once per position).
void EnsureMemo(FIELD4* f) {
  if (f->memoLoaded) return;
  // Set before the read, so a failed read is not retried at the same position; its error stays in
  // memoError for f4memoError.
  f->memoLoaded = true;
  f->memoError = 0;
  f->memo.clear();
  DATA4* d = f->data;
  // With no memo file, or when not on a stored record, the memo is empty with no error.
  if (!d->memo || d->at != DATA4::At::kRecord) return;
  uint32_t block = 0;
  if (!MemoBlock(f, &block)) {
    f->memoError = d->Fail(xb::Status::Corrupt(xb::Damage::kMemo, "memo pointer is no block number"), e4data);
    return;
  }
  const xb::Status s = d->memo->Read(block, &f->memo);
  if (!s.ok()) {
    f->memo.clear();
    f->memoError = d->Answer(Op::kRead, s);
  }
}

}  // namespace

FIELD4* d4field(DATA4* d, const char* name) {
  if (!d) return nullptr;
  if (name) {
    // FindField's index over the table's fields selects the same slot in the handle's FIELD4 list.
    // A null or unknown name records e4fieldName.
    const int i = xb::FindField(d->table->fields(), name);
    if (i >= 0) return d->fields[static_cast<size_t>(i)].get();
  }
  d->Fail(e4fieldName);
  return nullptr;
}

double f4double(FIELD4* f) { return f ? f4doubleIn(f, f->data->rec.data()) : 0; }

double f4doubleIn(FIELD4* f, const char* record) {
  if (!f || !record) return 0;
  const char* p = record + f->def->offset;
  switch (f->def->type) {
    case 'N':
    case 'F': return xb::ParseNumber(p, f->def->len, f->def->dec);
    // Character fields are read as number text, with no decimals given.
    case 'C': return xb::ParseNumber(p, f->def->len);
    case 'D': return xb::DateDayNumber(p);
    // T, t, Y or y reads as 1; every other byte reads as 0.
    case 'L': return (p[0] == 'T' || p[0] == 't' || p[0] == 'Y' || p[0] == 'y') ? 1 : 0;
    default: return 0;
  }
}

namespace {
// The whole part of a number field's text of at most 15 digits, as ParseNumber reads it
// (truncated); false for the texts left to it (longer, an exponent, a second point). A
// decimal comma ends the whole part as the point does.
bool WholePart(const char* p, size_t len, long* out) {
  // Trace "  -12.50": skips two spaces, notes the minus, reads 12, counts the 2 fraction digits (4
  // in all), and gives -12. A comma stops the scan, so "-12,34" also gives -12.
  size_t i = xb::LeadingSpaces(p, len);
  const bool neg = i < len && p[i] == '-';
  if (i < len && (p[i] == '-' || p[i] == '+')) ++i;
  long v = 0;
  int digits = 0;
  for (; i < len && p[i] >= '0' && p[i] <= '9'; ++i) {
    // Fraction digits count too: more than 15 digits in all leave the text to the double path.
    if (++digits > 15) return false;
    v = v * 10 + (p[i] - '0');
  }
  if (i < len && p[i] == '.')
    for (++i; i < len && p[i] >= '0' && p[i] <= '9'; ++i)
      if (++digits > 15) return false;
  // A second point or an exponent falls back to ParseNumber through the double path.
  if (i < len && (p[i] == '.' || p[i] == 'e' || p[i] == 'E')) return false;
  *out = neg ? -v : v;
  return true;
}
}  // namespace

long f4long(FIELD4* f) { return f4longIn(f, f ? f->data->rec.data() : nullptr); }

// Number text of N, F and C fields is cut to its whole part without going through double. D, L and
// texts that WholePart refuses are truncated from f4doubleIn.
long f4longIn(FIELD4* f, const char* record) {
  long whole = 0;
  if (f && record && (f->def->type == 'N' || f->def->type == 'F' || f->def->type == 'C') &&
      WholePart(record + f->def->offset, f->def->len, &whole))
    return whole;
  const double v = std::trunc(f4doubleIn(f, record));
  // Values at or beyond ±9.2e18 are clamped to the largest magnitude instead of cast.
  if (v >= 9.2e18) return 0x7FFFFFFFFFFFFFFFL;
  if (v <= -9.2e18) return -0x7FFFFFFFFFFFFFFFL;
  return static_cast<long>(v);
}

int f4assignLong(FIELD4* f, long value) {
  if (!f) return e4parm;
  // Checked before the type, so a read-only or unlocked handle reports its own error first.
  int r = CheckWritable(f->data);
  if (r < 0) return r;
  if (f->def->type == 'M' || f->def->type == 'D' || f->def->type == 'L') return f->data->Fail(e4parm);
  if (f->def->type == 'N' || f->def->type == 'F') return StoreNumber(f, static_cast<double>(value));
  char buf[32];
  // C fields get plain decimal text, right-aligned: 42 into C(5) gives "   42".
  const char* end = std::to_chars(buf, buf + sizeof buf, value).ptr;
  return StoreRight(f, buf, static_cast<size_t>(end - buf));
}

int f4assignDouble(FIELD4* f, double value) {
  if (!f) return e4parm;
  int r = CheckWritable(f->data);
  if (r < 0) return r;
  if (f->def->type == 'M' || f->def->type == 'D') return f->data->Fail(e4parm);
  if (f->def->type == 'L') {
    // Any nonzero value stores 'T', zero stores 'F'.
    FieldBytes(f)[0] = value != 0 ? 'T' : 'F';
    f->data->changed = true;
    return 0;
  }
  return StoreNumber(f, value);
}

int f4assignNVB(FIELD4* f, const char* bytes, int len) {
  if (!f || (!bytes && len > 0)) return e4parm;
  // Memo fields go to f4memoAssignN before CheckWritable, which that function calls itself. A
  // negative len counts as 0.
  if (f->def->type == 'M') return f4memoAssignN(f, bytes, len < 0 ? 0u : static_cast<unsigned>(len));
  int r = CheckWritable(f->data);
  if (r < 0) return r;
  const size_t n = len < 0 ? 0 : static_cast<size_t>(len);
  char* p = FieldBytes(f);
  switch (f->def->type) {
    case 'N':
    case 'F': {
      // A number given as text is stored as the number, right-aligned.
      size_t i = 0;
      while (i < n && bytes[i] == ' ') ++i;
      // Blank text blanks the whole number field rather than storing 0.
      if (i == n) {
        std::memset(p, ' ', f->def->len);
        f->data->changed = true;
        return 0;
      }
      // The text is parsed and written again as the field's own number. For example, text reading
      // as 12 into N(5,2) is stored as "12.00".
      return StoreNumber(f, xb::ParseNumber(bytes, n));
    }
    case 'L': {
      const char c = n > 0 ? xb::AsciiUpper(bytes[0]) : ' ';
      // Only the first byte counts, upper-cased: T or Y gives 'T', F or N gives 'F', anything else
      // a blank.
      p[0] = (c == 'T' || c == 'Y') ? 'T' : (c == 'F' || c == 'N') ? 'F' : ' ';
      break;
    }
    default: {
      // C and D fields: left-aligned, cut to the field length, then padded with spaces.
      const size_t k = n < f->def->len ? n : f->def->len;
      if (k > 0) std::memcpy(p, bytes, k);
      std::memset(p + k, ' ', f->def->len - k);
    }
  }
  f->data->changed = true;
  return 0;
}

int f4memoAssignN(FIELD4* f, const char* bytes, unsigned len) {
  if (!f || (!bytes && len > 0)) return e4parm;
  // Non-memo fields take the plain assign, with len capped at the largest int.
  if (f->def->type != 'M') return f4assignNVB(f, bytes, static_cast<int>(len > 0x7FFFFFFF ? 0x7FFFFFFF : len));
  int r = CheckWritable(f->data);
  if (r < 0) return r;
  DATA4* d = f->data;
  if (!d->memo) return d->Fail(e4open);
  // A stored record's memo given the bytes it holds keeps its blocks: nothing to write.
  if (!d->appending && d->at == DATA4::At::kRecord && !f->memoChanged && StoredMemoIs(f, bytes, len)) return 0;
  // Kept in the field with memoLoaded set, so f4memoPtr and f4memoLenVB return these bytes before
  // the record is stored.
  f->memo.assign(bytes ? bytes : kEmpty, len);
  f->memoLoaded = true;
  f->memoError = 0;
  f->memoChanged = true;
  f->data->changed = true;
  return 0;
}

unsigned long f4memoLenVB(FIELD4* f) {
  if (!f) return 0;
  // Non-memo fields answer with their fixed length and raw bytes.
  if (f->def->type != 'M') return f->def->len;
  EnsureMemo(f);
  return f->memo.size();
}

const char* f4memoPtr(FIELD4* f) {
  if (!f) return nullptr;
  if (f->def->type != 'M') return FieldBytes(f);
  EnsureMemo(f);
  return f->memo.c_str();
}

int f4memoIn(FIELD4* f, const char* record, std::string* out) {
  if (!f || !record || !out || f->def->type != 'M') return e4parm;
  out->clear();
  const DATA4* d = f->data;
  // No memo file gives 0 with an empty `out`, as EnsureMemo gives for the current record.
  if (!d->memo) return 0;  // as the current record's: no memo file, nothing to read
  uint32_t block = 0;
  if (!MemoBlockOf(f, record + f->def->offset, &block)) return e4data;
  // Reads through ReadShared and maps its status with ErrorOf, so nothing is recorded on the
  // handle.
  const xb::Status s = d->memo->ReadShared(block, out);
  return ErrorOf(Op::kRead, s);
}

int f4memoError(FIELD4* f) {
  if (!f || f->def->type != 'M') return 0;
  EnsureMemo(f);
  return f->memoError;
}

char* f4ptr(FIELD4* f) { return f ? FieldBytes(f) : nullptr; }
const char* f4ptrIn(FIELD4* f, const char* record) { return f && record ? record + f->def->offset : nullptr; }
const char* d4record(DATA4* d) { return d ? d->rec.data() : nullptr; }
int f4len_v(FIELD4* f) { return f ? f->def->len : 0; }
// Only N and F report decimals; other types give 0 whatever their definition holds.
int f4decimals(FIELD4* f) { return f && (f->def->type == 'N' || f->def->type == 'F') ? f->def->dec : 0; }
const char* f4name(FIELD4* f) { return f ? f->def->name.c_str() : nullptr; }

int date4format(const char* date, char* result, const char* picture) {
  if (!result || !picture) return e4parm;
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char d[8];
  // A date shorter than 8 characters is padded with spaces, so it fails the digit check and every
  // date part comes out blank.
  const size_t dlen = date ? strnlen(date, 8) : 0;
  std::memset(d, ' ', sizeof d);
  if (dlen > 0) std::memcpy(d, date, dlen);
  bool valid = true;
  for (char c : d) valid = valid && c >= '0' && c <= '9';
  const size_t plen = std::strlen(picture);
  size_t i = 0;
  while (i < plen) {
    const char c = xb::AsciiUpper(picture[i]);
    size_t run = 1;
    while (i + run < plen && xb::AsciiUpper(picture[i + run]) == c) ++run;
    // Each picture character maps to the same offset in result, so the output has exactly
    // strlen(picture) characters.
    char* out = result + i;
    if (c == 'Y' || c == 'C') {
      // C and Y together make the year: CCYY or YYYY four digits, YY the last two.
      size_t total = run;
      if (c == 'C') {
        while (i + total < plen && xb::AsciiUpper(picture[i + total]) == 'Y') ++total;
      }
      for (size_t k = 0; k < total; ++k) {
        // total 4 copies digits 0 to 3. YY (total 2) copies digits 2 and 3. A fifth Y and beyond
        // gives a blank, and a single Y gives digit 3.
        const size_t src = total >= 4 ? (k < 4 ? k : 4) : 4 - total + k;
        out[k] = (valid && src < 4) ? d[src] : ' ';
      }
      run = total;
    } else if (c == 'M' && run >= 3) {
      const int m = valid ? (d[4] - '0') * 10 + (d[5] - '0') : 0;
      // MMM and longer give the three-letter month name, then blanks. A month outside 1 to 12
      // gives all blanks.
      for (size_t k = 0; k < run; ++k) out[k] = (m >= 1 && m <= 12 && k < 3) ? kMonths[m - 1][k] : ' ';
    } else if (c == 'M' || c == 'D') {
      const size_t at = c == 'M' ? 4 : 6;
      // Two digits for MM or DD, then blanks for extra letters; a single M or D gives only the
      // first digit.
      for (size_t k = 0; k < run; ++k) out[k] = (valid && k < 2) ? d[at + k] : ' ';
    } else {
      std::memcpy(out, picture + i, run);
    }
    i += run;
  }
  result[plen] = '\0';
  return 0;
}

int u4ncpy(char* dest, const char* src, unsigned size) {
  if (!dest || size == 0) return 0;
  // A null src copies nothing but still ends dest with NUL. size 0 writes nothing at all.
  const size_t n = src ? strnlen(src, size - 1) : 0;
  if (n > 0) std::memcpy(dest, src, n);
  dest[n] = '\0';
  return static_cast<int>(n);
}

void u4memCpy(void* dest, const void* src, unsigned len) {
  // memmove, so the two ranges may overlap.
  if (dest && src && len > 0) std::memmove(dest, src, len);
}

long f4decimalComma(FIELD4* f, const char* bytes) {
  if (!f || !bytes) return -1;
  const size_t at = xb::DecimalCommaAt(bytes, f->def->len, static_cast<unsigned>(f4decimals(f)));
  // Turns DecimalCommaAt's no-comma value into -1.
  return at == xb::kNoDecimalComma ? -1 : static_cast<long>(at);
}

void u4upper(char* text, unsigned len) {
  // A null text does nothing.
  for (unsigned i = 0; text && i < len; ++i) text[i] = xb::Upper1252(text[i]);
}

unsigned u4leadingSpaces(const char* text, unsigned len) {
  // A null text counts as 0 spaces.
  return text ? static_cast<unsigned>(xb::LeadingSpaces(text, len)) : 0;
}
