// The layering check: what the compiler and the linker see of each object, held against
// the table of cmake/Layering.cmake (which states the rules).
//
//   check_layering <source dir> <build dir> <table> <objects> <nm> [<objects checked elsewhere>]
//
// <table> has a line per folder: the folder, then the folders it may use besides itself;
// the lines beginning with "!" carry the lists of Layering.cmake of that name. <objects>
// lists the object files, one a line; those of the last file take part but are reported
// by another run of the check. An object belongs to the folder of its source (the
// longest folder that prefixes it); a generated source (moc, resources) to the folder of
// its library's other sources. The headers an object opened are Ninja's dependency log
// (.ninja_deps); where one is wrong, the object's compile command (compile_commands.json)
// is run again through the preprocessor to name the include line that brought it in.
// Prints each wrong use once, with the page and section stating its rule, and exits 1;
// 0 when there is none.

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Whether a pattern ("*" at the end matching any rest) matches the name.
bool Matches(const std::vector<std::string>& patterns, const std::string& name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    return !p.empty() && p.back() == '*' ? name.compare(0, p.size() - 1, p, 0, p.size() - 1) == 0 : name == p;
  });
}

struct Table {
  std::map<std::string, std::set<std::string>> uses;  // folder -> the folders it may use
  std::set<std::string> fileLayer, fileFree, surface, inside;
  std::vector<std::string> fileAllowed, surfaceSymbols;
  std::string surfaceFolder;

  // The folder of a path relative to the source tree: the longest folder prefixing it,
  // else its first part.
  std::string FolderOf(const std::string& path) const {
    std::string best;
    for (const auto& [folder, unused] : uses) {
      if (folder.size() > best.size() && path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
          path[folder.size()] == '/') {
        best = folder;
      }
    }
    return best.empty() ? path.substr(0, path.find('/')) : best;
  }
  // A thunk is allowed with the member it adjusts for.
  bool FileAllowed(std::string name) const {
    for (const std::string thunk : {"non-virtual thunk to ", "virtual thunk to "}) {
      if (name.rfind(thunk, 0) == 0) name.erase(0, thunk.size());
    }
    return Matches(fileAllowed, name);
  }
  // An object of `from` uses the surface's folder only through its surface.
  bool BehindSurface(const std::string& from) const {
    return !surfaceFolder.empty() && from != surfaceFolder && inside.count(from) == 0;
  }
  bool Allows(const std::string& from, const std::string& to) const {
    if (from == to) return true;
    const auto it = uses.find(from);
    return it != uses.end() && it->second.count(to) != 0;
  }
};

Table ReadTable(const fs::path& file) {
  Table table;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string folder, to;
    if (!(words >> folder)) continue;
    const std::map<std::string, std::vector<std::string>*> patterns = {
        {"!file-allowed", &table.fileAllowed}, {"!surface-symbol", &table.surfaceSymbols}};
    if (const auto it = patterns.find(folder); it != patterns.end()) {
      std::string pattern;
      std::getline(words >> std::ws, pattern);
      it->second->push_back(pattern);
      continue;
    }
    const std::map<std::string, std::set<std::string>*> lists = {
        {"!file-layer", &table.fileLayer}, {"!file-free", &table.fileFree}, {"!surface", &table.surface},
        {"!inside", &table.inside}};
    const auto list = lists.find(folder);
    std::set<std::string>& uses = list != lists.end() ? *list->second : table.uses[folder];
    while (words >> to) uses.insert(to);
  }
  if (!table.surface.empty()) table.surfaceFolder = table.FolderOf(*table.surface.begin());
  return table;
}

// Ninja's dependency log: per output (as build.ninja names it, relative to the build
// folder), the files its last build read. Records end at the first one not whole (a
// build may be appending meanwhile); nothing is written.
std::unordered_map<std::string, std::vector<std::string>> ReadDepsLog(const fs::path& file) {
  std::unordered_map<std::string, std::vector<std::string>> deps;
  std::ifstream in(file, std::ios::binary);
  const std::string signature = "# ninjadeps\n";
  std::string head(signature.size(), '\0');
  int32_t version = 0;
  if (!in.read(head.data(), static_cast<std::streamsize>(head.size())) || head != signature ||
      !in.read(reinterpret_cast<char*>(&version), 4) || (version != 3 && version != 4)) {
    return deps;
  }
  const size_t mtimeWords = version == 4 ? 2 : 1;
  std::vector<std::string> paths;
  std::unordered_map<int32_t, std::vector<int32_t>> inputs;  // by output id, the last record
  std::vector<uint32_t> words;
  for (uint32_t header = 0; in.read(reinterpret_cast<char*>(&header), 4);) {
    const bool isDeps = (header >> 31) != 0;
    const uint32_t size = header & 0x7FFFFFFFu;
    if (size % 4 != 0 || size < 4 || size > (1u << 19)) break;
    words.resize(size / 4);
    if (!in.read(reinterpret_cast<char*>(words.data()), size)) break;
    if (isDeps) {
      if (words.size() < 1 + mtimeWords) break;
      inputs[static_cast<int32_t>(words[0])].assign(words.begin() + 1 + static_cast<std::ptrdiff_t>(mtimeWords),
                                                    words.end());
    } else {
      std::string path(reinterpret_cast<const char*>(words.data()), size - 4);
      while (!path.empty() && path.back() == '\0') path.pop_back();
      if (~words.back() != paths.size()) break;  // the checksum is the complement of the id
      paths.push_back(std::move(path));
    }
  }
  for (const auto& [out, ids] : inputs) {
    if (out < 0 || static_cast<size_t>(out) >= paths.size()) continue;
    std::vector<std::string>& files = deps[paths[static_cast<size_t>(out)]];
    for (const int32_t id : ids) {
      if (id >= 0 && static_cast<size_t>(id) < paths.size()) files.push_back(paths[static_cast<size_t>(id)]);
    }
  }
  return deps;
}

std::string Demangled(const std::string& name) {
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> text(abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status), std::free);
  return status == 0 && text ? text.get() : name;
}

// Runs a shell command, handing each line of its output (without the newline) to `line`;
// whether it ran and ended with 0.
template <class Line>
bool EachLine(const std::string& command, Line line) {
  std::unique_ptr<FILE, int (*)(FILE*)> out(popen(command.c_str(), "r"), pclose);
  if (!out) return false;
  std::string text;
  for (char buffer[4096]; std::fgets(buffer, sizeof buffer, out.get()) != nullptr;) {
    text += buffer;
    if (text.back() != '\n') continue;
    text.pop_back();
    line(text);
    text.clear();
  }
  return pclose(out.release()) == 0;
}

// The text of a quoted string (JSON's, or a line marker's) from just after its opening
// quote; `at` moves past the closing one.
std::string Unquoted(const std::string& text, size_t& at) {
  std::string out;
  while (at < text.size() && text[at] != '"') {
    char c = text[at++];
    if (c == '\\' && at < text.size()) {
      c = text[at++];
      if (c == 'n') c = '\n';
      if (c == 't') c = '\t';
    }
    out += c;
  }
  ++at;
  return out;
}

// Per object (as Ninja names it): the command that compiled it, as a shell line run in
// its folder, from CMake's compile_commands.json.
std::unordered_map<std::string, std::string> ReadCompileCommands(const fs::path& file, const fs::path& buildDir) {
  std::ifstream in(file);
  std::stringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  std::unordered_map<std::string, std::string> commands;
  std::string directory, command, other;
  for (size_t at = text.find('"'); at != std::string::npos; at = text.find('"', at)) {
    ++at;
    const std::string key = Unquoted(text, at);
    at = text.find_first_not_of(": \n", at);
    if (at == std::string::npos || text[at] != '"') continue;
    ++at;
    (key == "directory" ? directory : key == "command" ? command : other) = Unquoted(text, at);
    const size_t o = command.find(" -o ");
    if (directory.empty() || o == std::string::npos) continue;
    const size_t end = std::min(command.find(' ', o + 4), command.size());
    const fs::path output = (fs::path(directory) / command.substr(o + 4, end - o - 4)).lexically_normal();
    const std::string name = output.lexically_relative(buildDir).generic_string();
    commands[name] = "cd '" + directory + "' && " + command;
    directory.clear();
    command.clear();
  }
  return commands;
}

// "<file>:<line>: <directive>", the directive that ends at a line of a file as written,
// its continued lines joined.
std::string DirectiveAt(const fs::path& file, const std::string& name, long number) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; static_cast<long>(lines.size()) < number && std::getline(in, line);) lines.push_back(line);
  size_t first = lines.size();
  while (first > 1 && !lines[first - 2].empty() && lines[first - 2].back() == '\\') --first;
  std::string directive;
  for (size_t at = first; at != 0 && at <= lines.size(); ++at) {
    std::string line = lines[at - 1];
    if (!line.empty() && line.back() == '\\') line.pop_back();
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    directive += (directive.empty() ? "" : " ") + line.substr(start, line.find_last_not_of(" \t") + 1 - start);
  }
  return name + ":" + std::to_string(first) + ": " + directive;
}

// A replaceable allocation function: the C++ library's, wherever else it is defined.
bool Replaceable(const std::string& name) {
  return name.rfind("_Znw", 0) == 0 || name.rfind("_Zna", 0) == 0 || name.rfind("_Zdl", 0) == 0 ||
         name.rfind("_Zda", 0) == 0;
}

// `inner` below `outer`, as a relative path; empty when it is not.
std::string Below(const fs::path& inner, const fs::path& outer) {
  const fs::path rel = inner.lexically_relative(outer);
  if (rel.empty() || *rel.begin() == "..") return {};
  return rel.generic_string();
}

struct Object {
  std::string ninjaPath;  // relative to the build folder
  std::string source;     // relative to the source folder
  std::string folder;
  bool reported = true;  // false: another run of the check reports its wrong uses
};

// The source of an object CMake built: <dir>/CMakeFiles/<target>.dir/<source>.o.
std::string SourceOf(const std::string& ninjaPath) {
  const std::string marker = "CMakeFiles/";
  const size_t at = ninjaPath.rfind(marker, ninjaPath.find(".dir/"));
  const size_t dir = ninjaPath.find(".dir/", at);
  if (at == std::string::npos || dir == std::string::npos) return ninjaPath;
  std::string source = ninjaPath.substr(0, at) + ninjaPath.substr(dir + 5);
  if (source.size() > 2 && source.compare(source.size() - 2, 2, ".o") == 0) source.resize(source.size() - 2);
  return source;
}

// "<surface headers> of <their folder>", as the wrong uses of the surface's folder name it.
std::string SurfaceText(const Table& table) {
  std::string text;
  for (const std::string& header : table.surface) text += (text.empty() ? "" : ", ") + header;
  return text + " of " + table.surfaceFolder;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6 && argc != 7) {
    std::cerr << "usage: check_layering <source dir> <build dir> <table> <objects> <nm> [<objects checked elsewhere>]\n";
    return 2;
  }
  const fs::path sourceDir = fs::weakly_canonical(argv[1]);
  const fs::path buildDir = fs::weakly_canonical(argv[2]);
  const Table table = ReadTable(argv[3]);
  const std::string objectsFile = argv[4];

  std::set<std::string> elsewhere;  // by absolute path
  if (argc == 7) {
    std::ifstream in(argv[6]);
    for (std::string line; std::getline(in, line);) elsewhere.insert(fs::path(line).lexically_normal().string());
  }
  std::vector<Object> objects;
  std::unordered_map<std::string, size_t> objectIndex;  // by absolute path
  {
    std::ifstream in(objectsFile);
    for (std::string line; std::getline(in, line);) {
      if (line.empty()) continue;
      Object o;
      o.ninjaPath = Below(fs::path(line).lexically_normal(), buildDir);
      if (o.ninjaPath.empty()) o.ninjaPath = line;
      o.source = SourceOf(o.ninjaPath);
      o.folder = table.FolderOf(o.source);
      o.reported = elsewhere.count(fs::path(line).lexically_normal().string()) == 0;
      objectIndex.emplace(fs::path(line).lexically_normal().string(), objects.size());
      objects.push_back(std::move(o));
    }
  }
  // A generated source (moc, resources) is of the folder of its library's own sources.
  std::map<std::string, std::string> libraryFolder;  // by the objects' folder in the build
  const auto library = [](const Object& o) { return o.ninjaPath.substr(0, o.ninjaPath.find(".dir/")); };
  for (const Object& o : objects) {
    if (fs::exists(sourceDir / o.source)) libraryFolder.emplace(library(o), o.folder);
  }
  for (Object& o : objects) {
    const auto it = libraryFolder.find(library(o));
    if (!fs::exists(sourceDir / o.source) && it != libraryFolder.end()) o.folder = it->second;
  }
  // Each wrong use once, with the page and section stating the rule.
  std::set<std::string> wrong;
  const auto report = [&](const Object& o, const std::string& what, const char* section) {
    if (o.reported) wrong.insert(o.source + ": " + what + " (see docs/architecture.md, " + section + ")");
  };

  // What the compiler opened.
  const auto deps = ReadDepsLog(buildDir / ".ninja_deps");
  // A file as the log or the preprocessor names it (relative to the build folder).
  const auto pathOf = [&](const std::string& file) {
    const fs::path p(file);
    return (p.is_relative() ? buildDir / p : p).lexically_normal();
  };
  // Per file as they name it: its path in the source tree and its folder; empty for a
  // file that is not ours.
  std::unordered_map<std::string, std::pair<std::string, std::string>> ours;
  const auto ourFile = [&](const std::string& file) -> const std::pair<std::string, std::string>& {
    auto [it, added] = ours.try_emplace(file);
    if (added) {
      const fs::path p = pathOf(file);
      if (Below(p, buildDir).empty()) it->second.first = Below(p, sourceDir);
      if (!it->second.first.empty()) it->second.second = table.FolderOf(it->second.first);
    }
    return it->second;
  };
  const auto compiles = ReadCompileCommands(buildDir / "compile_commands.json", buildDir);
  for (const Object& o : objects) {
    const auto it = deps.find(o.ninjaPath);
    if (it == deps.end()) {
      report(o, "no record of the files its compile opened (build with Ninja)", "Layers");
      continue;
    }
    std::map<std::string, std::string> wrongFiles;  // by path in the tree: the rule it breaks
    for (const std::string& file : it->second) {
      const auto& [rel, to] = ourFile(file);
      if (rel.empty()) continue;
      if (!table.Allows(o.folder, to)) {
        wrongFiles[rel] = o.folder + " may not use " + to;
      } else if (to == table.surfaceFolder && table.BehindSurface(o.folder) && table.surface.count(rel) == 0) {
        wrongFiles[rel] = o.folder + " may use only " + SurfaceText(table);
      }
    }
    if (wrongFiles.empty() || !o.reported) continue;
    // The include lines that brought them in, each once: the files a wrong one includes
    // go with it.
    const auto compile = compiles.find(o.ninjaPath);
    const size_t output = compile == compiles.end() ? std::string::npos : compile->second.find(" -o " + o.ninjaPath);
    if (output == std::string::npos) {
      std::cerr << "check_layering: no compile command of " << o.ninjaPath << " in compile_commands.json\n";
      return 2;
    }
    const std::string& command = compile->second;
    struct Frame {
      std::string file;  // as the compiler names it
      long line;
      bool belowWrong;
    };
    std::vector<Frame> frames;
    std::set<std::string> entered;
    const bool preprocessed = EachLine(
        command.substr(0, output) + " -E -o -" + command.substr(output + 4 + o.ninjaPath.size()) + " 2>/dev/null",
        [&](const std::string& line) {
          if (line.size() < 3 || line[0] != '#' || line[1] != ' ' || !std::isdigit(static_cast<unsigned char>(line[2]))) {
            if (!frames.empty()) ++frames.back().line;
            return;
          }
          // A line marker: `# <line> "<file>" [1: entering it | 2: back in it]`.
          size_t at = line.find('"') + 1;
          const std::string file = Unquoted(line, at);
          const long number = std::strtol(line.c_str() + 2, nullptr, 10);
          const int flag = std::atoi(line.c_str() + std::min(at, line.size()));
          if (flag == 2 && !frames.empty()) frames.pop_back();
          if (flag == 1 && !frames.empty()) {
            const Frame& by = frames.back();
            const std::string& rel = ourFile(file).first;
            const auto wrong = rel.empty() ? wrongFiles.end() : wrongFiles.find(rel);
            if (wrong != wrongFiles.end()) entered.insert(rel);
            if (wrong != wrongFiles.end() && !by.belowWrong) {
              const std::string& byRel = ourFile(by.file).first;
              report(o,
                     "the compiler opened " + rel + " (" +
                         DirectiveAt(pathOf(by.file), byRel.empty() ? by.file : byRel, by.line) + "): " + wrong->second,
                     "Layers");
            }
            frames.push_back({file, number, by.belowWrong || wrong != wrongFiles.end()});
            return;
          }
          if (frames.empty()) frames.push_back({file, number, false});
          frames.back() = {file, number, frames.back().belowWrong};
        });
    if (!preprocessed) {
      std::cerr << "check_layering: cannot preprocess " << o.ninjaPath << " again: " << command << "\n";
      return 2;
    }
    // What the preprocessor did not enter again (__has_include) is named as opened.
    for (const auto& [rel, rule] : wrongFiles) {
      if (entered.count(rel) == 0) report(o, "the compiler opened " + rel + ": " + rule, "Layers");
    }
  }

  // What the objects' symbols resolve to.
  const std::string command = std::string(argv[5]) + " -P -A @" + objectsFile;
  // Per symbol: the first object defining it and the folders that do (by their place
  // among the objects' folders, a bit each).
  std::vector<std::string> folders;
  for (const Object& o : objects) {
    if (std::find(folders.begin(), folders.end(), o.folder) == folders.end()) folders.push_back(o.folder);
  }
  if (folders.size() > 64) {
    std::cerr << "check_layering: more than 64 folders\n";
    return 2;
  }
  const auto bit = [&](const std::string& folder) {
    return uint64_t{1} << (std::find(folders.begin(), folders.end(), folder) - folders.begin());
  };
  std::vector<uint64_t> own(objects.size()), allowed(objects.size());
  for (size_t i = 0; i < objects.size(); ++i) {
    own[i] = bit(objects[i].folder);
    for (const std::string& f : folders) {
      if (table.Allows(objects[i].folder, f)) allowed[i] |= bit(f);
    }
  }
  struct Definition {
    size_t first;
    uint64_t folders;
  };
  std::unordered_map<std::string, Definition> defined;
  std::vector<std::vector<std::string>> undefined(objects.size());
  std::string lastName;
  size_t object = objects.size();  // of lastName; objects.size(): not one of ours
  const bool listed = EachLine(command, [&](const std::string& line) {
    // "<object>: <name> <type> [<value> <size>]"
    const size_t colon = line.find(": ");
    const size_t space = line.find(' ', colon + 2);
    if (colon == std::string::npos || space == std::string::npos || space + 1 >= line.size() ||
        (space + 2 < line.size() && line[space + 2] != ' ')) {
      return;
    }
    if (line.compare(0, colon, lastName) != 0) {
      lastName = line.substr(0, colon);
      const auto it = objectIndex.find(fs::path(lastName).lexically_normal().string());
      object = it == objectIndex.end() ? objects.size() : it->second;
    }
    std::string name = line.substr(colon + 2, space - colon - 2);
    const char t = line[space + 1];
    if (object == objects.size()) return;
    if (t == 'U') {
      undefined[object].push_back(std::move(name));
    } else if (((t >= 'A' && t <= 'Z') || t == 'u' || t == 'i') && !Replaceable(name)) {  // global definitions
      defined.try_emplace(std::move(name), Definition{object, 0}).first->second.folders |= own[object];
    }
  });
  if (!listed) {
    std::cerr << "check_layering: " << command << " failed\n";
    return 2;
  }
  for (size_t i = 0; i < objects.size(); ++i) {
    const Object& o = objects[i];
    const bool aboveFileLayer = table.fileFree.count(o.folder) == 0 && table.fileLayer.count(o.source) == 0;
    for (const std::string& name : undefined[i]) {
      const auto by = defined.find(name);
      if (by == defined.end() && aboveFileLayer) {
        std::string shown = Demangled(name);
        if (!table.FileAllowed(shown)) {
          if (const size_t args = shown.find('('); args != std::string::npos) shown.resize(args);
          report(o, "uses " + shown + " of the system: " + o.folder + " may not use it above the file layer",
                 "The file layer");
        }
      }
      if (by == defined.end()) continue;
      const Object& definer = objects[by->second.first];
      if ((by->second.folders & allowed[i]) == 0) {
        report(o, "uses " + Demangled(name) + " of " + definer.source + ": " + o.folder + " may not use " + definer.folder,
               "Layers");
      } else if (definer.folder == table.surfaceFolder && table.BehindSurface(o.folder) &&
                 !Matches(table.surfaceSymbols, Demangled(name))) {
        report(o, "uses " + Demangled(name) + " of " + definer.source + ": " + o.folder + " may use only " +
                      SurfaceText(table), "Layers");
      }
    }
  }

  if (wrong.empty()) return 0;
  std::cerr << "Uses against the layering:\n";
  for (const std::string& w : wrong) std::cerr << "  " << w << "\n";
  return 1;
}
