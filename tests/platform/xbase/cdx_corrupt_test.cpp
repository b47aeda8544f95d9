// Damaged index files: every impossible count, width, offset or loop is reported as
// kCorrupt (or the file refused at open), never a crash or an endless walk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "platform/xbase/Cdx.h"
#include "tests/platform/xbase/XbaseTestUtil.h"
#include "tests/platform/xbase/cdx_test_util.h"

namespace {

using xb::CdxIndex;
using xb::Code;
using xb::File;

constexpr size_t kTagHeader = 0x600;  // the one tag's header in a file we create

// Byte at + 3 is the most significant: bytes 00 06 00 00 read as 0x600.
uint32_t Le32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(b[at + size_t(i)]);
  return v;
}
// Interior child offsets and record numbers are stored this way, as Child and the cases below read
// them.
uint32_t Be32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (size_t i = 0; i < 4; ++i) v = v << 8 | uint8_t(b[at + i]);
  return v;
}
// b must already hold four bytes at `at`; nothing is appended.
void PutLe32(std::string& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + i] = char(v >> (8 * i));
}
void PutBe32(std::string& b, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) b[at + 3 - i] = char(v >> (8 * i));
}

// A one-tag index of 1000 numeric keys: a root over 9 leaves.
std::string SoundFile() {
  // Built once: a one-tag numeric index rebuilt with keys 1 to 1000, key r at record r, so a
  // separator's record number equals its key's value.
  static const std::string bytes = [] {
    const std::string path = xbtest::NewDir() + "/sound.cdx";
    EXPECT_TRUE(CdxIndex::Create(path, {cdxtest::Def("N", "N", xb::KeyType::kNumeric, 8)}).ok());
    xb::Status s;
    auto ix = CdxIndex::Open(path, File::Mode::kReadWrite, &s);
    std::vector<std::vector<xb::KeyEntry>> e(1);
    for (uint32_t r = 1; r <= 1000; ++r) e[0].push_back({xb::EncodeNumericKey(r), r});
    EXPECT_TRUE(ix->RebuildAll(e).ok());
    return xbtest::ReadFile(path);
  }();
  return bytes;
}

size_t Root(const std::string& b) { return Le32(b, kTagHeader); }
// Interior entries start 12 bytes into the root page and take 16 bytes each: an 8-byte key, the
// record number at +8 and the child offset at +12, e.g. child 2 is read at Root + 12 + 32 + 12.
size_t Child(const std::string& b, size_t i) { return Be32(b, Root(b) + 12 + i * 16 + 12); }

// A sound file with the damage, written to a new folder: its path.
std::string WriteDamaged(const std::function<void(std::string&)>& damage, std::string* bytes) {
  *bytes = SoundFile();
  // The caller gets the damaged bytes back so it can compare the file with them afterwards.
  damage(*bytes);
  const std::string path = xbtest::NewDir() + "/bad.cdx";
  xbtest::WriteFile(path, *bytes);
  return path;
}

// The index at path opened for writing, its tag numeric; null when it does not open.
std::unique_ptr<CdxIndex> OpenNumeric(const std::string& path, xb::CdxShelf* shelf = nullptr) {
  xb::Status s;
  auto ix = CdxIndex::Open(path, File::Mode::kReadWrite, &s, false, {}, shelf);
  EXPECT_TRUE(ix) << s.message();
  // Tag 0 is marked numeric after open, matching the keys SoundFile wrote.
  if (ix) ix->SetKeyType(0, xb::KeyType::kNumeric);
  return ix;
}

// Opens the bytes and uses them every way; the first failure seen.
xb::Status UseAll(const std::string& bytes) {
  const std::string path = xbtest::NewDir() + "/bad.cdx";
  xbtest::WriteFile(path, bytes);
  xb::Status s;
  auto ix = CdxIndex::Open(path, File::Mode::kReadWrite, &s);
  // A file refused at open ends the run with the open's own status.
  if (!ix) return s;
  std::vector<xb::Status> seen;
  for (size_t t = 0; t < ix->TagCount(); ++t) {
    auto c = ix->NewCursor(t);
    // Each walk runs to its end; the cursor's last status then holds any failure met on the way.
    for (bool ok = c->First(); ok;) ok = c->Next();
    seen.push_back(c->LastStatus());
    for (bool ok = c->Last(); ok;) ok = c->Prev();
    seen.push_back(c->LastStatus());
    c->SeekGE(xb::EncodeNumericKey(500));
    seen.push_back(c->LastStatus());
    // Insert and Remove run for every tag, so damage on the write path is reached as well as on
    // the read path.
    seen.push_back(ix->Insert(t, xb::EncodeNumericKey(2000), 2000));
    seen.push_back(ix->Remove(t, xb::EncodeNumericKey(3), 3));
  }
  seen.push_back(ix->Check());
  for (const xb::Status& st : seen) {
    // kNotFound is passed over, since a seek or remove that misses is not damage; the first other
    // failure is returned.
    if (!st.ok() && st.code() != Code::kNotFound) return st;
  }
  return xb::Status::Ok();
}

TEST(CdxCorrupt, SoundFileIsSound) {
  const std::string b = SoundFile();
  // Byte 0 of a page holds its attributes; 1 marks an interior root, so the cases below have
  // children to damage.
  ASSERT_EQ(uint8_t(b[Root(b)]), 1);  // an interior root
  EXPECT_TRUE(UseAll(b).ok()) << UseAll(b).message();
}

// A named change to a sound file's bytes.
struct Case {
  const char* what;
  std::function<void(std::string&)> damage;
};

TEST(CdxCorrupt, DamageIsReported) {
  // Every case starts from a fresh copy and must end in kCorrupt, whether the open refuses it or a
  // later use does.
  const Case cases[] = {
      {"truncated to the headers", [](std::string& b) { b.resize(0x600 + 1024); }},
      {"truncated inside a leaf", [](std::string& b) { b.resize(Child(b, 3) + 100); }},
      {"shorter than a header", [](std::string& b) { b.resize(700); }},
      {"empty file", [](std::string& b) { b.clear(); }},
      {"not compact", [](std::string& b) { b[14] = 0; }},
      {"key length 0", [](std::string& b) { b[kTagHeader + 12] = 0; }},
      {"key length too big", [](std::string& b) { b[kTagHeader + 12] = char(0xFF); }},
      {"expression beyond the pool", [](std::string& b) { b[kTagHeader + 509] = 2; }},
      {"directory entry beyond the file", [](std::string& b) { PutLe32(b, 0x400 + 24, 0x00FFFF00); }},
      {"root beyond the file", [](std::string& b) { PutLe32(b, kTagHeader, 0x7FFFFE00); }},
      {"root not on a page boundary", [](std::string& b) { PutLe32(b, kTagHeader, Le32(b, kTagHeader) + 3); }},
      {"unknown page attributes", [](std::string& b) { b[Root(b)] = 9; }},
      {"interior key count too big", [](std::string& b) { b[Root(b) + 2] = 100; }},
      {"interior key count 0", [](std::string& b) { b[Root(b) + 2] = 0; }},
      {"child beyond the file", [](std::string& b) { PutBe32(b, Root(b) + 12 + 2 * 16 + 12, 0x01000000); }},
      {"child is the root", [](std::string& b) { PutBe32(b, Root(b) + 12 + 1 * 16 + 12, uint32_t(Root(b))); }},
      {"two entries share a child", [](std::string& b) {
         // Separator 1 now points at child 2's page, so one page is reached from two separators.
         PutBe32(b, Root(b) + 12 + 1 * 16 + 12, uint32_t(Child(b, 2)));
       }},
      {"leaf key count too big", [](std::string& b) { b[Child(b, 1) + 2] = char(0xF0); }},
      {"leaf entry bytes 0", [](std::string& b) { b[Child(b, 1) + 23] = 0; }},
      {"leaf bit widths too wide", [](std::string& b) { b[Child(b, 1) + 20] = 30; }},
      {"leaf counts beyond the key", [](std::string& b) { b[Child(b, 1) + 24 + 2] = char(0xFF); }},
      {"leaf links to itself", [](std::string& b) { PutLe32(b, Child(b, 1) + 8, uint32_t(Child(b, 1))); }},
      {"leaf links back", [](std::string& b) { PutLe32(b, Child(b, 4) + 8, uint32_t(Child(b, 2))); }},
      {"leaves out of order", [](std::string& b) { std::swap_ranges(&b[Child(b, 2)], &b[Child(b, 2) + 512], &b[Child(b, 5)]); }},
      {"a separator above its child, as earlier versions' removals left it", [](std::string& b) {
         // Key length 8 and filler 0 are those of the numeric tag SoundFile builds.
         xbtest::DropLastLeafEntry(b, Child(b, 3), 8, 0);
       }},
      {"free list into itself", [](std::string& b) {
         // The free-list head in the tag header is pointed at a page appended at the end, whose
         // first four bytes then point back at itself.
         PutLe32(b, kTagHeader + 4, uint32_t(b.size()));
         b.append(512, '\0');
         PutLe32(b, b.size() - 512, uint32_t(b.size() - 512));
       }},
  };
  for (const Case& c : cases) {
    std::string b = SoundFile();
    c.damage(b);
    const xb::Status s = UseAll(b);
    EXPECT_EQ(s.code(), Code::kCorrupt) << c.what << ": " << s.message();
  }
}

// Each page is checked as it is read: a damaged one is reported, and nothing is then
// written into the file by this handle nor by another on the same shelf.
TEST(CdxCorrupt, PagesAreCheckedAsReadAndADamagedIndexIsNotWritten) {
  const Case cases[] = {
      {"interior keys out of order", [](std::string& b) {
         // Separators 1 and 2 of the root, 16 bytes each, trade places.
         std::swap_ranges(&b[Root(b) + 12 + 16], &b[Root(b) + 12 + 32], &b[Root(b) + 12 + 32]);
       }},
      {"leaf keys out of order", [](std::string& b) { b[Child(b, 0) + 510] = char(0xFF); }},  // key 1 made the greatest
      {"separators below their children's keys", [](std::string& b) {
         const size_t first = Root(b) + 12, last = first + 8 * 16;  // separators 0 and 8 of 9
         b.replace(first, 8, xb::EncodeNumericKey(1));
         b.replace(last, 8, b, last - 16, 8);  // separator 7's key, with a greater record number
         PutBe32(b, last + 8, Be32(b, last - 16 + 8) + 1);
       }},
      {"child not on a page boundary", [](std::string& b) { PutBe32(b, Root(b) + 12 + 12, uint32_t(Child(b, 0) + 3)); }},
      {"leaf link not on a page boundary", [](std::string& b) { PutLe32(b, Child(b, 0) + 8, uint32_t(Child(b, 1) + 3)); }},
      {"leaf link beyond the file", [](std::string& b) { PutLe32(b, Child(b, 0) + 8, uint32_t(b.size())); }},
      {"random blocks", [](std::string& b) {
         std::mt19937 rng(47);
         for (int i = 0; i < 3; ++i) {
           const size_t first = kTagHeader + 1024;  // the tag's pages
           // One of the whole pages after the tag's two header pages is picked and filled with
           // random bytes, three times over.
           const size_t page = first + 512 * (rng() % ((b.size() - first) / 512));
           for (size_t j = 0; j < 512; ++j) b[page + j] = char(rng());
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b;
    const std::string path = WriteDamaged(c.damage, &b);
    xb::CdxShelf shelf;
    auto ix = OpenNumeric(path, &shelf);
    ASSERT_TRUE(ix);
    auto cursor = ix->NewCursor(0);
    for (bool ok = cursor->First(); ok;) ok = cursor->Next();
    EXPECT_EQ(cursor->LastStatus().code(), Code::kCorrupt);
    EXPECT_EQ(ix->Insert(0, xb::EncodeNumericKey(2000), 2000).code(), Code::kCorrupt);
    // A second handle on the same shelf must refuse its insert too.
    auto other = OpenNumeric(path, &shelf);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Insert(0, xb::EncodeNumericKey(2000), 2000).code(), Code::kCorrupt);
    // The file must match the damaged bytes byte for byte: no handle wrote anything.
    EXPECT_EQ(xbtest::ReadFile(path), b) << "nothing written";
  }
}

// A save whose path meets a neighbour link out of the leaves' order (a loop) is refused
// before anything is written: relinking would spread the damage.
TEST(CdxCorrupt, AChangeThatRelinksADamagedNeighbourIsRefused) {
  // Reads separator `leaf`'s record number, which in SoundFile is also the greatest key of that
  // child.
  const auto greatest = [](const std::string& b, size_t leaf) { return Be32(b, Root(b) + 12 + leaf * 16 + 8); };
  struct Change {
    const char* what;
    std::function<void(std::string&)> damage;
    std::function<xb::Status(CdxIndex&, const std::string&)> change;
  } cases[] = {
      {"an append past the greatest entry, the last leaf linking back",
       [](std::string& b) { PutLe32(b, Child(b, uint8_t(b[Root(b) + 2]) - 1) + 8, uint32_t(Child(b, 2))); },
       [](CdxIndex& ix, const std::string&) { return ix.Insert(0, xb::EncodeNumericKey(2000), 2000); }},
      {"a removal of a leaf's greatest entry, the leaf linking back",
       [](std::string& b) { PutLe32(b, Child(b, 4) + 8, uint32_t(Child(b, 2))); },
       [&](CdxIndex& ix, const std::string& b) {
         return ix.Remove(0, xb::EncodeNumericKey(greatest(b, 4)), greatest(b, 4));
       }},
      {"a split, the leaf linking left to a leaf after it",
       [](std::string& b) { PutLe32(b, Child(b, 4) + 4, uint32_t(Child(b, 6))); },
       [&](CdxIndex& ix, const std::string& b) {
         xb::Status s;
         // Keys fall at half steps between leaf 3's and leaf 4's greatest entries, so leaf 4 must
         // split; the loop stops at the first failure.
         for (uint32_t k = greatest(b, 3) + 1; s.ok() && k < greatest(b, 4); ++k) {
           s = ix.Insert(0, xb::EncodeNumericKey(k + 0.5), 2000 + k);
         }
         return s;
       }},
  };
  for (const Change& c : cases) {
    SCOPED_TRACE(c.what);
    std::string b;
    const std::string path = WriteDamaged(c.damage, &b);
    auto ix = OpenNumeric(path);
    ASSERT_TRUE(ix);
    ASSERT_TRUE(ix->LockExclusive().ok());
    ix->BeginBatch();
    xb::Status s = c.change(*ix, b);
    if (s.ok()) s = ix->FlushBatch();
    // A failed change is dropped from the batch, so the comparison below shows whether anything
    // reached the file.
    if (!s.ok()) ix->DropBatch();
    ix->UnlockExclusive();
    EXPECT_EQ(s.code(), Code::kCorrupt) << s.message();
    EXPECT_TRUE(xbtest::ReadFile(path) == b) << "nothing written";
  }
}

TEST(CdxCorrupt, RebuildRepairsADamagedIndex) {
  const std::string path = xbtest::NewDir() + "/r.cdx";
  std::string b = SoundFile();
  xbtest::WriteFile(path, b);
  xb::Status s;
  auto ix = CdxIndex::Open(path, File::Mode::kReadWrite, &s);
  ASSERT_TRUE(ix);
  b[Child(b, 2) + 2] = char(0xF0);  // damaged behind the handle's back
  // The tag header's counter at +8 is changed along with the leaf's key count.
  PutLe32(b, kTagHeader + 8, 77);    // with its counter moved
  xbtest::WriteFile(path, b);
  EXPECT_EQ(ix->Check().code(), Code::kCorrupt);
  std::vector<std::vector<xb::KeyEntry>> e(1);
  for (uint32_t r = 1; r <= 300; ++r) e[0].push_back({xb::EncodeNumericKey(r), r});
  // A rebuild of only 300 keys replaces the whole damaged tag.
  ASSERT_TRUE(ix->RebuildAll(e).ok());
  EXPECT_TRUE(ix->Check().ok());
  EXPECT_EQ(ix->KeyCount(0), 300u);
}

// Inputs the fuzzer found troublesome once; each must now fail cleanly or work.
TEST(CdxCorrupt, FuzzFindingsStayFixed) {
  const std::filesystem::path dir = xbtest::FixtureDir() + "/fuzz";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "no findings kept";
  for (const auto& f : std::filesystem::directory_iterator(dir)) {
    if (f.path().filename().string().rfind("cdx-", 0) != 0) continue;
    const xb::Status s = UseAll(xbtest::ReadFile(f.path().string()));
    // Unlike the cases above, kInvalid is accepted here as well as kCorrupt.
    EXPECT_TRUE(s.ok() || s.code() == Code::kCorrupt || s.code() == Code::kInvalid) << f.path() << ": " << s.message();
  }
}

}  // namespace
