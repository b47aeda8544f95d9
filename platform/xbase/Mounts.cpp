#include "platform/xbase/Mounts.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>

namespace xb {

namespace {

// A mount table field with its octal escapes (\040 for a blank) undone.
std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    const auto octal = [&](size_t k) { return k < s.size() && s[k] >= '0' && s[k] <= '7'; };
    if (s[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 3), nullptr, 8));
      i += 3;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool HasOption(const std::string& options, std::string_view name) {
  std::istringstream in(options);
  for (std::string o; std::getline(in, o, ',');) {
    if (o == name) return true;
  }
  return false;
}

bool Under(const std::string& path, const std::string& point) {
  if (point == "/") return true;
  return path.compare(0, point.size(), point) == 0 && (path.size() == point.size() || path[point.size()] == '/');
}

bool KeepsLocksLocal(const std::string& type, const std::string& options) {
  if (type == "nfs" || type == "nfs4") {
    return HasOption(options, "nolock") || HasOption(options, "local_lock=all") ||
           HasOption(options, "local_lock=posix");
  }
  if (type == "cifs" || type == "smb3") return HasOption(options, "nobrl");
  // The kernel keeps a FUSE mount's locks unless its daemon takes them, which it cannot tell.
  return type == "fuse" || type.rfind("fuse.", 0) == 0;
}

}  // namespace

bool LocksStayLocal(const std::string& mountinfo, const std::string& path) {
  std::istringstream in(mountinfo);
  size_t deepest = 0;
  bool local = false;
  for (std::string line; std::getline(in, line);) {
    // id parent major:minor root mount-point options [optional fields] - type source super-options
    std::istringstream f(line);
    std::string skip, point, options, word, type, source, super;
    if (!(f >> skip >> skip >> skip >> skip >> point >> options)) continue;
    while (f >> word && word != "-") {
    }
    if (!(f >> type >> source)) continue;
    f >> super;
    point = Unescape(point);
    // A later mount on the same point covers the earlier one.
    if (!Under(path, point) || point.size() < deepest) continue;
    deepest = point.size();
    local = KeepsLocksLocal(type, options + "," + super);
  }
  return local;
}

bool LocksStayLocal(const std::string& path) {
  char real[PATH_MAX];
  const std::string at = ::realpath(path.c_str(), real) != nullptr ? std::string(real) : path;
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream table;
  table << in.rdbuf();
  return LocksStayLocal(table.str(), at);
}

}  // namespace xb
