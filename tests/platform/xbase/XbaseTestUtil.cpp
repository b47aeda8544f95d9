/*
 * Backs the engine tests' helpers: it copies fixture tables into scratch folders, reads and writes
 * whole files, edits index bytes through the engine's own page codec, parses the fixtures'
 * listings into static tables and wraps a CODE4 with the test settings. Items and ItemTags parse
 * their file on the first call and hand back the same table afterwards. WalkForward and
 * WalkBackward drive the selected order of an open table through d4top and d4skip.
 */
#include "tests/platform/xbase/XbaseTestUtil.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/xbase/CdxPage.h"
#include "tests/support/TestEnv.h"

namespace xbtest {

std::string FixtureDir() { return std::string(STOVREL_FIXTURES_DIR) + "/xbase"; }

std::string NewDir() { return testenv::NewTempDir(QStringLiteral("xb")).toStdString(); }

std::string CopyFixture(const std::string& name, const std::string& dir) {
  namespace fs = std::filesystem;
  // Each extension is copied only when the fixture has it, so a table without a memo or index file
  // is fine; the .dbf path is returned either way.
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) {
    const fs::path src = FixtureDir() + "/" + name + ext;
    if (!fs::exists(src)) continue;
    const fs::path dst = dir + "/" + name + ext;
    fs::copy_file(src, dst, fs::copy_options::overwrite_existing);
    // Owner read and write are set on the copy so a test can open it for writing even when the
    // fixture file is read-only.
    fs::permissions(dst, fs::perms::owner_read | fs::perms::owner_write);
  }
  return dir + "/" + name + ".dbf";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::pair<std::string, uint32_t> DropLastLeafEntry(std::string& bytes, size_t leaf, uint16_t keyLen, uint8_t filler) {
  // The page at byte offset `leaf` is decoded and encoded back in place; the caller passes the
  // tag's key length and filler.
  auto* page = reinterpret_cast<uint8_t*>(bytes.data()) + leaf;
  xb::cdx::Node n;
  std::string why;
  EXPECT_TRUE(xb::cdx::DecodeNode(page, keyLen, filler, &n, &why)) << why;
  EXPECT_TRUE(n.leaf() && n.count() > 1);
  // A page that is not a leaf, or that holds fewer than two entries, is left as it is and an empty
  // pair returned, so a leaf is never emptied.
  if (!n.leaf() || n.count() < 2) return {};
  // Key and record number are taken before Erase removes the entry.
  const std::pair<std::string, uint32_t> last{std::string(n.keyView(n.count() - 1)), n.recnos.back()};
  n.Erase(n.count() - 1);
  EXPECT_TRUE(xb::cdx::EncodeNode(n, filler, page));
  return last;
}

namespace {

std::vector<std::string> Split(const std::string& line, char sep) {
  std::vector<std::string> out;
  std::string cur;
  // Carriage returns are dropped so CRLF files split the same; "a,,b" gives three fields, the
  // middle one empty, and the last field is always pushed.
  for (char c : line) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

}  // namespace

const std::vector<ItemRow>& Items() {
  // The lambda runs once, on the first call; every later call returns the same vector.
  static const std::vector<ItemRow> rows = [] {
    std::vector<ItemRow> out;
    std::istringstream in(ReadFile(FixtureDir() + "/items.csv"));
    std::string line;
    std::getline(in, line);  // heading
    while (std::getline(in, line)) {
      if (line.empty()) continue;
      const std::vector<std::string> f = Split(line, ',');
      // Lines with fewer than 11 fields are skipped; a field that is not a number in column 0 or 9
      // makes stoul throw.
      if (f.size() < 11) continue;
      ItemRow r;
      r.recno = static_cast<uint32_t>(std::stoul(f[0]));
      r.deleted = f[1] == "1";
      r.id = f[2];
      r.code = f[3];
      r.name = f[4];
      r.qty = f[5];
      r.ddate = f[6];
      r.kind = f[7];
      r.flag = f[8];
      r.noteLen = std::stoul(f[9]);
      r.noteHead = f[10];
      out.push_back(std::move(r));
    }
    return out;
  }();
  return rows;
}

const std::map<std::string, TagListing>& ItemTags() {
  static const std::map<std::string, TagListing> tags = [] {
    std::map<std::string, TagListing> out;
    std::istringstream in(ReadFile(FixtureDir() + "/items-tags.txt"));
    std::string line;
    TagListing* cur = nullptr;
    while (std::getline(in, line)) {
      // Words are split on single blanks, so w[1] is the tag name and the last word the key count,
      // e.g. "tag NAME descending yes 42" gives keys 42 and descending true.
      if (line.rfind("tag ", 0) == 0) {
        const std::vector<std::string> w = Split(line, ' ');
        TagListing t;
        t.name = w[1];
        t.keys = std::stoul(w.back());
        // hasFor is false only when the line holds " for " followed by a second blank.
        t.hasFor = line.find(" for  ") == std::string::npos;
        for (size_t i = 0; i + 1 < w.size(); ++i) {
          if (w[i] == "descending") t.descending = w[i + 1] == "yes";
        }
        // The assignment yields the element stored in the map, so cur points there and the number
        // lines below append to it; a repeated name replaces the earlier listing.
        cur = &(out[t.name] = t);
      } else if (line.rfind("end ", 0) == 0) {
        cur = nullptr;
      } else if (cur) {
        for (const std::string& n : Split(line, ' ')) {
          if (!n.empty()) cur->order.push_back(static_cast<uint32_t>(std::stoul(n)));
        }
      }
    }
    return out;
  }();
  return tags;
}

std::string Text(FIELD4* f) {
  // The field's full width is copied, then only trailing blanks are cut; leading blanks stay.
  std::string s(f4ptr(f), static_cast<size_t>(f4len_v(f)));
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

xb::Env& TestEnv() {
  static xb::Env env;
  return env;
}

Engine::Engine(int attempts, int delayMs) : c_(d4init_v(&TestEnv())) {
  code4accessMode(c_, 0);
  code4readOnly(c_, 0);
  code4readLock(c_, 0);
  code4lockEnforce(c_, 1);
  code4lockDelay(c_, delayMs);
  code4lockAttempts(c_, attempts);
  code4optimizeWrite(c_, 0);
}

Engine::~Engine() { d4initUndo(c_); }

std::vector<uint32_t> WalkForward(DATA4* d) {
  std::vector<uint32_t> out;
  // A non-zero return from d4top or d4skip ends the walk, so an empty table gives an empty list.
  for (int r = d4top(d); r == 0; r = d4skip(d, 1)) out.push_back(static_cast<uint32_t>(d4recNo(d)));
  return out;
}

std::vector<uint32_t> WalkBackward(DATA4* d) {
  std::vector<uint32_t> out;
  d4top(d);
  // Skipping forward until it fails leaves the position past the last record, so the first
  // d4skip(-1) lands on the last one.
  while (d4skip(d, 1) == 0) {
  }
  for (int r = d4skip(d, -1); r == 0; r = d4skip(d, -1)) out.push_back(static_cast<uint32_t>(d4recNo(d)));
  return out;
}

}  // namespace xbtest
