// Our engine's writes on the program's two big tables, then another xBase engine's
// programs on the same files: after each kind of write it finds every row by every tag
// (xb-deep), writes beside them (xb-ops), finds every tag whole (xb-check), and our own
// reading of the index is clean too. Fixed operation counts; no process is killed.
#include <gtest/gtest.h>
#include <QString>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "database/Schema.h"
#include "database/Templates.h"
#include "platform/xbase/DbfHeader.h"
#include "platform/xbase/EngineState.h"
#include "tests/platform/xbase/KillPoints.h"
#include "tests/platform/xbase/Peer.h"
#include "tests/platform/xbase/RawCdx.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace {

using xbtest::Engine;

constexpr long kRows = 5000;
constexpr int kWrites = 1000;
constexpr int kBatch = 100;  // rows per held batch of appends

// A value for a field of the schema's type: numbers and dates at random, texts in mixed
// case with a number, as long as the field allows.
int Assign(FIELD4* f, char type, std::mt19937& rng) {
  const unsigned n = rng();
  if (type == 'N') return f4assignLong(f, static_cast<long>(n % 100000));
  if (type == 'L') return f4assignNVB(f, n % 2 ? "T" : "F", 1);
  char text[32];
  if (type == 'D') {
    std::snprintf(text, sizeof text, "%04u%02u%02u", 2000 + n % 30, 1 + n / 30 % 12, 1 + n / 360 % 28);
  } else {
    std::snprintf(text, sizeof text, "%s %u", n % 3 == 0 ? "Widget" : n % 3 == 1 ? "gADGET" : "part", n % 50000);
  }
  const std::string value = text;
  return f4assignNVB(f, value.data(), std::min(static_cast<int>(value.size()), f4len_v(f)));
}

// Fills the row being appended: rowid, then every other field but memos.
int FillRow(DATA4* d, const dbschema::Table& table, long rowid, std::mt19937& rng) {
  int rc = d4appendStartVB(d, 0) | d4blank(d);
  for (const dbschema::Field& f : table.fields) {
    if (f.type == 'M') continue;
    FIELD4* field = d4field(d, f.name);
    rc |= std::string(f.name) == "rowid" ? f4assignLong(field, rowid) : Assign(field, f.type, rng);
  }
  return rc;
}

// A held batch of n appends, row ids from first on, stopping at a failure: 0 or not.
int HeldAppends(DATA4* d, const dbschema::Table& table, long first, long n, std::mt19937& rng) {
  int rc = d4lockAppend(d);
  for (long k = 0; rc == 0 && k < n; ++k) rc = FillRow(d, table, first + k, rng) | d4appendUnlock(d);
  return rc | d4unlock(d);
}

// The table's files as the program creates them, holding kRows rows; made once.
const xbtest::Files& Made(const dbschema::Table& table) {
  static std::map<std::string, xbtest::Files> made;
  if (made.count(table.name) == 0) {
    const std::string dir = xbtest::NewDir();
    Engine e;
    DATA4* d = dbtemplates::CreateTable(e, QString::fromStdString(dir + "/" + table.name + ".dbf"), table);
    EXPECT_NE(d, nullptr);
    if (d == nullptr) return made[table.name];
    std::mt19937 rng(1);
    int rc = d4lockAppend(d);
    for (long i = 1; i <= kRows; ++i) rc |= FillRow(d, table, i, rng) | d4appendUnlock(d);
    EXPECT_EQ(rc | d4unlock(d) | d4close(d), 0);
    made[table.name] = xbtest::SaveFiles(dir);
  }
  return made[table.name];
}

enum class Write { kDeletes, kKeyChanges, kHeldAppends, kAppends };

// kWrites of the kind, each as the program makes it: a stored row locked, changed,
// flushed and unlocked; appends unlocked one by one or held in batches. The first
// failing call, or "".
std::string WriteAll(DATA4* d, const dbschema::Table& table, Write write, const char* field, std::mt19937& rng) {
  const auto failed = [](const char* what, long n, int rc) {
    return std::string(what) + " at " + std::to_string(n) + " gave " + std::to_string(rc);
  };
  if (write == Write::kHeldAppends || write == Write::kAppends) {
    for (long i = 0; i < kWrites; ++i) {
      if (write == Write::kHeldAppends && i % kBatch == 0) {
        if (const int rc = d4lockAppend(d)) return failed("d4lockAppend", i, rc);
      }
      if (const int rc = FillRow(d, table, kRows + 1 + i, rng) | d4appendUnlock(d)) return failed("append", i, rc);
      if (write == Write::kHeldAppends && i % kBatch == kBatch - 1) {
        if (const int rc = d4unlock(d)) return failed("d4unlock of a batch", i, rc);
      }
    }
    return "";
  }
  // Deletes go to distinct rows; key changes may meet a row again.
  std::vector<long> rows(kRows);
  std::iota(rows.begin(), rows.end(), 1);
  std::shuffle(rows.begin(), rows.end(), rng);
  const dbschema::Field* f = table.FindField(field ? field : "");
  for (int i = 0; i < kWrites; ++i) {
    const long n = write == Write::kDeletes ? rows[i] : 1 + static_cast<long>(rng() % kRows);
    if (const int rc = d4go(d, n) | d4lock(d, n)) return failed("d4go/d4lock", n, rc);
    const int rc = write == Write::kDeletes ? d4delete(d) : Assign(d4field(d, f->name), f->type, rng);
    if (rc != 0) return failed(write == Write::kDeletes ? "d4delete" : "assign", n, rc);
    if (const int done = d4flush(d) | d4unlock(d)) return failed("d4flush/d4unlock", n, done);
  }
  return "";
}

// Our engine's check of every tag, each separator its child's greatest entry: "" when sound.
std::string OurCheck(const std::string& path) {
  Engine e;
  code4readOnly(e, 1);
  DATA4* d = d4open(e, path.c_str());
  if (d == nullptr) return "cannot open";
  std::string problem;
  for (const auto& t : d->tags) {
    if (const xb::Status s = d->index->CheckTag(t->index, true); !s.ok()) problem += " tag " + t->name + ": " + s.message();
  }
  d4close(d);
  return problem;
}

std::string Cut(const std::string& text) {
  constexpr size_t kShown = 3000;
  return text.size() <= kShown ? text : text.substr(0, kShown) + " [... " + std::to_string(text.size()) + " bytes]";
}

// "" when the other engine finds every row by every tag (xb-deep), writes beside them
// (xb-ops, with opsSeed > 0) and finds every tag whole (xb-check), and our reading of
// every tag is whole and exact after; else what failed.
std::string AllWhole(const std::string& dir, const std::string& table, int opsSeed) {
  const struct {
    const char* program;
    std::vector<std::string> args;
    std::string says;
  } steps[] = {
      {"xb-deep", {table}, "deep ok " + table},
      {"xb-ops", {table, std::to_string(opsSeed)}, "peer ok"},
      {"xb-check", {table + ".dbf"}, ""},
  };
  std::string problems;
  for (const auto& step : steps) {
    if (opsSeed <= 0 && step.says == "peer ok") continue;
    const xbpeer::Outcome o = xbpeer::Run(dir, step.program, step.args);
    if (o.exit != 0 || o.output.find(step.says) == std::string::npos) {
      problems += std::string(step.program) + " exited " + std::to_string(o.exit) + ":\n" + Cut(o.output) + "\n";
    }
  }
  const std::string path = dir + "/" + table + ".dbf", ours = xbtest::TagsMissRows(path, true) + OurCheck(path);
  if (!ours.empty()) problems += "our reading: " + Cut(ours);
  return problems;
}

TEST(EnginePeer, TheOtherEngineReadsAndWritesBesideOurWrites) {
  XBPEER_OR_SKIP();
  struct Case {
    const char* table;
    Write write;
    const char* field;  // the field a key change changes
    bool halfKeyed = false;  // before them the other engine's append, then its row taken from a tag
  };
  const Case cases[] = {
      {"svltran", Write::kDeletes, nullptr},     {"svltran", Write::kKeyChanges, "rowid"},
      {"svltran", Write::kKeyChanges, "prodid", true}, {"svltran", Write::kKeyChanges, "trandate"},
      {"svltran", Write::kKeyChanges, "trantype"}, {"svltran", Write::kHeldAppends, nullptr},
      {"svltran", Write::kAppends, nullptr},     {"svlprod", Write::kDeletes, nullptr},
      {"svlprod", Write::kKeyChanges, "rowid"},  {"svlprod", Write::kKeyChanges, "partno"},
      {"svlprod", Write::kKeyChanges, "prodname"}, {"svlprod", Write::kHeldAppends, nullptr},
      {"svlprod", Write::kAppends, nullptr},     {"svlprod", Write::kAppends, nullptr, true},
  };
  const char* const kWriteNames[] = {"deletes", "key changes of", "held appends", "appends"};
  for (unsigned k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    const std::string what = std::string(c.table) + ": " + kWriteNames[int(c.write)] + (c.field ? " " : "") +
                             (c.field ? c.field : "") + (c.halfKeyed ? " after a half-keyed row" : "");
    SCOPED_TRACE(what);
    const dbschema::Table& table = *dbschema::FindTable(c.table);
    const std::string dir = xbtest::NewDir(), path = dir + "/" + c.table + ".dbf";
    xbtest::WriteFiles(dir, Made(table));
    if (c.halfKeyed) {
      ASSERT_EQ(xbpeer::Run(dir, "xb-append", {c.table, "1"}).exit, 0);
      Engine e;
      code4readOnly(e, 1);
      DATA4* d = d4open(e, path.c_str());
      ASSERT_NE(d, nullptr);
      const long n = d4recCountDo(d);
      ASSERT_EQ(d4go(d, n), 0);
      const double rowid = f4double(d4field(d, "ROWID"));
      d4close(d);
      xb::Status s;
      auto raw = xb::CdxIndex::Open(dir + "/" + c.table + ".cdx", xb::File::Mode::kReadWrite, &s);
      ASSERT_TRUE(raw && raw->Remove(size_t(raw->FindTag("ROWID")), xb::EncodeNumericKey(rowid), uint32_t(n)).ok());
    }
    {
      Engine e;
      DATA4* d = d4open(e, path.c_str());
      ASSERT_NE(d, nullptr);
      d4tagSelect(d, d4tag(d, "rowid"));
      std::mt19937 rng(100 + k);
      EXPECT_EQ(WriteAll(d, table, c.write, c.field, rng), "");
      EXPECT_EQ(d4close(d), 0);
    }
    EXPECT_EQ(AllWhole(dir, c.table, int(k) + 1), "") << "after " << what;
  }
}

// An index an earlier version wrote: its removal of a leaf's greatest entry (here by a
// row id change) kept the separator above the leaf. The other engine's descents stop
// there; our whole check reports it, and the re-index writes every separator as its
// child's greatest entry, so that both engines find the table whole.
TEST(EnginePeer, SeparatorsAboveTheirChildAreReportedAndTheReindexWritesThemRight) {
  XBPEER_OR_SKIP();
  const std::string dir = xbtest::NewDir(), path = dir + "/svltran.dbf", cdx = dir + "/svltran.cdx";
  xbtest::WriteFiles(dir, Made(*dbschema::FindTable("svltran")));
  std::string index = xbtest::ReadFile(cdx);
  const uint32_t recno = xbtest::DropLastLeafEntry(index, rawcdx::FirstLeaf(index, "ROWID"), 8, 0).second;
  xbtest::WriteFile(cdx, index);
  std::string table = xbtest::ReadFile(path);
  xb::DbfHeader h;
  ASSERT_TRUE(xb::ParseDbfHeader(reinterpret_cast<const uint8_t*>(table.data()), table.size(), &h).ok());
  const xb::FieldDef& rowid = h.fields[size_t(xb::FindField(h.fields, "ROWID"))];
  table.replace(h.RecordOffset(recno) + rowid.offset, rowid.len, std::string(rowid.len - 7, ' ') + "9999999");
  xbtest::WriteFile(path, table);
  {
    xb::Status s;
    auto raw = xb::CdxIndex::Open(cdx, xb::File::Mode::kReadWrite, &s);
    ASSERT_TRUE(raw) << s.message();
    ASSERT_TRUE(raw->Insert(size_t(raw->FindTag("ROWID")), xb::EncodeNumericKey(9999999), recno).ok());
  }
  EXPECT_NE(xbpeer::Run(dir, "xb-deep", {"svltran"}).output.find("wrong parent key"), std::string::npos);
  Engine e;
  code4accessMode(e, 1);
  DATA4* d = d4open(e, path.c_str());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->index->Check().code(), xb::Code::kCorrupt);
  EXPECT_EQ(d4reindex(d), 0);
  EXPECT_EQ(d4close(d), 0);
  EXPECT_EQ(AllWhole(dir, "svltran", 1), "");
}

// The other engine frees pages onto the file's free list (the directory header's) and
// takes them from there only: a batch of ours takes the pages it freed for its splits
// instead of growing the file, and gives the pages it leaves behind back to that list.
TEST(EnginePeer, PagesTheOtherEngineFreedAreTakenByOurSplits) {
  XBPEER_OR_SKIP();
  const dbschema::Table& table = *dbschema::FindTable("svltran");
  const std::string dir = xbtest::NewDir(), path = dir + "/svltran.dbf", cdx = dir + "/svltran.cdx";
  xbtest::WriteFiles(dir, Made(table));
  const xbpeer::Outcome many = xbpeer::Run(dir, "xb-many", {"svltran", "5", "100"});
  ASSERT_EQ(many.exit, 0) << Cut(many.output);
  const std::string freed = xbtest::ReadFile(cdx);
  ASSERT_NE(xb::GetLE32(reinterpret_cast<const uint8_t*>(freed.data()) + 4), 0xFFFFFFFFu) << "nothing freed";
  {
    Engine e(10, 100);
    DATA4* d = d4open(e, path.c_str());
    ASSERT_NE(d, nullptr);
    std::mt19937 rng(6);
    EXPECT_EQ(HeldAppends(d, table, 9300000, 60, rng) | d4close(d), 0);
  }
  EXPECT_EQ(std::filesystem::file_size(cdx), freed.size()) << "the file grew";
  EXPECT_EQ(AllWhole(dir, "svltran", 2), "");
}

// Our saves and the other engine's writes at the same time on one table: two processes
// of ours (key changes and deletes; appends, single and held) with the program's lock
// settings, while the other engine's writer runs again and again. A busy lock is tried
// again, as the program's caller would; nothing else may fail on either side, and every
// tag is whole after. Fixed counts of operations.
TEST(EnginePeer, OurSavesBesideTheOtherEnginesWritesInALoop) {
  XBPEER_OR_SKIP();
  const dbschema::Table& table = *dbschema::FindTable("svltran");
  const std::string dir = xbtest::NewDir(), path = dir + "/svltran.dbf";
  xbtest::WriteFiles(dir, Made(table));
  // STOVREL_STRESS_ROUNDS multiplies both for a longer run.
  const char* env = std::getenv("STOVREL_STRESS_ROUNDS");
  const int rounds = std::max(1, env ? std::atoi(env) : 1), kOps = 300 * rounds, kPeerRuns = 30 * rounds;
  // Exit 0, or 10 + the kind of operation that failed with something but a busy lock.
  const auto saver = [&](bool appends) {
    return xbtest::Spawn([&, appends] {
      Engine e(10, 100);
      std::mt19937 rng(appends ? 11 : 12);
      for (int i = 0; i < kOps; ++i) {
        DATA4* d = d4open(e, path.c_str());
        if (d == nullptr) return 2;
        int rc = 0, kind = 0;
        const unsigned pick = rng() % 4;
        if (appends && pick == 0) {
          kind = 1;
          rc = d4lockAppend(d);
          for (int k = 0; rc == 0 && k < 20; ++k) rc = FillRow(d, table, 7000000 + i * 20 + k, rng) | d4appendUnlock(d);
          if (rc == 0) rc = d4unlock(d);
        } else if (appends) {
          kind = 2;
          rc = FillRow(d, table, 6000000 + i, rng) | d4appendUnlock(d);
        } else {
          const long n = 1 + static_cast<long>(rng() % kRows);
          kind = pick == 0 ? 3 : 4;
          rc = d4go(d, n) | d4lock(d, n);
          if (rc == 0 && !d4deleted(d)) {
            rc = pick == 0 ? d4delete(d) : Assign(d4field(d, pick == 1 ? "prodid" : pick == 2 ? "trandate" : "trantype"),
                                                  pick == 2 ? 'D' : 'N', rng);
            if (rc == 0) rc = d4flush(d);
          }
          d4unlock(d);
        }
        const int closed = d4close(d);
        if (rc != 0 && rc != r4locked) return 10 + kind;
        if (closed != 0 && closed != r4locked) return 20 + kind;
      }
      return 0;
    });
  };
  const pid_t changes = saver(false), appends = saver(true);
  for (int run = 0; run < kPeerRuns; ++run) {
    const xbpeer::Outcome o = xbpeer::Run(dir, "xb-ops", {"svltran", std::to_string(run + 1)});
    EXPECT_TRUE(o.exit == 0 && o.output.find("peer ok") != std::string::npos)
        << "run " << run << " exited " << o.exit << ":\n" << Cut(o.output);
  }
  EXPECT_EQ(xbtest::Wait(changes), 0) << "our key changes and deletes";
  EXPECT_EQ(xbtest::Wait(appends), 0) << "our appends";
  EXPECT_EQ(AllWhole(dir, "svltran", 0), "");
}

// The table after saves of ours, each by a handle of its own: key changes of every
// tagged field, deletes, single appends and held batches (free pages, moved pages).
const xbtest::Files& Used(const dbschema::Table& table) {
  static std::map<std::string, xbtest::Files> used;
  if (used.count(table.name) == 0) {
    const std::string dir = xbtest::NewDir(), path = dir + "/" + table.name + ".dbf";
    xbtest::WriteFiles(dir, Made(table));
    std::mt19937 rng(5);
    long next = kRows;
    for (int i = 0; i < 120; ++i) {
      Engine e;
      DATA4* d = d4open(e, path.c_str());
      EXPECT_NE(d, nullptr);
      if (d == nullptr) break;
      const long n = 1 + static_cast<long>(rng() % kRows);
      const dbschema::Field& f = table.fields[rng() % 4];
      int rc = 0;
      if (i % 6 == 0) {
        rc = HeldAppends(d, table, next + 1, 30, rng);
        next += 30;
      } else if (i % 6 == 1) {
        rc = FillRow(d, table, ++next, rng) | d4appendUnlock(d);
      } else {
        rc = d4go(d, n) | d4lock(d, n) | (i % 6 == 2 ? d4delete(d) : Assign(d4field(d, f.name), f.type, rng)) |
             d4flush(d) | d4unlock(d);
      }
      EXPECT_EQ(rc | d4close(d), 0);
    }
    used[table.name] = xbtest::SaveFiles(dir);
  }
  return used[table.name];
}

// Each save of ours on svltran (a database that has seen saves), killed after each of
// its writes in turn; then the other engine writes first (xb-many, xb-ops: its page
// balancing follows every sibling link) and does not stop, except in a held batch
// between a moved page's neighbour and the parent that switches to it (no order of
// page writes closes that: they are two pages). After our next save it finds every row
// by every tag, writes beside them and finds every tag whole, also where it stopped
// with its row in some tags only. Past the 64th write of a batch every 8th kill point
// is looked at (all of them with STOVREL_STRESS_ROUNDS set).
TEST(EnginePeer, AKillAtAnyWriteLeavesAStateTheOtherEngineWritesIn) {
  XBPEER_OR_SKIP();
  const dbschema::Table& table = *dbschema::FindTable("svltran");
  using Save = std::function<int(DATA4*, std::mt19937&)>;
  // Rows 4 and 4999, each locked, edited and flushed.
  const auto onRows = [](DATA4* d, const std::function<int(DATA4*)>& edit) {
    int rc = 0;
    for (const long n : {4L, 4999L}) rc |= d4go(d, n) | d4lock(d, n) | edit(d) | d4flush(d) | d4unlock(d);
    return rc;
  };
  const auto change = [&](const char* field) -> Save {
    return [&, field](DATA4* d, std::mt19937& rng) {
      return onRows(d, [&](DATA4* d) {
        return Assign(d4field(d, field), std::string(field) == "trandate" ? 'D' : 'N', rng);
      });
    };
  };
  const struct {
    const char* what;
    Save save;
    bool held = false;  // a held batch: the other engine may stop, and a sample of its kill points
  } cases[] = {
      {"an append", [&](DATA4* d, std::mt19937& rng) { return FillRow(d, table, 9000001, rng) | d4appendUnlock(d); }},
      {"deletes", [&](DATA4* d, std::mt19937&) { return onRows(d, d4delete); }},
      {"product ids", change("prodid")}, {"row ids", change("rowid")},
      {"types", change("trantype")},     {"dates", change("trandate")},
      {"a held batch of 256", [&](DATA4* d, std::mt19937& rng) { return HeldAppends(d, table, 9100000, 256, rng); },
       true},
  };
  const bool every = std::getenv("STOVREL_STRESS_ROUNDS") != nullptr;
  const xbtest::Files& start = Used(table);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(xbtest::KillPointProblems(start, [&](const std::string& dir, int writes, bool* done) {
      const std::string path = dir + "/svltran.dbf";
      const int status = xbtest::Wait(xbtest::Spawn([&] {
        Engine e(10, 100);
        DATA4* d = d4open(e, path.c_str());
        if (d == nullptr) return 2;
        std::mt19937 rng(3);
        xbtest::KillAtWrite(writes);
        return c.save(d, rng) == 0 && d4close(d) == 0 ? 0 : 3;
      }));
      *done = status != 128 + SIGKILL;
      if (*done && status != 0) return " the save ended with " + std::to_string(status);
      if (c.held && !every && writes > 64 && writes % 8 != 0) return std::string();
      std::string problem;
      for (const auto& [program, args, says] :
           {std::tuple<const char*, std::vector<std::string>, const char*>{"xb-many", {"svltran", "7", "3"}, ""},
            {"xb-ops", {"svltran", "5"}, "peer ok"}}) {
        const xbpeer::Outcome o = xbpeer::Run(dir, program, args);
        if (!c.held && (o.exit != 0 || o.output.find(says) == std::string::npos)) {
          problem += std::string(" ") + program + " exited " + std::to_string(o.exit) + ": " + Cut(o.output);
        }
      }
      {
        Engine e(10, 100);
        DATA4* d = d4open(e, path.c_str());
        if (d == nullptr) return problem + " our next save cannot open";
        std::mt19937 rng(4);
        if (FillRow(d, table, 9200000, rng) | d4appendUnlock(d) | d4close(d)) problem += " our next save failed";
      }
      if (const std::string p = AllWhole(dir, "svltran", 7); !p.empty()) problem += " after our next save: " + p;
      return problem;
    }), "");
  }
}

}  // namespace
