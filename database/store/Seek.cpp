/*
 * Turns user text into seek keys in the engine's code page and runs tag selection and seeks on a
 * table. Every engine code goes through the session's Check, so a negative one throws. Upper
 * uppercases with the engine's own byte rule rather than Qt's.
 */
#include "database/store/Seek.h"

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Error.h"
#include "platform/xbase/Engine.h"

namespace store {

QString Upper(const QString& text) {
  std::string bytes = rt::ToCp1252(text);
  u4upper(bytes.data(), static_cast<unsigned>(bytes.size()));
  return rt::FromCp1252(bytes);
}

std::string WholeKey(const QString& key, bool upper) {
  const QString k = key.trimmed();
  if (k.isEmpty()) return {};
  std::string bytes = rt::ToCp1252(upper ? Upper(k) : k);
  // Keys are at most 240 bytes; the engine cuts a longer seek text to the key length.
  constexpr size_t kBeyondAnyKey = 256;
  // Padding past any key length makes the seek cover the whole key: "ab" becomes 256 bytes, so
  // only entries holding "ab" and then blanks match, not "abc".
  if (bytes.size() < kBeyondAnyKey) bytes.resize(kBeyondAnyKey, ' ');
  return bytes;
}

void SelectTag(const Session& s, DATA4* tb, const char* name) {
  TAG4* tag = d4tag(tb, name);
  if (tag == nullptr) {
    throw rt::VbError(e4tagName, QStringLiteral("d4tag"),
                      EngineCodeText(e4tagName) + QStringLiteral(": ") + rt::FromCp1252(name));
  }
  s.Check(d4tagSelect(tb, tag), "d4tagSelect", tb);
}

int SeekWhole(const Session& s, DATA4* tb, const std::string& wholeKey) {
  // An empty key answers end of file without a call to the engine.
  if (wholeKey.empty()) return r4eof;
  return s.Check(d4seek(tb, wholeKey.c_str()), "d4seek", tb);
}

int SeekNumber(const Session& s, DATA4* tb, double value) { return s.Check(d4seekDouble(tb, value), "d4seekDouble", tb); }

}  // namespace store
