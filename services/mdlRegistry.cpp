/*
 * Reads and writes registry string values through the ANSI API, and builds preference getters and
 * setters on kPrefKey under HKEY_CURRENT_USER. Text is stored in code page 1252 when it fits
 * there, otherwise as marked UTF-8; TextOf reverses this on read. REG_DWORD values are read back
 * as "&h" hex text. Numbers are saved as decimal text and parsed again on read. Two string helpers
 * pad text to a length and cut it at a stop character.
 */
#include "services/mdlRegistry.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "platform/runtime/Codepage.h"
#include "platform/runtime/Convert.h"

namespace mdlRegistry {

namespace {

// Read access plus every value and sub-key right.
constexpr REGSAM kReadAccess = 0x2003F;
// The value may grow between asking its size and reading it; ask again a few times.
constexpr int kReadAttempts = 3;

// Reads up to four bytes low byte first, walking from the last byte down. For example, bytes 2A 00
// 00 00 give "&h0000002A"; fewer bytes give a smaller number.
QString DwordText(const std::string& data) {
  std::uint32_t n = 0;
  for (size_t i = std::min<size_t>(data.size(), 4); i-- > 0;)
    n = (n << 8) | static_cast<unsigned char>(data[i]);
  return QStringLiteral("&h") + QStringLiteral("%1").arg(n, 8, 16, QLatin1Char('0')).toUpper();
}

// A text the code page cannot hold is stored as UTF-8 after a byte-order mark, so that every
// character comes back; the rest stays in the code page, as earlier builds read it.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string StoredText(const QString& text) {
  if (rt::FirstNonCp1252(text).isEmpty()) return rt::ToCp1252(text);
  return std::string(kUtf8Mark) + text.toUtf8().toStdString();
}

QString TextOf(std::string_view bytes) {
  if (bytes.substr(0, kUtf8Mark.size()) == kUtf8Mark) {
    bytes.remove_prefix(kUtf8Mark.size());
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  }
  return rt::FromCp1252(bytes);
}

}  // namespace

// Creates the key if it is missing. An empty valueName writes the key's default value. The stored
// size counts no terminating NUL.
bool RegSaveString(const QString& keyPath, const QString& data, const QString& valueName) {
  HKEY key{};
  if (RegCreateKeyA(HKEY_CURRENT_USER, rt::ToCp1252(keyPath).c_str(), &key) != ERROR_SUCCESS)
    return false;
  const std::string bytes = StoredText(data);
  const auto size = static_cast<DWORD>(bytes.size());
  const LONG rc =
      valueName.isEmpty()
          ? RegSetValueA(key, "", REG_SZ, bytes.c_str(), size)
          : RegSetValueExA(key, rt::ToCp1252(valueName).c_str(), 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(bytes.data()), size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS;
}

// On any open or read failure, value is cleared and false is returned. A type other than REG_SZ or
// REG_DWORD returns true and leaves value as passed.
bool RegGetString(HKEY hive, const QString& keyPath, const QString& valueName, QString& value) {
  HKEY key{};
  if (RegOpenKeyExA(hive, rt::ToCp1252(keyPath).c_str(), 0, kReadAccess, &key) != ERROR_SUCCESS) {
    value.clear();
    return false;
  }
  const std::string name = rt::ToCp1252(valueName);
  DWORD type = REG_NONE;
  std::string data;
  LONG rc = ERROR_MORE_DATA;
  // If the value grows between the size query and the read, ERROR_MORE_DATA starts another round.
  // If it is still returned after three rounds, the read fails.
  for (int attempt = 0; attempt < kReadAttempts && rc == ERROR_MORE_DATA; ++attempt) {
    DWORD size = 0;
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS) break;
    data.assign(size, '\0');
    rc = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                          &size);
    // The second call may report fewer bytes than were allocated.
    if (rc == ERROR_SUCCESS) data.resize(size);
  }
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS) {
    value.clear();
    return false;
  }

  if (type == REG_SZ) {
    // With a terminating NUL the text ends at the first NUL; without one it is all bytes.
    if (!data.empty() && data.back() == '\0') data.resize(data.find('\0'));
    value = TextOf(data);
  } else if (type == REG_DWORD) {
    value = DwordText(data);
  }
  return true;
}

void PrefSaveLong(const QString& valueName, int32_t value) {
  RegSaveString(QString::fromLatin1(kPrefKey), QString::number(value), valueName);
}

void PrefSaveString(const QString& valueName, const QString& value) {
  RegSaveString(QString::fromLatin1(kPrefKey), value, valueName);
}

// Returns 0 when the text does not parse or the rounded number lies outside int32. The negated
// comparison also rejects NaN, which fails both tests.
int32_t PrefGetLong(const QString& valueName) {
  const auto number = rt::ParseStored(PrefGetString(valueName));
  if (!number) return 0;
  const double rounded = rt::RoundHalfEven(*number);
  if (!(rounded >= std::numeric_limits<int32_t>::min() &&
        rounded <= std::numeric_limits<int32_t>::max()))
    return 0;
  return static_cast<int32_t>(rounded);
}

QString PrefGetString(const QString& valueName) {
  QString value;
  RegGetString(HKEY_CURRENT_USER, QString::fromLatin1(kPrefKey), valueName, value);
  return value;
}

// A negative length counts as 0. Longer text is cut to the length. Padding repeats fill's first
// character, on the right when side is 2 and on the left otherwise. For example, "ab", 5, "*x", 2
// gives "ab***".
QString StrPadToLength(const QString& text, int16_t length, const QString& fill, int32_t side) {
  const qsizetype target = std::max<qsizetype>(length, 0);
  if (text.size() >= target) return text.left(target);
  if (fill.isEmpty()) return text;
  const QString padding(target - text.size(), fill.front());
  return side == 2 ? text + padding : padding + text;
}

// Cuts stopChar to its first character in place, so the caller sees that change. For example,
// "abc;d" with ";" gives "abc". The whole text is returned when the character is absent or
// stopChar is empty.
QString StrUpToChar(const QString& text, QString& stopChar) {
  stopChar.truncate(1);
  if (stopChar.isEmpty()) return text;
  const qsizetype at = text.indexOf(stopChar.front());
  return at < 0 ? text : text.left(at);
}

}  // namespace mdlRegistry
