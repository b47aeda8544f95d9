// Damaged tables and memo files fail with a clear error, never a crash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/xbase/Engine.h"
#include "platform/xbase/Memo.h"
#include "platform/xbase/Table.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace {

using xbtest::Engine;

// Stores v little-endian in the four bytes from at, which must already exist in s; for example, v
// = 4 at 4 gives bytes 04 00 00 00 at offsets 4 to 7.
void PutLE32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(v >> (8 * i));
}

// Each case damages a fresh copy of a sound table, and both the engine's open and xb::Table::Open
// must refuse it with an error rather than crash.
TEST(DbfCorrupt, DamagedHeadersAreRefused) {
  const std::string good = xbtest::ReadFile(xbtest::FixtureDir() + "/counters.dbf");
  struct Case {
    const char* what;
    std::function<void(std::string&)> damage;
    // Cases that give no third value expect reason4header; only the two record-count cases expect
    // reason4shortFile.
    int reason = reason4header;
  } cases[] = {
      {"empty file", [](std::string& s) { s.clear(); }},
      {"cut inside the prefix", [](std::string& s) { s.resize(20); }},
      {"cut inside the descriptors", [](std::string& s) { s.resize(60); }},
      {"header longer than the file", [](std::string& s) { s[8] = '\xFF'; s[9] = '\x7F'; }},
      {"header shorter than a prefix", [](std::string& s) { s[8] = 10; s[9] = 0; }},
      {"record count beyond the end", [](std::string& s) { PutLE32(s, 4, 4); }, reason4shortFile},
      {"huge record count", [](std::string& s) { PutLE32(s, 4, 0xFFFFFFFF); }, reason4shortFile},
      {"unknown field type", [](std::string& s) { s[32 + 11] = 'X'; }},
      {"field of length 0", [](std::string& s) { s[32 + 16] = 0; }},
      {"record length that does not add up", [](std::string& s) { s[10] = 40; }},
      {"descriptors without terminator", [](std::string& s) { s[96] = 'Z'; }},
      {"logical field of length 2", [](std::string& s) { s[32 + 11] = 'L'; s[32 + 16] = 2; }},
      {"header length far past the descriptors, the file long enough", [](std::string& s) {
         // This claims a 0xFFFF-byte header and pads the file past it with '*', so the refusal
         // cannot come from the file being shorter than its header.
         s[8] = s[9] = '\xFF';
         s.resize(0x10000 + 3 * 42, '*');
       }},
      {"type byte 0x00", [](std::string& s) { s[0] = '\x00'; }},
      {"type byte 0xFF", [](std::string& s) { s[0] = '\xFF'; }},
  };
  // One engine serves every case, so each open must set its own error code and reason.
  Engine engine;
  const std::string dir = xbtest::NewDir();
  for (const Case& c : cases) {
    std::string bytes = good;
    c.damage(bytes);
    const std::string path = dir + "/t.dbf";
    xbtest::WriteFile(path, bytes);
    // The index is restored beside each damaged table, so a missing .cdx, which is refused with
    // e4open, is never the reason the case sees.
    std::filesystem::copy_file(xbtest::FixtureDir() + "/counters.cdx", dir + "/t.cdx",
                               std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(d4open(engine, path.c_str()), nullptr) << c.what;
    EXPECT_LT(code4errorCode(engine, 0), 0) << c.what;
    EXPECT_EQ(code4errorReason(engine), c.reason) << c.what;
    xb::Status s;
    // The table layer must refuse the same bytes on its own, with a non-empty message in s.
    EXPECT_EQ(xb::Table::Open(path, xb::File::Mode::kReadOnly, &s), nullptr) << c.what;
    EXPECT_FALSE(s.message().empty()) << c.what;
  }
}

// Each case removes one companion file from a fresh copy of the fixture, and the open must then
// fail with e4open, as it does for a folder that does not exist.
TEST(DbfCorrupt, MissingCompanionFilesAreRefused) {
  Engine engine;
  struct Case {
    const char* table;
    const char* remove;
  } cases[] = {{"counters", ".cdx"}, {"empty", ".fpt"}, {"empty", ".cdx"}};
  for (const Case& c : cases) {
    const std::string dir = xbtest::NewDir();
    const std::string path = xbtest::CopyFixture(c.table, dir);
    std::filesystem::remove(dir + "/" + c.table + c.remove);
    EXPECT_EQ(d4open(engine, path.c_str()), nullptr) << c.table << c.remove;
    EXPECT_EQ(code4errorCode(engine, 0), e4open);
  }
  EXPECT_EQ(d4open(engine, "/nonexistent/folder/t.dbf"), nullptr);
  EXPECT_EQ(code4errorCode(engine, 0), e4open);
}

TEST(DbfCorrupt, ARecordCountThatGrowsPastTheFileIsAnError) {
  Engine engine;
  const std::string path = xbtest::CopyFixture("counters", xbtest::NewDir());
  // The open succeeds first; the record count is changed only afterwards, under the open handle.
  DATA4* d = d4open(engine, path.c_str());
  ASSERT_NE(d, nullptr);
  std::string bytes = xbtest::ReadFile(path);
  // This rewrites the header's record count at offset 4 to 1000, the same field the damage cases
  // above overwrite.
  PutLE32(bytes, 4, 1000);
  xbtest::WriteFile(path, bytes);
  EXPECT_EQ(d4recCountDo(d), e4data);
  EXPECT_EQ(code4errorCode(engine, 0), e4data);
  EXPECT_EQ(d4top(d), 0) << "the records that are there still read";
  // Skipping five records from the top runs past the records really there, so it must fail.
  EXPECT_LT(d4skip(d, 5), 0);
  d4close(d);
}

// Each SetUp builds a fresh table with one record whose memo is "hello memo"; tests that loop call
// SetUp again so that every case damages an unharmed copy.
class MemoCorrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = xbtest::NewDir() + "/m.dbf";
    const FIELD4INFO fields[] = {{"ID", 'N', 5, 0}, {"NOTE", 'M', 10, 0}, {nullptr, 0, 0, 0}};
    DATA4* d = d4create(engine_, path_.c_str(), fields, nullptr);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(AppendNote(d, "hello memo"), 0);
    d4close(d);
    // This swaps the "dbf" ending for "fpt", so "/dir/m.dbf" gives "/dir/m.fpt".
    fpt_ = path_.substr(0, path_.size() - 3) + "fpt";
  }
  static int AppendNote(DATA4* d, const std::string& note) {
    d4appendStartVB(d, 0);
    d4blank(d);
    f4memoAssignN(d4field(d, "NOTE"), note.data(), static_cast<unsigned>(note.size()));
    return d4append(d);
  }
  // The memo of record 1 after damage: its text and the error its read gave (the same
  // as the engine's, whose reason is then the memo's).
  std::pair<std::string, int> ReadBack() {
    DATA4* d = d4open(engine_, path_.c_str());
    if (!d) return {"<no open>", code4errorCode(engine_, 0)};
    FIELD4* note = d4field(d, "NOTE");
    d4top(d);
    // Read from the record's bytes first (as several threads may): the same memo and
    // code, nothing recorded.
    std::string shared;
    // This reads the memo through the record buffer, which must match f4memoPtr's text and
    // f4memoError's code and leave the engine's error at 0.
    const int sharedError = f4memoIn(note, d4record(d), &shared);
    EXPECT_EQ(code4errorCode(engine_, 0), 0);
    const unsigned long len = f4memoLenVB(note);
    std::string text(f4memoPtr(note), len);
    const int error = f4memoError(note);
    EXPECT_EQ(shared, text);
    EXPECT_EQ(sharedError, error);
    d4close(d);
    // Closing must leave the engine holding exactly the memo's read error.
    EXPECT_EQ(code4errorCode(engine_, 0), error);
    EXPECT_EQ(code4errorReason(engine_), error != 0 ? reason4memo : reason4none);
    return {text, error};
  }
  void SetPointer(const char* text) {
    std::string bytes = xbtest::ReadFile(path_);
    // The memo field is the 10 bytes before the file's final byte; in a 200-byte file they are
    // bytes 189 to 198.
    const size_t at = bytes.size() - 1 - 10;  // the last record's memo field
    // Exactly 10 bytes are copied, so every caller passes a right-aligned 10-character pointer.
    std::memcpy(&bytes[at], text, 10);
    xbtest::WriteFile(path_, bytes);
  }

  Engine engine_;
  std::string path_, fpt_;
};

TEST_F(MemoCorrupt, SoundMemoReads) { EXPECT_EQ(ReadBack(), std::make_pair(std::string("hello memo"), 0)); }

// Each damage is applied to a fresh table, and the read must then give empty text with e4data.
TEST_F(MemoCorrupt, PointersAndLengthsOutsideTheFileAreErrors) {
  struct Case {
    const char* what;
    std::function<void()> damage;
  } cases[] = {
      {"pointer past the end", [this] { SetPointer("    999999"); }},
      {"pointer into the header", [this] { SetPointer("         1"); }},
      {"pointer that is no number", [this] { SetPointer("     12x45"); }},
      {"pointer beyond 32 bits", [this] { SetPointer("9999999999"); }},
      {"length past the end", [this] {
         std::string m = xbtest::ReadFile(fpt_);
         // Byte 516 is offset 4 of the memo in block 8, the high byte of its big-endian length, so
         // the length becomes at least 0x7F000000.
         m[512 + 4] = '\x7F';
         xbtest::WriteFile(fpt_, m);
       }},
  };
  for (const Case& c : cases) {
    SetUp();
    c.damage();
    EXPECT_EQ(ReadBack(), std::make_pair(std::string(), e4data)) << c.what;
  }
}

TEST_F(MemoCorrupt, AMemoFileWithoutAHeaderIsRefused) {
  // A sound header but for its block size (the format's are 32 to 16384 bytes).
  const auto blockSize = [this](uint16_t size) {
    std::string m = xbtest::ReadFile(fpt_);
    // The block size is big-endian in bytes 6 and 7; for example, 32768 is written as 0x80 then
    // 0x00.
    m[6] = static_cast<char>(size >> 8), m[7] = static_cast<char>(size);
    return m;
  };
  for (const std::string& bytes :
       {std::string(), std::string(7, '\0'), std::string(512, '\0'), blockSize(1), blockSize(16), blockSize(32768)}) {
    xbtest::WriteFile(fpt_, bytes);
    EXPECT_EQ(d4open(engine_, path_.c_str()), nullptr) << bytes.size();
    EXPECT_LT(code4errorCode(engine_, 0), 0);
  }
}

// The header's next free block inside the file (damage) is not trusted: a new memo goes
// to the end, never over the memos there.
TEST_F(MemoCorrupt, ANextFreeBlockInsideTheFileIsPassedOver) {
  // Next-free values 0, 1 and 8 all point inside the existing file: the header or the first memo.
  for (const char next : {0, 1, 8}) {
    SetUp();
    std::string m = xbtest::ReadFile(fpt_);
    // Bytes 0 to 3 hold the next free block big-endian, so this sets it to next.
    m[0] = m[1] = m[2] = 0;
    m[3] = next;
    xbtest::WriteFile(fpt_, m);
    DATA4* d = d4open(engine_, path_.c_str());
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(AppendNote(d, "a second note"), 0);
    d4close(d);
    EXPECT_EQ(ReadBack(), std::make_pair(std::string("hello memo"), 0)) << int(next);
    // "a second note" plus its 8-byte block header fits in one 64-byte block, which is added at
    // the end of the file.
    EXPECT_EQ(xbtest::ReadFile(fpt_).size(), m.size() + 64) << int(next);
  }
}

// A 512-byte header fills blocks 0 to 7; each memo takes ceil((len + 8) / 64) blocks from the next
// free one. For example, 57 bytes at block 10 take two blocks, so 1000 bytes start at block 12.
TEST(MemoFile, WritesGoToFreshBlocksAndAdvanceTheHeader) {
  const std::string path = xbtest::NewDir() + "/x.fpt";
  ASSERT_TRUE(xb::MemoFile::Create(path).ok());
  xb::Status s;
  auto memo = xb::MemoFile::Open(path, xb::File::Mode::kReadWrite, &s);
  ASSERT_TRUE(memo) << s.message();
  struct Case {
    size_t len;
    uint32_t block;
  } cases[] = {{0, 0}, {1, 8}, {56, 9}, {57, 10}, {1000, 12}, {504, 28}, {505, 36}, {3, 45}};
  for (const Case& c : cases) {
    const std::string text(c.len, static_cast<char>('a' + c.len % 26));
    // The value 99 shows that Write sets block even for the empty memo.
    uint32_t block = 99;
    ASSERT_TRUE(memo->Write(text, {}, &block).ok());
    EXPECT_EQ(block, c.block) << c.len;
    std::string back;
    ASSERT_TRUE(memo->Read(block, &back).ok());
    EXPECT_EQ(back, text);
  }
  // The 3-byte memo at block 45 is padded to a whole block, so the file ends after block 45: 46 ×
  // 64 bytes.
  EXPECT_EQ(memo->file().Size(), 46u * 64u) << "the last memo fills its block";
}

}  // namespace
