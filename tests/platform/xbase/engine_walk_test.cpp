// Long walks in record order over a mapped table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/xbase/Engine.h"
#include "platform/xbase/MappedRegion.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace {

// Records wide enough that a few thousand of them make a table of about 20 MB, more
// than a walk keeps mapped behind itself.
const FIELD4INFO kWideFields[] = {
    {"N", 'N', 10, 0}, {"A", 'C', 250, 0}, {"B", 'C', 250, 0}, {"C", 'C', 250, 0}, {"D", 'C', 250, 0}, {nullptr, 0, 0, 0},
};
constexpr long kRecords = 20000;

std::string Pattern(long n) { return std::string(250, static_cast<char>('a' + n % 26)); }

// Appends a record with N = i and the text in another field (NOTE: the memo field).
void AppendNumbered(DATA4* t, long i, const char* field, const std::string& text) {
  ASSERT_EQ(d4appendStartVB(t, 0), 0);
  ASSERT_EQ(d4blank(t), 0);
  f4assignLong(d4field(t, "N"), i);
  FIELD4* f = d4field(t, field);
  if (std::string(field) == "NOTE") {
    f4memoAssignN(f, text.data(), static_cast<unsigned>(text.size()));
  } else {
    f4assignNVB(f, text.data(), static_cast<int>(text.size()));
  }
  ASSERT_EQ(d4append(t), 0);
}

// A new table at path, open on engine, of records 1..records appended by AppendNumbered.
void CreateNumbered(CODE4* engine, const std::string& path, long records, DATA4** d,
                    const FIELD4INFO* fields = kWideFields, const TAG4INFO* tags = nullptr, const char* field = "B",
                    const std::function<std::string(long)>& text = Pattern) {
  *d = d4create(engine, path.c_str(), fields, tags);
  ASSERT_NE(*d, nullptr);
  for (long i = 1; i <= records; ++i) ASSERT_NO_FATAL_FAILURE(AppendNumbered(*d, i, field, text(i)));
}

TEST(EngineWalk, RecordsLeftBehindByALongWalkReadBackUnchanged) {
  xbtest::Engine engine;
  const std::string path = xbtest::NewDir() + "/wide.dbf";
  DATA4* d;
  ASSERT_NO_FATAL_FAILURE(CreateNumbered(engine, path, kRecords, &d));
  ASSERT_EQ(d4close(d), 0);

  d = d4open(engine, path.c_str());
  ASSERT_NE(d, nullptr);
  FIELD4* n = d4field(d, "N");
  FIELD4* b = d4field(d, "B");
  // Twice in order (the second walk reads again what the first gave back), then to
  // records far apart, then backwards.
  for (int pass = 0; pass < 2; ++pass) {
    long expected = 0;
    for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) {
      ++expected;
      ASSERT_EQ(f4long(n), expected);
      ASSERT_EQ(xbtest::Text(b), Pattern(expected)) << expected;
    }
    EXPECT_EQ(expected, kRecords);
  }
  long at = 1;
  ASSERT_EQ(d4top(d), 0);
  for (long i : {kRecords, 1L, kRecords / 2, 2L, kRecords - 1, 3L}) {
    ASSERT_EQ(d4skip(d, i - at), 0);
    at = i;
    EXPECT_EQ(f4long(n), i);
    EXPECT_EQ(xbtest::Text(b), Pattern(i)) << i;
  }
  ASSERT_EQ(d4skip(d, kRecords - at), 0);
  for (long i = kRecords; i > 97; i -= 97) {
    ASSERT_EQ(d4skip(d, -97), 0);
    ASSERT_EQ(f4long(n), i - 97);
  }
  EXPECT_EQ(d4close(d), 0);
}

// The pages of every mapping that reads touched and nothing gave back since, and the
// most of them held at once, while one is alive.
class HeldPages {
 public:
  HeldPages() : env_([](xb::Env& env) { env.mapped = &Note; }) {
    held_.clear();
    most_ = 0;
  }
  static uint64_t MostBytes() { return most_ * kPage; }

 private:
  static constexpr uint64_t kPage = 4096;
  static void Note(const void* region, uint64_t off, uint64_t end, bool released) {
    std::set<uint64_t>& pages = held_[region];
    if (released) {
      pages.erase(pages.lower_bound(off / kPage), pages.lower_bound((end + kPage - 1) / kPage));
    } else {
      for (uint64_t p = off / kPage; p * kPage < end; ++p) pages.insert(p);
    }
    size_t all = 0;
    for (const auto& [r, set] : held_) all += set.size();
    most_ = std::max(most_, all);
  }
  static inline std::map<const void*, std::set<uint64_t>> held_;
  static inline size_t most_ = 0;
  xbtest::ScopedEnv env_;
};

// A walk over a table many times larger than what a walk keeps mapped behind itself
// holds little more than that at once, whichever records it reads in record order.
TEST(EngineWalk, AWalkHoldsABoundedPartOfTheTableMapped) {
  xbtest::Engine engine;
  const std::string path = xbtest::NewDir() + "/keyed.dbf";
  const TAG4INFO tags[] = {{"K", "K", nullptr, 0, 0}, {nullptr, nullptr, nullptr, 0, 0}};
  const FIELD4INFO fields[] = {{"N", 'N', 10, 0}, {"K", 'C', 1, 0}, {"A", 'C', 250, 0}, {"B", 'C', 250, 0},
                               {"C", 'C', 250, 0}, {"D", 'C', 250, 0}, {nullptr, 0, 0, 0}};
  // K: one of five letters, z on one record in 2000 (a run with gaps wider than what is
  // kept behind).
  const auto key = [](long i) { return i % 2000 == 0 ? 'z' : static_cast<char>('a' + i % 5); };
  DATA4* d;
  const auto keyText = [&](long i) { return std::string(1, key(i)); };
  ASSERT_NO_FATAL_FAILURE(CreateNumbered(engine, path, kRecords, &d, fields, tags, "K", keyText));
  ASSERT_EQ(d4close(d), 0);

  struct Case {
    const char* name;
    const char* key;  // the run of the key on tag K; null: every record in record order
    long expected;    // records walked
  };
  const Case cases[] = {
      {"record order", nullptr, kRecords},
      {"a key on every fifth record", "b", kRecords / 5},
      {"a key on one record in 2000", "z", kRecords / 2000},
  };
  // What is kept behind the last read, its steps, and the pages of the index.
  constexpr uint64_t kBound = 3 * xb::MappedRegion::kKeptBehind;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldPages held;
    d = d4open(engine, path.c_str());
    ASSERT_NE(d, nullptr);
    FIELD4* n = d4field(d, "N");
    long walked = 0, last = 0;
    if (c.key == nullptr) {
      for (int rc = d4top(d); rc == 0; rc = d4skip(d, 1)) ++walked;
    } else {
      ASSERT_EQ(d4tagSelect(d, d4tag(d, "K")), 0);
      for (int rc = d4seek(d, c.key); rc == 0; rc = d4seekNext(d, c.key)) {
        ASSERT_EQ(key(f4long(n)), c.key[0]);
        ASSERT_GT(f4long(n), last);
        last = f4long(n);
        ++walked;
      }
    }
    EXPECT_EQ(walked, c.expected);
    EXPECT_LE(held.MostBytes(), kBound);
    EXPECT_EQ(d4close(d), 0);
  }
}

TEST(EngineWalk, AWalkReadingAheadSeesItsOwnWritesAndWhatOthersStoredBeforeItsBlock) {
  xbtest::Engine engine, other;
  const std::string path = xbtest::NewDir() + "/wide.dbf";
  constexpr long kSome = 300;  // a few blocks
  DATA4* d;
  ASSERT_NO_FATAL_FAILURE(CreateNumbered(engine, path, kSome, &d));
  FIELD4* n = d4field(d, "N");
  FIELD4* b = d4field(d, "B");
  DATA4* o = d4open(other, path.c_str());
  ASSERT_NE(o, nullptr);
  const auto change = [](DATA4* t, long recno, long as) {
    ASSERT_EQ(d4go(t, recno), 0);
    ASSERT_EQ(d4lock(t, recno), 0);
    const std::string text = Pattern(as);
    f4assignNVB(d4field(t, "B"), text.data(), static_cast<int>(text.size()));
    ASSERT_EQ(d4flush(t), 0);
    ASSERT_EQ(d4unlock(t), 0);
  };

  EXPECT_EQ(d4readAhead(d, 1), 0);
  ASSERT_EQ(d4top(d), 0);
  ASSERT_EQ(d4skip(d, 1), 0);  // the block from record 2 read
  change(d, 3, 4);             // this handle's own write, inside the block
  change(o, kSome - 50, 7);    // another's, beyond it
  for (long i = kSome + 1; i <= kSome + 5; ++i) ASSERT_NO_FATAL_FAILURE(AppendNumbered(o, i, "B", Pattern(i)));
  ASSERT_EQ(d4go(d, 2), 0);
  long expected = 2;
  while (d4skip(d, 1) == 0) {
    ++expected;
    ASSERT_EQ(f4long(n), expected);
    const long as = expected == 3 ? 4 : expected == kSome - 50 ? 7 : expected;
    ASSERT_EQ(xbtest::Text(b), Pattern(as)) << expected;
  }
  EXPECT_EQ(expected, kSome + 5) << "the appended records are walked";
  EXPECT_EQ(d4readAhead(d, 0), 1);
  d4close(o);
  EXPECT_EQ(d4close(d), 0);
}

// Records read in several threads at once are those stored, as far as the count last
// read reaches; their fields read as the current record's do.
TEST(EngineWalk, RecordsReadInSeveralThreadsAtOnceAreTheStoredOnes) {
  xbtest::Engine engine, other;
  const std::string path = xbtest::NewDir() + "/wide.dbf";
  constexpr long kSome = 400;
  DATA4* d;
  ASSERT_NO_FATAL_FAILURE(CreateNumbered(engine, path, kSome, &d));
  ASSERT_EQ(d4go(d, 7), 0);
  ASSERT_EQ(d4delete(d), 0);
  ASSERT_EQ(d4flush(d), 0);
  DATA4* o = d4open(other, path.c_str());
  ASSERT_NE(o, nullptr);
  AppendNumbered(o, kSome + 1, "B", Pattern(kSome + 1));  // beyond the count d last read
  const auto width = static_cast<size_t>(d4recWidth(d));
  std::vector<char> buf((kSome + 1) * width);
  EXPECT_EQ(d4readRecords(d, kSome, 2, buf.data()), r4entry);
  EXPECT_EQ(d4readRecords(d, 0, 1, buf.data()), e4parm);
  ASSERT_EQ(d4recCountDo(d), kSome + 1);
  std::vector<std::thread> threads;
  std::vector<int> codes(4, -1);
  for (size_t t = 0; t < codes.size(); ++t) {
    threads.emplace_back([&, t] {
      const long first = static_cast<long>(t) * 101 + 1, n = std::min<long>(101, kSome + 1 - first + 1);
      codes[t] = d4readRecords(d, first, n, buf.data() + static_cast<size_t>(first - 1) * width);
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(codes, std::vector<int>(4, 0));
  FIELD4* n = d4field(d, "N");
  FIELD4* b = d4field(d, "B");
  for (long i = 1; i <= kSome + 1; ++i) {
    const char* record = buf.data() + static_cast<size_t>(i - 1) * width;
    ASSERT_EQ(d4go(d, i), 0);
    ASSERT_EQ(std::string(record, width), std::string(d4record(d), width)) << i;
    EXPECT_EQ(record[0] == '*', i == 7) << i;
    EXPECT_EQ(f4longIn(n, record), i);
    EXPECT_EQ(f4doubleIn(n, record), static_cast<double>(i));
    EXPECT_EQ(std::string(f4ptrIn(b, record), 250), Pattern(i));
  }
  d4close(o);
  EXPECT_EQ(d4close(d), 0);
}

// Notes of lengths that end on, cross and outrun the blocks a walk reads ahead.
std::string Note(long i) {
  static const size_t kLengths[] = {1, 56, 57, 300, 2000, 9000, 0, 70000, 700};
  const size_t len = i == 0 ? 0 : kLengths[static_cast<size_t>(i) % std::size(kLengths)];
  return len == 0 ? std::string() : "<" + std::to_string(i) + ">" + std::string(len, static_cast<char>('a' + i % 26));
}

std::pair<std::string, int> MemoOf(DATA4* d) {
  FIELD4* f = d4field(d, "NOTE");
  const unsigned long len = f4memoLenVB(f);
  return {std::string(f4memoPtr(f), len), f4memoError(f)};
}

TEST(EngineWalk, NotesReadAheadAreWholeAndTheNextWalkReadsTheMemoFileAgain) {
  xbtest::Engine engine;
  const std::string path = xbtest::NewDir() + "/notes.dbf";
  const FIELD4INFO fields[] = {{"N", 'N', 6, 0}, {"NOTE", 'M', 10, 0}, {nullptr, 0, 0, 0}};
  constexpr long kNotes = 200;
  DATA4* d;
  ASSERT_NO_FATAL_FAILURE(CreateNumbered(engine, path, kNotes, &d, fields, nullptr, "NOTE", Note));
  const std::string fpt = path.substr(0, path.size() - 3) + "fpt";
  const auto walk = [&](long upTo, const std::function<void(long)>& check) {
    EXPECT_EQ(d4readAhead(d, 1), 0);
    long i = 0;
    for (int rc = d4top(d); rc == 0 && i < upTo; rc = d4skip(d, 1)) check(++i);
    EXPECT_EQ(d4readAhead(d, 0), 1);
    return i;
  };
  EXPECT_EQ(walk(kNotes, [&](long i) { EXPECT_EQ(MemoOf(d), std::make_pair(Note(i), 0)) << i; }), kNotes);

  // Another program rewrites a note read ahead in place: the next walk reads its new text.
  walk(3, [&](long i) { EXPECT_EQ(MemoOf(d).first, Note(i)) << i; });
  std::string bytes = xbtest::ReadFile(fpt);
  const size_t at = bytes.find("<2>");
  ASSERT_NE(at, std::string::npos);
  bytes[at + 3] = 'Z';
  xbtest::WriteFile(fpt, bytes);
  std::string changed = Note(2);
  changed[3] = 'Z';
  walk(3, [&](long i) { EXPECT_EQ(MemoOf(d).first, i == 2 ? changed : Note(i)) << i; });

  // The memo file cut to its header during a walk: errors, not a crash, and on the next
  // walk every note is an error.
  walk(kNotes / 2, [&](long i) {
    if (i == 2) {
      ASSERT_EQ(truncate(fpt.c_str(), 512), 0);
    }
    const auto [text, error] = MemoOf(d);
    EXPECT_TRUE(error < 0 || text == (i == 2 ? changed : Note(i))) << i;
  });
  walk(kNotes, [&](long i) {
    EXPECT_EQ(MemoOf(d), std::make_pair(std::string(), Note(i).empty() ? 0 : e4data)) << i;
  });
  EXPECT_EQ(d4close(d), 0);
}

}  // namespace
