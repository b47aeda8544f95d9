/*
 * Builds complete compact index files from entries given in any order. SortEntries checks a tag's
 * entries and orders them by key, then record number: a radix sort when record numbers ascend and
 * keys are at most 8 bytes, otherwise a comparison sort. BuildTree packs the sorted entries into
 * leaves and stacks interior levels on them until one root page remains. WriteIndexFile writes
 * each tag's header followed by its tree, then the tag directory, and the file header last. Page
 * offsets are 32-bit, so the file must stay below 4 GB.
 */
#include "platform/xbase/CdxBuild.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <utility>

namespace xb::cdx {

namespace {

// Directory keys are tag names blank-padded to this length; each directory entry's record number
// is the offset of that tag's header.
constexpr size_t kDirKeyLen = 10;
// The expression pool runs from byte 512 of a header to its end: 512 bytes for both expressions
// and their NULs.
constexpr size_t kPoolSize = kHeaderSize - 512;

// Writes the pages of one level (links, root flag) and returns their offsets.
std::vector<uint32_t> EmitLevel(std::vector<Node>& level, uint8_t filler, uint64_t base,
                                std::vector<uint8_t>* out) {
  // A level's pages are laid out one after another right after what out already holds; out's byte
  // 0 sits at file offset base. E.g. base 1536 with a 1024-byte header already in out puts the
  // first page at 2560 and the next at 3072.
  std::vector<uint32_t> pages(level.size());
  const uint64_t first = base + out->size();
  for (size_t j = 0; j < level.size(); ++j) pages[j] = uint32_t(first + j * kPageSize);
  out->resize(out->size() + level.size() * kPageSize);
  uint8_t* dst = out->data() + (first - base);
  for (size_t j = 0; j < level.size(); ++j, dst += kPageSize) {
    Node& n = level[j];
    n.left = j ? pages[j - 1] : kNone;
    n.right = j + 1 < level.size() ? pages[j + 1] : kNone;
    // A level of one page is the top of the tree, so it carries the root flag.
    if (level.size() == 1) n.attr |= kAttrRoot;
    EncodeNode(n, filler, dst);
  }
  return pages;
}

void PutHeader(uint8_t* h, uint32_t root, uint32_t counter, uint16_t keyLen, uint8_t options,
               bool descending, const std::string& keyExpr, const std::string& forExpr) {
  // Zeroing first supplies the NUL after each expression, and every field not set below.
  std::memset(h, 0, kHeaderSize);
  PutLE32(h, root);
  PutLE32(h + 4, kNone);
  PutLE32(h + 8, counter);
  PutLE16(h + 12, keyLen);
  h[14] = options;
  h[15] = 1;
  PutLE16(h + 16, uint16_t(kHeaderSize));
  PutLE16(h + 18, uint16_t(kPageSize));
  PutLE16(h + 502, descending ? 1 : 0);
  // The pool holds the key expression and the FOR expression, each with its NUL.
  const size_t keyBytes = keyExpr.size() + 1;
  // Pool descriptors: key expression length with its NUL, FOR length with its NUL, key offset 0,
  // FOR offset just after the key. E.g. "NAME" with no FOR gives 5, 1, 0, 5.
  PutLE16(h + 504, uint16_t(keyBytes));
  PutLE16(h + 506, uint16_t(forExpr.size() + 1));
  PutLE16(h + 508, 0);
  PutLE16(h + 510, uint16_t(keyBytes));
  std::memcpy(h + 512, keyExpr.data(), keyExpr.size());
  std::memcpy(h + 512 + keyBytes, forExpr.data(), forExpr.size());
}

bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kDirKeyLen) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0])) && name[0] != '_') return false;
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

}  // namespace

uint32_t BuildTree(const SortedEntries& e, uint16_t keyLen, uint8_t filler, uint64_t base, bool room,
                   std::vector<uint8_t>* out) {
  // With room, leaves are filled to 448 of 512 bytes, so a later insert need not split the page at
  // once.
  const size_t leafBytes = room ? kPageSize - kPageSize / 8 : kPageSize;
  std::vector<Node> level;
  auto fresh = [&](uint16_t attr) {
    Node n;
    n.attr = attr;
    n.keyLen = keyLen;
    return n;
  };
  Node cur = fresh(kAttrLeaf);
  // The greatest record number on the current leaf, at least 1; it sets the width of every packed
  // entry on that page.
  uint32_t maxRec = 1;
  size_t stored = 0;
  // The entry size of the greatest record number seen last: it seldom changes.
  uint32_t sizedFor = 0;
  size_t entryBytes = 0;
  for (size_t i = 0; i < e.count; ++i) {
    const uint8_t* k = e.keys + i * keyLen;
    const uint32_t r = e.recnos[i];
    // A key is stored compressed against the key before it on the same page, so its cost depends
    // on that neighbour.
    size_t s = StoredKeyBytes(cur.count() ? k - keyLen : nullptr, k, keyLen, filler);
    uint32_t mr = std::max(maxRec, r);
    if (mr != sizedFor) {
      sizedFor = mr;
      entryBytes = LeafEntryBytes(keyLen, mr);
    }
    // The page needs its header, one entry per key sized for the greatest record number including
    // this one, and the stored key bytes; a page always takes at least one entry.
    if (cur.count() && kLeafHeader + (cur.count() + 1) * entryBytes + stored + s > leafBytes) {
      level.push_back(std::move(cur));
      cur = fresh(kAttrLeaf);
      // The entry opens the new page, so its key is costed in full and the page's greatest record
      // number starts again from it.
      s = StoredKeyBytes(nullptr, k, keyLen, filler);
      mr = std::max<uint32_t>(r, 1);
      stored = 0;
    }
    cur.keys.insert(cur.keys.end(), k, k + keyLen);
    cur.recnos.push_back(r);
    maxRec = mr;
    stored += s;
  }
  // With no entries the tree is one empty leaf, which EmitLevel marks as root.
  level.push_back(std::move(cur));

  // With room, 7/8 of the capacity but never below 2, so every level has fewer pages than the one
  // below and the loop ends. E.g. key length 10: 500/18 = 27, with room 23; key length 240: 2, and
  // 7/8 of it, 1, is raised to 2.
  const size_t cap = room ? std::max<size_t>(2, InteriorCapacity(keyLen) * 7 / 8) : InteriorCapacity(keyLen);
  for (;;) {
    const std::vector<uint32_t> pages = EmitLevel(level, filler, base, out);
    // Levels are written bottom-up, so the root is the last page of the tree.
    if (level.size() == 1) return pages[0];
    std::vector<Node> up;
    for (size_t j = 0; j < level.size(); ++j) {
      if (j % cap == 0) up.push_back(fresh(0));
      const Node& c = level[j];
      // Each parent entry is its child's greatest key and record number, with the child's page
      // offset.
      up.back().Insert(up.back().count(), c.key(c.count() - 1), c.recnos.back(), pages[j]);
    }
    level = std::move(up);
  }
}

namespace {

// Keys of at most 8 bytes given in ascending record numbers: a stable radix sort of
// the keys as big-endian words keeps the record order among equal keys. Bytes that
// every key shares take no pass.
Status RadixSort(TagEntries* entries, const TagDef& def) {
  const size_t kl = def.keyLen, n = entries->recnos.size();
  struct Item {
    uint64_t key;
    uint32_t recno;
  };
  // Left uninitialised: every item is written before it is read.
  std::unique_ptr<Item[]> items(new Item[n]), tmp(new Item[n]);
  const uint8_t* k = entries->keys.data();
  for (size_t i = 0; i < n; ++i, k += kl) {
    uint64_t key = 0;
    // A key shorter than 8 bytes fills the high bytes; the zero low bytes are alike in every key,
    // so their passes are skipped below.
    for (size_t b = 0; b < 8; ++b) key = key << 8 | (b < kl ? k[b] : 0);
    items[i] = {key, entries->recnos[i]};
  }
  // Least significant byte first; each pass is stable, so the end order is by whole key and, among
  // equal keys, still by input order, i.e. record number. The n > 0 test guards the read of
  // items[0].
  for (unsigned shift = 0; shift < 64 && n > 0; shift += 8) {
    size_t count[256] = {};
    for (size_t i = 0; i < n; ++i) ++count[(items[i].key >> shift) & 0xFF];
    if (count[(items[0].key >> shift) & 0xFF] == n) continue;
    size_t at = 0;
    // Turns counts into start positions: counts 2, 0, 3 become 0, 2, 2.
    for (size_t& c : count) at += std::exchange(c, at);
    for (size_t i = 0; i < n; ++i) tmp[count[(items[i].key >> shift) & 0xFF]++] = items[i];
    items.swap(tmp);
  }
  tmp.reset();
  // The input's own storage takes the result.
  uint8_t* key = entries->keys.data();
  size_t out = 0;
  for (size_t i = 0; i < n; ++i) {
    // Equal keys are adjacent with the lowest record number first, so unique keeps that one.
    // Strictly ascending record numbers cannot repeat an entry, so no such check is needed here.
    if (def.unique && i > 0 && items[i].key == items[i - 1].key) continue;
    for (size_t b = 0; b < kl; ++b) key[out * kl + b] = uint8_t(items[i].key >> (56 - 8 * b));
    entries->recnos[out++] = items[i].recno;
  }
  entries->keys.resize(out * kl);
  entries->recnos.resize(out);
  return Status::Ok();
}

}  // namespace

Status SortEntries(TagEntries* entries, const TagDef& def) {
  const size_t kl = def.keyLen, n = entries->recnos.size();
  // Checked first: every later step finds keys by position.
  if (entries->keys.size() != n * kl) return Status(Code::kInvalid, "a key for tag " + def.name + " has the wrong length");
  bool recnoOrder = true;  // the entries come in ascending record numbers (as a table gives them)
  for (size_t i = 0; i < n; ++i) {
    const uint32_t recno = entries->recnos[i];
    if (recno == 0) return Status(Code::kInvalid, "record number 0 given for tag " + def.name);
    // Only strictly ascending numbers take the radix path; equal ones go to the comparison sort,
    // which reports an entry given twice.
    if (i > 0 && recno <= entries->recnos[i - 1]) recnoOrder = false;
  }
  if (recnoOrder && kl <= 8) return RadixSort(entries, def);
  const uint8_t* keys = entries->keys.data();
  // The first 24 key bytes as big-endian words decide most comparisons without
  // touching the keys.
  constexpr size_t kWords = 3;
  struct Item {
    uint64_t head[kWords];
    uint32_t recno;
    uint32_t index;
  };
  std::vector<Item> items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    Item it{{}, entries->recnos[i], uint32_t(i)};
    const uint8_t* k = keys + i * kl;
    // The padding zeros are alike for all items, so comparing the words agrees with comparing the
    // keys' bytes.
    for (size_t b = 0; b < 8 * kWords; ++b) it.head[b / 8] = it.head[b / 8] << 8 | (b < kl ? k[b] : 0);
    items.push_back(it);
  }
  auto keyCmp = [&](const Item& a, const Item& b) {
    for (size_t w = 0; w < kWords; ++w) {
      if (a.head[w] != b.head[w]) return a.head[w] < b.head[w] ? -1 : 1;
    }
    constexpr size_t kHead = 8 * kWords;
    // Bytes past the first 24 are compared in place, found through the item's original index.
    return kl > kHead ? std::memcmp(keys + a.index * kl + kHead, keys + b.index * kl + kHead, kl - kHead) : 0;
  };
  std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
    const int c = keyCmp(a, b);
    return c != 0 ? c < 0 : a.recno < b.recno;
  });
  TagEntries out;
  out.keys.reserve(items.size() * kl);
  out.recnos.reserve(items.size());
  for (size_t i = 0; i < items.size(); ++i) {
    // Sorted, so an equal key with an equal record number is an entry given twice; with unique the
    // later ones are skipped, keeping the lowest record number. The comparison is with the item
    // before, even a skipped one, which holds the same key.
    if (i > 0 && keyCmp(items[i - 1], items[i]) == 0) {
      if (items[i - 1].recno == items[i].recno) {
        return Status(Code::kInvalid, "an entry is given twice for tag " + def.name);
      }
      if (def.unique) continue;
    }
    const uint8_t* k = keys + size_t(items[i].index) * kl;
    out.keys.insert(out.keys.end(), k, k + kl);
    out.recnos.push_back(items[i].recno);
  }
  *entries = std::move(out);
  return Status::Ok();
}

Status CheckTagDef(TagDef* def) {
  // The name is checked before upper-casing.
  if (!ValidName(def->name)) return Status(Code::kInvalid, "impossible tag name '" + def->name + "'");
  for (char& c : def->name) c = char(std::toupper(static_cast<unsigned char>(c)));
  if (def->keyLen == 0 || def->keyLen > kMaxKeyLen) {
    return Status(Code::kInvalid, "tag " + def->name + ": key length must be 1 to 240");
  }
  if (def->type == KeyType::kNumeric && def->keyLen != 8) {
    return Status(Code::kInvalid, "tag " + def->name + ": numeric keys are 8 bytes");
  }
  // The 2 counts the two NULs; a NUL inside an expression would end it early when read back from
  // the pool.
  if (def->keyExpr.empty() || def->keyExpr.size() + def->forExpr.size() + 2 > kPoolSize ||
      def->keyExpr.find('\0') != std::string::npos || def->forExpr.find('\0') != std::string::npos) {
    return Status(Code::kInvalid, "tag " + def->name + ": impossible expression");
  }
  return Status::Ok();
}

Status WriteIndexFile(const Env& env, const std::string& path, const std::vector<TagDef>& defs,
                      const std::vector<const SortedTag*>& tags, const std::vector<uint32_t>& counters,
                      uint32_t fileCounter) {
  Status st;
  auto file = File::CreateNew(path, &st, env);
  if (!file) return st;
  const auto failed = [&] { return Status::System(Code::kIo, "cannot write " + path); };
  // The directory header and its root page (when it fits one page) come first, then
  // each tag's header followed by its pages. A tag is written as soon as it is built,
  // through one buffer.
  std::vector<uint8_t> out;
  size_t largest = 0;
  for (const SortedTag* t : tags) {
    // Buffer estimate: the largest tag's key bytes plus five bytes per entry, plus an eighth for
    // the room left in pages.
    if (t) largest = std::max(largest, (t->keys.size() + 5 * t->recnos.size()) * 9 / 8);
  }
  out.reserve(kHeaderSize + kPageSize + largest);
  // Tag headers start after the file header and the one page kept for the directory root.
  uint64_t at = kHeaderSize + kPageSize;
  std::vector<uint32_t> headers;
  for (size_t i = 0; i < defs.size(); ++i) {
    const TagDef& d = defs[i];
    const SortedTag* t = tags[i];
    // Each tag starts as a blank header; BuildTree appends its pages after it, from at + 1024 on.
    out.assign(kHeaderSize, 0);
    const SortedEntries e{t ? t->keys.data() : nullptr, t ? t->recnos.data() : nullptr,
                          t ? t->recnos.size() : 0};
    const uint32_t root = BuildTree(e, d.keyLen, FillerFor(d.type), at, true, &out);
    // Offsets are 32-bit; checked after each build, this keeps the file's end below 4 GB less one
    // page.
    if (at + out.size() > 0xFFFFFFFFull - kPageSize) return Status(Code::kInvalid, "the index would exceed 4 GB");
    const uint8_t options = uint8_t(0x60 | (d.forExpr.empty() ? 0 : 0x08) | (d.unique ? 0x01 : 0));
    PutHeader(out.data(), root, counters[i], d.keyLen, options, d.descending, d.keyExpr, d.forExpr);
    if (!file->WriteAt(at, out.data(), out.size())) return failed();
    headers.push_back(uint32_t(at));
    at += out.size();
  }

  std::vector<size_t> order(defs.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // The directory is in byte order of the names, which CheckTagDef brought to upper case.
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return defs[a].name < defs[b].name; });
  SortedTag dir;
  for (size_t i : order) {
    std::string key = defs[i].name;
    key.resize(kDirKeyLen, ' ');
    dir.keys.insert(dir.keys.end(), key.begin(), key.end());
    dir.recnos.push_back(headers[i]);
  }
  const SortedEntries de{dir.keys.data(), dir.recnos.data(), dir.recnos.size()};
  std::vector<uint8_t> dirPages;
  uint32_t dirRoot = BuildTree(de, kDirKeyLen, ' ', kHeaderSize, false, &dirPages);
  out.assign(kHeaderSize + kPageSize, 0);
  // A directory that fits one page goes into the slot kept after the file header; a larger one is
  // built again at the end of the file, since page offsets depend on base, and the slot stays
  // zero.
  if (dirPages.size() == kPageSize) {
    std::memcpy(out.data() + kHeaderSize, dirPages.data(), kPageSize);
  } else {
    dirPages.clear();
    dirRoot = BuildTree(de, kDirKeyLen, ' ', at, false, &dirPages);
    if (!file->WriteAt(at, dirPages.data(), dirPages.size())) return failed();
  }
  PutHeader(out.data(), dirRoot, 0, kDirKeyLen, 0xE0, false, "", "");
  // The file's counter is big-endian, unlike a tag's, so it overwrites the 0 PutHeader wrote
  // there.
  PutBE32(out.data() + 8, fileCounter);
  // The file header goes last, after every tag and directory page, and the file is synced.
  if (!file->WriteAt(0, out.data(), out.size()) || !file->Sync()) return failed();
  return Status::Ok();
}

}  // namespace xb::cdx
