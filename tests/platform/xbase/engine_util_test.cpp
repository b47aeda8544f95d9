// The surface's small utilities and settings.
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <map>
#include <random>
#include <vector>

#include "platform/xbase/File.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

#include <cstring>
#include <string>

#include "platform/xbase/Engine.h"
#include "platform/xbase/EngineState.h"

namespace {

TEST(Date4Format, PicturesTakeTheirPartsOfTheDate) {
  struct Case {
    const char* date;
    const char* picture;
    const char* result;
  } cases[] = {
      {"20260309", "MM", "03"},           {"20260309", "DD", "09"},
      {"20260309", "YY", "26"},           {"20260309", "YYYY", "2026"},
      {"20260309", "CCYY", "2026"},       {"20260309", "YYYYMMDD", "20260309"},
      {"20260309", "MM/DD/YYYY", "03/09/2026"}, {"20260309", "DD.MMM.YY", "09.Mar.26"},
      {"", "MM/DD/YY", "  /  /  "},       {"2026xx09", "MM/DD", "  /  "},
      {"19991231", "YYYY-MM-DD", "1999-12-31"},
  };
  for (const Case& c : cases) {
    char out[32];
    // Filling the buffer with 'z' first means a missing terminator or a byte left unwritten shows
    // up as a mismatch in the EXPECT_STREQ below.
    std::memset(out, 'z', sizeof out);
    // The return stays 0 even for the empty date and for the date with non-digits; those cases
    // come out as spaces where the picture letters stand, with the separators still copied.
    EXPECT_EQ(date4format(c.date, out, c.picture), 0);
    EXPECT_STREQ(out, c.result) << c.date << " " << c.picture;
  }
}

// Copying "0123456789" into 8 bytes keeps 7 characters plus the terminator and returns 7. A null
// source leaves an empty string and returns 0, and a size of 0 also returns 0.
TEST(U4ncpy, CopiesAtMostSizeLessOneAndTerminates) {
  char buf[8];
  EXPECT_EQ(u4ncpy(buf, "abc", sizeof buf), 3);
  EXPECT_STREQ(buf, "abc");
  EXPECT_EQ(u4ncpy(buf, "0123456789", sizeof buf), 7);
  EXPECT_STREQ(buf, "0123456");
  EXPECT_EQ(u4ncpy(buf, nullptr, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(u4ncpy(buf, "abc", 0), 0);
  // u4memCpy copies exactly the count given and adds no terminator, so "ab" over "wxyz" leaves
  // "abyz".
  char mem[4] = {'w', 'x', 'y', 'z'};
  u4memCpy(mem, "ab", 2);
  EXPECT_EQ(std::string(mem, 4), "abyz");
}

// Bytes above 0x7F are upper-cased along with ASCII letters, except where the cases keep a byte as
// it is. The space counts of 8, 16 and 19 cover runs that fill whole 8-byte groups or run past
// them, and an input made only of spaces.
TEST(U4Text, UpperCaseAndLeadingSpacesOfByteRuns) {
  struct Case {
    std::string bytes, upper;
    unsigned spaces;
  } cases[] = {
      {"abc xyz", "ABC XYZ", 0},
      {"\xE0\xE9\xF7\xFE\xFF", "\xC0\xC9\xF7\xDE\x9F", 0},  // the division sign stays
      {"   \x9A\x9C", "   \x8A\x8C", 3},                       // caron and ligature
      {std::string(8, ' ') + "1", std::string(8, ' ') + "1", 8},    // a whole word of spaces
      {std::string(19, ' ') + "x", std::string(19, ' ') + "X", 19},
      {std::string(16, ' '), std::string(16, ' '), 16},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    std::string text = c.bytes;
    // The length is passed explicitly, so the run needs no terminator and is changed in place.
    u4upper(text.data(), static_cast<unsigned>(text.size()));
    EXPECT_EQ(text, c.upper) << c.bytes;
    EXPECT_EQ(u4leadingSpaces(c.bytes.data(), static_cast<unsigned>(c.bytes.size())), c.spaces) << c.bytes;
  }
}

// For AMOUNT (width 10, 4 decimals) the decimal point's place is 10 - 4 - 1 = 5, so "  -12,3400"
// answers 5. A point there, a comma elsewhere (" 1,234.50 " has it at 2), a field with no
// decimals, a character field, a null field or null bytes all answer -1.
TEST(F4decimalComma, OnlyACommaInTheDecimalPointsPlaceOfANumberField) {
  xbtest::Engine engine;
  const std::string path = xbtest::NewDir() + "/commas.dbf";
  const FIELD4INFO fields[] = {{"AMOUNT", 'N', 10, 4}, {"COUNT", 'N', 6, 0}, {"NAME", 'C', 10, 0}, {nullptr, 0, 0, 0}};
  // The tag list holds only its terminator, so the table is created with no tags.
  const TAG4INFO tags[] = {{nullptr, nullptr, nullptr, 0, 0}};
  DATA4* d = d4create(engine, path.c_str(), fields, tags);
  ASSERT_NE(d, nullptr);
  struct Case {
    const char* field;
    const char* bytes;
    long at;
  } cases[] = {
      {"AMOUNT", "  -12,3400", 5}, {"AMOUNT", "  -12.3400", -1}, {"AMOUNT", " 1,234.50 ", -1},
      {"AMOUNT", "    0,1234", 5}, {"COUNT", " 1,234", -1},      {"NAME", "    0,1234", -1},
      {nullptr, "  -12,3400", -1}, {"AMOUNT", nullptr, -1},
  };
  for (const Case& c : cases) {
    // A null field name passes a null FIELD4 straight in, which checks the null case rather than
    // the lookup.
    EXPECT_EQ(f4decimalComma(c.field ? d4field(d, c.field) : nullptr, c.bytes), c.at) << c.field << " '" << c.bytes << "'";
  }
  d4close(d);
}

TEST(EngineSettings, EachSettingReturnsThePreviousValue) {
  CODE4* c = d4init_v();
  ASSERT_NE(c, nullptr);
  // Every one of these setters shares the signature int(CODE4*, int), so one loop can drive them
  // all.
  int (*settings[])(CODE4*, int) = {code4accessMode, code4lockEnforce, code4lockDelay, code4lockAttempts,
                                    code4readLock,   code4readOnly,    code4optimizeWrite, code4errTagName};
  for (auto set : settings) {
    // Each setter returns the value it replaces, so setting 7 and then restoring the first value
    // must hand back 7.
    const int first = set(c, 7);
    EXPECT_EQ(set(c, first), 7);
  }
  // The error code starts at 0. Setting -5 returns that 0, and putting 0 back returns the -5.
  EXPECT_EQ(code4errorCode(c, -5), 0);
  EXPECT_EQ(code4errorCode(c, 0), -5);
  EXPECT_EQ(d4initUndo(c), 0);
}

// Calls that return a pointer answer nullptr, calls that return a status answer e4parm, and f4long
// answers 0, each without touching the null handle.
TEST(EngineSettings, NullHandlesFailWithoutACrash) {
  EXPECT_EQ(d4open(nullptr, "x.dbf"), nullptr);
  EXPECT_EQ(d4close(nullptr), e4parm);
  EXPECT_EQ(d4top(nullptr), e4parm);
  EXPECT_EQ(d4seek(nullptr, "a"), e4parm);
  EXPECT_EQ(d4lock(nullptr, 1), e4parm);
  EXPECT_EQ(d4field(nullptr, "A"), nullptr);
  EXPECT_EQ(f4long(nullptr), 0);
  EXPECT_EQ(f4ptr(nullptr), nullptr);
  EXPECT_EQ(f4memoPtr(nullptr), nullptr);
  EXPECT_EQ(f4assignNVB(nullptr, "a", 1), e4parm);
  EXPECT_EQ(code4accessMode(nullptr, 1), e4parm);
  EXPECT_EQ(d4initUndo(nullptr), e4parm);
}

using xb::Code;
using xb::engine::Op;
// The Status codes swept for every operation, kOk included, which must always map to 0.
constexpr Code kAllCodes[] = {Code::kOk,     Code::kNotFound, Code::kCorrupt, Code::kIo,
                              Code::kLocked, Code::kReadOnly, Code::kInvalid, Code::kStale};

// Each operation answers a failure with its own code, but for the Status codes it names.
TEST(ErrorOf, EachOperationAnswersEveryStatusCode) {
  // The translations most read-like operations share; any code missing from a map falls back to
  // the operation's usual answer.
  const std::map<Code, int> usualRead = {
      {Code::kCorrupt, e4data}, {Code::kLocked, e4lock}, {Code::kReadOnly, e4readOnly}, {Code::kInvalid, e4parm}};
  // The map is taken by value, so overriding one code leaves usualRead itself unchanged for the
  // other cases.
  auto but = [](std::map<Code, int> m, Code code, int answer) {
    m[code] = answer;
    return m;
  };
  const struct Case {
    Op op;
    const char* name;
    int usual;
    std::map<Code, int> otherwise;
  } cases[] = {
      {Op::kRead, "read", e4read, usualRead},
      {Op::kLoad, "load", e4read, but(usualRead, Code::kNotFound, r4eof)},
      {Op::kWrite, "write", e4write, usualRead},
      {Op::kWriteMemo, "write memo", e4write, but(usualRead, Code::kLocked, r4locked)},
      {Op::kIndexWrite, "index write", e4index, {{Code::kIo, e4write}}},
      {Op::kIndexFlush, "index flush", e4write, but(usualRead, Code::kCorrupt, e4index)},
      {Op::kReindex, "reindex", e4index, {{Code::kIo, e4write}, {Code::kLocked, r4locked}}},
      {Op::kLock, "lock", e4lock, {{Code::kLocked, r4locked}}},
      {Op::kLockIndex, "lock index", e4index, {{Code::kIo, e4lock}, {Code::kLocked, r4locked}}},
      {Op::kOpen, "open", e4open, {{Code::kCorrupt, e4data}}},
      {Op::kOpenIndex, "open index", e4index, {{Code::kNotFound, e4open}, {Code::kLocked, e4access}}},
      {Op::kCreate, "create", e4create, {{Code::kInvalid, e4parm}}},
  };
  // This assumes the Op values run contiguously from 0 to kCreate, so a new operation fails here
  // until it gets a case.
  ASSERT_EQ(std::size(cases), size_t(Op::kCreate) + 1);
  for (const Case& c : cases) {
    for (const Code code : kAllCodes) {
      const auto other = c.otherwise.find(code);
      // For example, kLoad with kNotFound finds r4eof in its map, while kLoad with kIo falls back
      // to e4read.
      const int want = code == Code::kOk ? 0 : other != c.otherwise.end() ? other->second : c.usual;
      EXPECT_EQ(xb::engine::ErrorOf(c.op, xb::Status(code, "")), want) << c.name << ", code " << int(code);
    }
  }
}

// Only an error becomes the last error, with the system's error number behind it.
TEST(ErrorOf, AnswerRecordsErrorsOnly) {
  const struct Case {
    Op op;
    Code code;
    int answer;
  } cases[] = {
      {Op::kRead, Code::kOk, 0},           {Op::kLoad, Code::kNotFound, r4eof},
      {Op::kLock, Code::kLocked, r4locked}, {Op::kReindex, Code::kLocked, r4locked},
      {Op::kRead, Code::kIo, e4read},       {Op::kIndexWrite, Code::kIo, e4write},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("op " + std::to_string(int(c.op)) + ", code " + std::to_string(int(c.code)));
    CODE4 code;
    // The preset error, answered e4open with EIO behind it, shows whether Answer overwrote the
    // last error or left it.
    code.error = xb::Status::System(Code::kIo, "before", EIO).Answered(e4open);
    EXPECT_EQ(code.Answer(c.op, xb::Status::System(c.code, "now", ENOSPC)), c.answer);
    // The test relies on e4 error codes being negative, while 0 and the r4 results are not, so
    // only the negative answers count as recorded.
    const bool recorded = c.answer < 0;
    EXPECT_EQ(code.error.answer(), recorded ? c.answer : e4open);
    // When recorded, both the answer and the system error number come from the new status
    // (ENOSPC); otherwise the old e4open and EIO remain.
    EXPECT_EQ(code.error.systemError(), recorded ? ENOSPC : EIO);
  }
}

}  // namespace

// Writes kept back by a file read as if written, and Flush leaves the bytes that
// writing them straight away leaves: random writes of any size and place, some
// beyond the end, some blocks written in an order given.
TEST(DeferredWrites, ReadAndFlushAsIfWrittenAtOnce) {
  // A fixed seed makes every round, and any failure, reproducible.
  std::mt19937 rng(7);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const std::string dir = xbtest::NewDir();
    xb::Status s;
    auto direct = xb::File::Create(dir + "/direct", &s);
    auto kept = xb::File::Create(dir + "/kept", &s);
    ASSERT_TRUE(direct && kept);
    // The start is under 4000 bytes, while writes land below offset 6000 with up to 1200 bytes.
    // Some writes therefore extend the file, and some leave gaps that must read as zeros.
    std::string start(rng() % 4000, 'a');
    ASSERT_TRUE(direct->WriteAt(0, start.data(), start.size()) && kept->WriteAt(0, start.data(), start.size()));
    // Only the kept handle holds its writes back; direct writes each one straight to its file.
    kept->Defer();
    std::vector<uint64_t> order;
    for (int w = 0; w < 30; ++w) {
      const uint64_t off = rng() % 6000;
      std::string bytes(1 + rng() % 1200, static_cast<char>('b' + w));
      // Every seventh write, from the fourth on, records its offset as the order Flush must follow
      // for those blocks.
      if (w % 7 == 3) order.push_back(off);
      ASSERT_TRUE(direct->WriteAt(off, bytes.data(), bytes.size()) && kept->WriteAt(off, bytes.data(), bytes.size()));
      // Size must already count writes that are still held back.
      ASSERT_EQ(kept->Size(), direct->Size());
      const uint64_t at = rng() % 7000;
      std::string a(rng() % 1500, '\0'), b(a.size(), '\0');
      // Reads start below 7000 and may run past the end, so the byte counts ReadSome returns must
      // match as well as the bytes.
      ASSERT_EQ(kept->ReadSome(at, a.data(), a.size()), direct->ReadSome(at, b.data(), b.size()));
      ASSERT_EQ(a, b);
    }
    ASSERT_TRUE(kept->Flush(order));
    EXPECT_FALSE(kept->deferring());
    EXPECT_EQ(xbtest::ReadFile(dir + "/kept"), xbtest::ReadFile(dir + "/direct"));
  }
}

// Reads through the mapping see this handle's writes (kept back or not) and another
// handle's writes, growth and shortening, and never bytes beyond the file's end; peeks
// read past the end as zeros in the file's last page and fail beyond it.
TEST(MappedReads, SeeEveryWriteAndNothingBeyondTheEnd) {
  // kSize stops 300 bytes short of 64 KiB, leaving the final 4096-byte page only partly inside the
  // file. kFar lies 40 MiB out, far beyond the end.
  constexpr uint64_t kSize = 65536 - 300, kFar = 40u << 20;  // the last system page partly in the file
  using Change = std::function<void(xb::File & mine, xb::File & other)>;
  struct Read {
    uint64_t off;
    size_t n;
    std::string want;  // its bytes, shorter where the file ends; for a peek, empty when it fails
    bool peek = false;
  };
  const std::vector<std::pair<Change, std::vector<Read>>> cases = {
      {[](xb::File& mine, xb::File&) { mine.WriteAt(1000, "own", 3); }, {{998, 7, "aaownaa"}}},
      {[](xb::File&, xb::File& other) { other.WriteAt(5000, "other", 5); }, {{5000, 5, "other"}}},
      {[](xb::File& mine, xb::File&) { mine.Defer(), mine.WriteAt(2000, "kept", 4); }, {{1998, 8, "aakeptaa"}}},
      {[](xb::File&, xb::File&) {}, {{kSize - 2, 20, "aa"}, {kSize, 512, ""}, {kSize - 2, 4, std::string("aa\0\0", 4), true}}},
      {[](xb::File&, xb::File& other) { other.WriteAt(kFar, "far", 3); },
       {{kFar, 3, "far"}, {kFar - 1, 9, std::string(1, '\0') + "far"}, {kSize - 2, 2, "aa"}}},
      {[](xb::File&, xb::File& other) { other.Truncate(8192); }, {{20000, 512, ""}, {8190, 4, "aa"}, {100, 2, "aa"}}},
      {[](xb::File& mine, xb::File& other) {
         struct stat st {};
         // Stat on this handle after the other shortens the file lets this handle learn the new
         // size, unlike the later cases that never ask.
         other.Truncate(8300), mine.Stat(&st);
       },
       {{8298, 20, "aa"}, {8400, 50, ""}}},
      // Shortened without this handle asking for the size: within the last system page
      // and well below it.
      {[](xb::File&, xb::File& other) { other.Truncate(kSize - 600); }, {{kSize - 602, 20, "aa"}, {kSize - 500, 4, ""}}},
      {[](xb::File&, xb::File& other) { other.Truncate(8300); }, {{8298, 20, "aa"}, {8400, 4, ""}, {100, 2, "aa"}}},
      {[](xb::File&, xb::File& other) { other.Truncate(8300); },
       {{20000, 4, "", true}, {8298, 4, std::string("aa\0\0", 4), true}, {100, 2, "aa", true}, {8298, 20, "aa"}}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string path = xbtest::NewDir() + "/mapped";
    xbtest::WriteFile(path, std::string(kSize, 'a'));
    xb::Status s;
    auto mine = xb::File::Open(path, xb::File::Mode::kReadWrite, &s);
    auto other = xb::File::Open(path, xb::File::Mode::kReadWrite, &s);
    ASSERT_TRUE(mine && other);
    mine->MapReads();
    char page[512];
    // Reading the file in 512-byte steps maps its pages before the change is made. The loop stops
    // short of the final partial block.
    for (uint64_t off = 0; off + sizeof page <= kSize; off += sizeof page) ASSERT_TRUE(mine->ReadAt(off, page, sizeof page));
    // Looking the path up in /proc/self/maps confirms the reads really went through a mapping.
    ASSERT_NE(xbtest::ReadFile("/proc/self/maps").find(path), std::string::npos);
    cases[i].first(*mine, *other);
    for (const Read& r : cases[i].second) {
      // Filling with 'z' shows which bytes a read actually wrote.
      std::string got(r.n, 'z');
      const long long read = r.peek ? mine->PeekMapped(r.off, got.data(), r.n) : mine->ReadSome(r.off, got.data(), r.n);
      // A peek answers 1 or 0 for success; ReadSome answers the byte count, which is shorter than
      // asked where the file ends.
      ASSERT_EQ(read, r.peek ? !r.want.empty() : static_cast<long long>(r.want.size())) << r.off;
      EXPECT_EQ(got.substr(0, r.want.size()), r.want) << r.off;
    }
  }
}

// Reads in order keep only the last pages of the mapping resident, whatever the step.
TEST(MappedReads, PagesFarBehindReadsInOrderAreGivenBack) {
  constexpr uint64_t kSize = 8u << 20;
  // A 3000-byte step does not divide the page size, so many reads straddle two pages.
  for (const size_t step : {size_t(512), size_t(3000)}) {
    SCOPED_TRACE(step);
    const std::string path = xbtest::NewDir() + "/walked";
    xbtest::WriteFile(path, std::string(kSize, 'a'));
    auto file = xb::File::Open(path, xb::File::Mode::kReadOnly, nullptr);
    ASSERT_TRUE(file);
    file->MapReads();
    std::string buf(step, '\0');
    for (uint64_t off = 0; off + step <= kSize; off += step) ASSERT_TRUE(file->ReadAt(off, buf.data(), step));
    // The mapping's resident size, as the kernel reports it (npos when the mapping is not listed).
    const std::string maps = xbtest::ReadFile("/proc/self/smaps");
    // The first Rss line after the path's entry belongs to that mapping.
    const size_t rss = maps.find("\nRss:", maps.find(path));
    ASSERT_NE(rss, std::string::npos);
    // The value after "\nRss:" is in kB, and 3 << 10 kB is a 3 MiB bound on what stays resident.
    EXPECT_LE(std::stoull(maps.substr(rss + 5)), 3u << 10) << "kB resident";
  }
}

namespace {
// The file's bytes as of the last write noted, against which the next write is compared.
std::string gWatched;
std::vector<size_t> gChanged;  // per write, the last 512-byte block whose bytes changed
// Starting from the block count rounded up, blocks are compared from the end and skipped while
// unchanged. The first one that differs is the last changed block: a write to block 9 of ten stops
// at once and records 9. If the old contents are shorter than a block's start, that block compares
// against an empty run and counts as changed.
void NoteChangedBlock(const std::string& path) {
  const std::string now = xbtest::ReadFile(path);
  size_t b = (now.size() + 511) / 512;
  while (b > 0 && now.compare((b - 1) * 512, 512, gWatched, std::min((b - 1) * 512, gWatched.size()), 512) == 0) --b;
  gChanged.push_back(b - 1);
  gWatched = now;
}
}  // namespace

// Blocks another handle added after this one last knew the size, read and then changed
// while writes are kept back, are flushed in their given order, not first as fresh ones.
TEST(DeferredWrites, BlocksAnotherHandleAddedKeepTheirOrder) {
  const std::string path = xbtest::NewDir() + "/grown";
  // The file starts with four blocks of 'a'; only mine carries the test environment, so only its
  // writes reach the hook.
  xbtest::WriteFile(path, std::string(4 * 512, 'a'));
  xb::Status s;
  auto mine = xb::File::Open(path, xb::File::Mode::kReadWrite, &s, xbtest::TestEnv());
  auto other = xb::File::Open(path, xb::File::Mode::kReadWrite, &s);
  ASSERT_TRUE(mine && other);
  char block[512];
  // This read makes mine learn the size of four blocks before the other handle grows the file to
  // eight.
  ASSERT_TRUE(mine->ReadAt(0, block, sizeof block));
  const std::string grown(4 * 512, 'o');
  ASSERT_TRUE(other->WriteAt(4 * 512, grown.data(), grown.size()));
  mine->Defer();
  ASSERT_TRUE(mine->ReadAt(6 * 512, block, sizeof block));
  const std::string b(512, 'b'), c(512, 'c'), d(512, 'd');
  // Block 6 was added by the other handle and read while deferring, block 2 is old, and block 9 is
  // fresh beyond the end.
  ASSERT_TRUE(mine->WriteAt(6 * 512, b.data(), 512) && mine->WriteAt(2 * 512, c.data(), 512) &&
              mine->WriteAt(9 * 512, d.data(), 512));
  // The snapshot is taken just before Flush, so the first write noted is compared against the
  // file's pre-flush bytes.
  gWatched = xbtest::ReadFile(path), gChanged.clear();
  const bool flushed = [&] {
    // The hook is installed only for the Flush inside this lambda and removed when the ScopedEnv
    // goes out of scope.
    xbtest::ScopedEnv hearing([](xb::Env& env) { env.wrote = NoteChangedBlock; });
    return mine->Flush({2 * 512, 6 * 512});
  }();
  ASSERT_TRUE(flushed);
  // The fresh block 9 is written first, then blocks 2 and 6 in the order given, not with 6 treated
  // as fresh.
  EXPECT_EQ(gChanged, (std::vector<size_t>{9, 2, 6}));
}
