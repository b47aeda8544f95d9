// Run hundreds of times by the kill tests: optimised even in a debug build.
#pragma GCC optimize("O2")
#include "tests/platform/xbase/RawCdx.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace rawcdx {

namespace {

// Pages are 512 bytes. Read accepts only multiples of this from 512 on; offset 0 holds the
// directory tag's header, which TagHeaders reads.
constexpr uint32_t kPage = 512;
// Marks the absence of a sibling in a page's left and right links. Read rejects it as an offset.
constexpr uint32_t kNone = 0xFFFFFFFF;

// Reads n bytes at `at`, least significant first, with no bounds check, so callers must stay
// within b. Example: bytes 01 02 with n 2 give 0x0201.
uint32_t Le(const std::string& b, size_t at, size_t n) {
  uint32_t v = 0;
  for (size_t i = n; i-- > 0;) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// Example: bytes 00 00 02 00 read as 0x00020000 little-endian, which the swap turns into 512.
uint32_t Be32(const std::string& b, size_t at) { return __builtin_bswap32(Le(b, at, 4)); }

}  // namespace

// A header too short for its 16 bytes leaves root_ and keyLen_ unread. Trailing bytes dropped from
// leaf keys come back as NUL for numeric tags and as spaces otherwise.
Tag::Tag(const std::string& bytes, uint32_t header, bool numeric) : bytes_(bytes), filler_(numeric ? '\0' : ' ') {
  if (uint64_t(header) + 16 > bytes.size()) return;
  root_ = Le(bytes, header, 4);
  keyLen_ = static_cast<uint16_t>(Le(bytes, header + 12, 2));
}

const Tag::Page* Tag::Read(uint32_t off, std::string* problem) {
  // A page decoded once is served from pages_ after that; a page that fails to decode is not
  // stored, so it is tried again.
  if (const auto it = pages_.find(off); it != pages_.end()) return &it->second;
  if (off == kNone || off % kPage != 0 || off < kPage || uint64_t(off) + kPage > bytes_.size() || keyLen_ == 0) {
    *problem += " page " + std::to_string(off) + " lies outside the file;";
    return nullptr;
  }
  Page p;
  const uint32_t attr = Le(bytes_, off, 2), count = Le(bytes_, off + 2, 2);
  // Bit 2 of the attribute marks a leaf; left and right are the sibling links.
  p.left = Le(bytes_, off + 4, 4), p.right = Le(bytes_, off + 8, 4), p.leaf = (attr & 2) != 0;
  if (!p.leaf) {
    // Interior entries are keyLen_ key bytes, then a big-endian record number and a big-endian
    // child offset, starting at byte 12. Example: keyLen_ 10 gives 18-byte entries, at most 27 to
    // a page, since 12 + 27 * 18 = 498.
    if (12 + uint64_t(count) * (keyLen_ + 8u) > kPage) {
      *problem += " page " + std::to_string(off) + " holds too many keys;";
      return nullptr;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = off + 12 + size_t(i) * (keyLen_ + 8u);
      p.entries.emplace_back(bytes_.substr(at, keyLen_), Be32(bytes_, at + keyLen_));
      p.children.push_back(Be32(bytes_, at + keyLen_ + 4));
    }
  } else {
    // From byte 14 a leaf states how its packed entries split: the record-number mask, the
    // duplicate and trailing-count masks, their bit widths, and at byte 23 the size of each entry.
    const uint32_t recMask = Le(bytes_, off + 14, 4), dupMask = Le(bytes_, off + 18, 1), trailMask = Le(bytes_, off + 19, 1);
    const uint32_t recBits = Le(bytes_, off + 20, 1), dupBits = Le(bytes_, off + 21, 1), entryBytes = Le(bytes_, off + 23, 1);
    size_t keysAt = kPage;  // the key bytes run down from the page's end
    std::string prev;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t at = 24 + size_t(i) * entryBytes;
      // Entries run up from byte 24 while key bytes run down from the page's end, and the two must
      // not overlap.
      if (entryBytes == 0 || entryBytes > 8 || at + entryBytes > keysAt) {
        *problem += " leaf " + std::to_string(off) + " does not decode;";
        return nullptr;
      }
      uint64_t v = 0;
      for (size_t k = entryBytes; k-- > 0;) v = v << 8 | static_cast<uint8_t>(bytes_[off + at + k]);
      const uint32_t recno = uint32_t(v) & recMask;
      // Each little-endian entry holds the record number in its low recBits, then the count of
      // leading bytes shared with the previous key, then the count of trailing fillers dropped.
      const uint32_t dup = uint32_t(v >> recBits) & dupMask, trail = uint32_t(v >> (recBits + dupBits)) & trailMask;
      // dup may not exceed the previous key's length, so a leaf's first entry must have dup 0.
      if (dup + trail > keyLen_ || dup > prev.size() || keysAt < at + entryBytes + (keyLen_ - dup - trail)) {
        *problem += " leaf " + std::to_string(off) + " does not decode;";
        return nullptr;
      }
      const size_t stored = keyLen_ - dup - trail;
      keysAt -= stored;
      // Example: with keyLen_ 8, a previous key starting ABC, dup 3 and trail 2, 3 bytes are taken
      // from just below keysAt, and the key is ABC, then those 3 bytes, then 2 fillers.
      std::string key = prev.substr(0, dup) + bytes_.substr(off + keysAt, stored) + std::string(trail, filler_);
      prev = key;
      p.entries.emplace_back(std::move(key), recno);
    }
  }
  return &pages_.emplace(off, std::move(p)).first->second;
}

// Gathers the entries in (lo, hi] that a bounded descent can reach. Child i takes the keys after
// separator i-1 up to separator i; the first child starts at lo, the last child runs up to hi, and
// each range is narrowed to the caller's range. An entry placed in a child outside these bounds is
// left out.
void Tag::Collect(uint32_t off, const Entry* lo, const Entry* hi, int depth, std::vector<Entry>* out,
                  std::string* problem) {
  const Page* p = Read(off, problem);
  if (!p || depth > 32) return;
  if (p->leaf) {
    for (const Entry& e : p->entries) {
      if ((!lo || *lo < e) && (!hi || !(*hi < e))) out->push_back(e);
    }
    return;
  }
  for (size_t i = 0; i < p->children.size(); ++i) {
    // Each parent's entry is its child's greatest entry: other programs check it on
    // every descent and stop where it is not.
    const Page* child = Read(p->children[i], problem);
    if (child && (child->entries.empty() || child->entries.back() != p->entries[i])) {
      *problem += " separator " + std::to_string(i) + " of page " + std::to_string(off) + " is not its child's last entry;";
    }
    const Entry* childLo = i ? &p->entries[i - 1] : lo;
    const Entry* childHi = i + 1 < p->children.size() ? &p->entries[i] : hi;
    // Once a child's lower bound reaches hi, no later child can hold an entry in range.
    if (childLo && hi && !(*childLo < *hi)) break;
    Collect(p->children[i], childLo && lo && *childLo < *lo ? lo : childLo,
            childHi && hi && *hi < *childHi ? hi : childHi, depth + 1, out, problem);
  }
}

std::vector<Entry> Tag::Found(std::string* problem) {
  std::vector<Entry> out;
  Collect(root_, nullptr, nullptr, 0, &out, problem);
  return out;
}

// Descends by first children to the leftmost leaf, then follows right links. The hops are bounded
// by the file's page count, so a link cycle ends. Entries out of order are reported and still
// kept.
std::vector<Entry> Tag::Walk(std::string* problem) {
  std::vector<Entry> out;
  uint32_t off = root_;
  const Page* p = nullptr;
  for (int depth = 0; depth < 32; ++depth) {
    if (!(p = Read(off, problem)) || p->leaf) break;
    if (p->children.empty()) return out;
    off = p->children.front();
  }
  for (size_t hops = 0; p && p->leaf && hops <= bytes_.size() / kPage; ++hops) {
    for (const Entry& e : p->entries) {
      if (!out.empty() && !(out.back() < e)) *problem += " walk out of order at record " + std::to_string(e.second) + ";";
      out.push_back(e);
    }
    if (p->right == kNone || p->right == 0) return out;
    p = Read(p->right, problem);
  }
  if (p && !p->leaf) *problem += " a leaf links to a page that is no leaf;";
  return out;
}

// Checks the subtree at off depth first, adding each page's offset to its depth's list in
// left-to-right order and leaving its greatest entry in last. It returns false only where a page
// cannot be read or the depth passes 32, and that ends the whole check.
bool Tag::Check(uint32_t off, size_t depth, std::vector<std::vector<uint32_t>>* levels, Entry* last,
                std::string* problem) {
  const Page* p = Read(off, problem);
  if (!p || depth > 32) return false;
  if (levels->size() <= depth) levels->resize(depth + 1);
  (*levels)[depth].push_back(off);
  if (!std::is_sorted(p->entries.begin(), p->entries.end()) ||
      std::adjacent_find(p->entries.begin(), p->entries.end()) != p->entries.end()) {
    *problem += " keys out of order in page " + std::to_string(off) + ";";
  }
  if (p->leaf && p->entries.empty() && depth > 0) *problem += " empty leaf " + std::to_string(off) + ";";
  for (size_t i = 0; i < p->children.size(); ++i) {
    Entry childLast;
    if (!Check(p->children[i], depth + 1, levels, &childLast, problem)) return false;
    if (p->entries[i] != childLast) {
      *problem += " separator " + std::to_string(i) + " of page " + std::to_string(off) + " is not its child's last entry;";
    }
  }
  if (!p->entries.empty()) *last = p->entries.back();
  return true;
}

// After Check, each level's pages must link to their neighbours in the order Check met them, with
// the ends linking to kNone. Leaves must lie only on the deepest level. Example: a level of 1024,
// 1536, 2048 needs 1536 to link left to 1024 and right to 2048.
std::string Tag::Whole() {
  std::string problem;
  std::vector<std::vector<uint32_t>> levels;
  Entry last;
  if (!Check(root_, 0, &levels, &last, &problem)) return problem + " the tree cannot be read";
  for (size_t d = 0; d < levels.size(); ++d) {
    const auto& level = levels[d];
    for (size_t j = 0; j < level.size(); ++j) {
      const Page* p = Read(level[j], &problem);
      const uint32_t left = j ? level[j - 1] : kNone, right = j + 1 < level.size() ? level[j + 1] : kNone;
      if (p && (p->left != left || p->right != right)) {
        problem += " sibling links of page " + std::to_string(level[j]) + " are wrong;";
      }
      if (p && p->leaf != (d + 1 == levels.size())) problem += " leaves at different depths;";
    }
  }
  Walk(&problem);
  return problem;
}

// Descends from the tag's root while the leaf bit in a page's first byte is clear. at throws for a
// tag that is not in the directory.
size_t FirstLeaf(const std::string& bytes, const std::string& tag) {
  size_t leaf = Le(bytes, TagHeaders(bytes).at(tag), 4);
  while ((uint8_t(bytes[leaf]) & 2) == 0) leaf = Be32(bytes, leaf + 12 + 8 + 4);
  return leaf;
}

// The directory is itself a tag with its header at offset 0. Its keys are tag names with their
// padding stripped, and its record numbers are the offsets of the tags' headers. Any problem in
// its walk empties the map, so every tag then reads as absent.
std::map<std::string, uint32_t> TagHeaders(const std::string& bytes) {
  std::map<std::string, uint32_t> tags;
  Tag dir(bytes, 0, false);
  std::string problem;
  for (const Entry& e : dir.Walk(&problem)) {
    std::string name = e.first;
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    tags[name] = e.second;
  }
  if (!problem.empty()) tags.clear();
  return tags;
}

// Overwrites the tag's root page with 512 copies of one byte. Returns false where the tag is not
// in the directory or its header lies past the file's end.
bool ScribbleRoot(const std::string& path, const std::string& tag) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::map<std::string, uint32_t> tags = TagHeaders(bytes);
  const auto it = tags.find(tag);
  if (it == tags.end() || it->second + 4 > bytes.size()) return false;
  uint32_t root = 0;
  // The root offset is the header's first 4 bytes, little-endian, as Le reads them.
  for (int i = 3; i >= 0; --i) root = root << 8 | static_cast<uint8_t>(bytes[it->second + static_cast<uint32_t>(i)]);
  // Reading to the end set the stream's eof and fail flags; without clear, the seek and the write
  // would fail.
  f.clear();
  f.seekp(root);
  f.write(std::string(512, '\x5A').data(), 512);
  return f.good();
}

}  // namespace rawcdx
