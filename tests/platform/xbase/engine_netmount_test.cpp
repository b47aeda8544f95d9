// Tables on network mounts. The cases run in a child of this program under a preloaded
// library (shim/) that gives its files such a mount's semantics: fstatfs says NFS and
// flock is a byte-range lock of the whole file, meeting every record lock; or, in the
// "nolock" mode, no lock is granted at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/xbase/Engine.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace {

using xbtest::Engine;

bool Mounted(const char* mode) {
  const char* m = std::getenv("STOVREL_NETSHIM");
  return m != nullptr && std::strcmp(m, mode) == 0;
}

int RunMounted(const char* mode, const char* tests) {
  return proctest::Wait(proctest::RunTestUnder(NETMOUNT_SHIM, mode, tests));
}

TEST(NetworkMount, RecordLocksAndShareModesKeepApartAndNoSaveIsRefusedBesideAReader) {
  EXPECT_EQ(RunMounted("nfs", "OnNfs.*"), 0);
}

TEST(NetworkMount, AMountGrantingNoLocksRefusesWritersSayingSo) {
  EXPECT_EQ(RunMounted("nolock", "WithoutLocks.*"), 0);
}

class OnNfs : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Mounted("nfs")) GTEST_SKIP() << "run by NetworkMount under the preloaded library";
    path_ = xbtest::CopyFixture("counters", xbtest::NewDir());
  }
  // Appends a row to the table; d4append's result.
  static int Append(DATA4* d, const char* name) {
    d4appendStartVB(d, 0);
    d4blank(d);
    f4assignNVB(d4field(d, "TBLNAME"), name, static_cast<int>(std::strlen(name)));
    return d4append(d);
  }
  std::string path_;
};

// Another process holds record 1: this one opens, locks its own record and appends;
// record 1 stays locked to it, and once it holds record 2 the other is refused that.
TEST_F(OnNfs, EachProcessLocksItsOwnRecordAndAppendsWhileTheOthersStaysLocked) {
  proctest::Child other([&](int in, int out) {
    Engine c;
    DATA4* d = d4open(c, path_.c_str());
    const char opened = d != nullptr && d4lock(d, 1) == 0 ? 'l' : 'x';
    if (write(out, &opened, 1) != 1 || opened != 'l') return 1;
    char go = 0;
    if (read(in, &go, 1) != 1) return 2;
    const char refused = d4lock(d, 2) == r4locked ? 'r' : 'x';
    const char appended = Append(d, "other.dbf") == 0 ? 'a' : 'x';
    return write(out, &refused, 1) == 1 && write(out, &appended, 1) == 1 ? 0 : 3;
  });
  ASSERT_EQ(other.Receive(), 'l');
  Engine c;
  DATA4* d = d4open(c, path_.c_str());
  ASSERT_NE(d, nullptr) << code4errorCode(c, 0);
  EXPECT_EQ(d4lock(d, 2), 0);
  EXPECT_EQ(d4lock(d, 1), r4locked);
  EXPECT_EQ(Append(d, "mine.dbf"), 0);
  EXPECT_EQ(d4lock(d, 2), 0);
  other.Send('g');
  EXPECT_EQ(other.Receive(), 'r') << "record 2 is held here";
  EXPECT_EQ(other.Receive(), 'a');
  EXPECT_EQ(other.Finish(), 0);
  EXPECT_EQ(d4recCountDo(d), 5);
  d4close(d);
}

// A handle that wants the table to itself opens only when no other has it open, and
// then keeps out every other but readers; the engine's hold likewise.
TEST_F(OnNfs, ADenyWriteOpenAndAHoldAreRefusedBesideAnyOtherHandle) {
  enum Kind { kShared, kReader, kDenyWrite, kHold };
  struct Case {
    Kind first, second;
    bool opens;
  };
  const Case cases[] = {
      {kShared, kDenyWrite, false}, {kDenyWrite, kShared, false}, {kReader, kDenyWrite, false},
      {kDenyWrite, kReader, true},  {kShared, kShared, true},     {kReader, kShared, true},
      {kShared, kHold, false},      {kReader, kHold, false},      {kDenyWrite, kHold, false},
      {kHold, kShared, false},
  };
  const std::string cdx = path_.substr(0, path_.size() - 3) + "cdx";
  const auto open = [&](Engine& c, Kind kind, DATA4** d, HOLD4** hold) {
    if (kind == kHold) return code4holdTable(c, path_.c_str(), cdx.c_str(), hold) == 0;
    code4accessMode(c, kind == kDenyWrite);
    code4readOnly(c, kind == kReader);
    *d = d4open(c, path_.c_str());
    return *d != nullptr;
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.first << " then " << k.second);
    Engine a, b;
    DATA4 *da = nullptr, *db = nullptr;
    HOLD4 *ha = nullptr, *hb = nullptr;
    ASSERT_TRUE(open(a, k.first, &da, &ha));
    EXPECT_EQ(open(b, k.second, &db, &hb), k.opens);
    for (DATA4* d : {db, da}) {
      if (d != nullptr) d4close(d);
    }
    for (HOLD4* h : {hb, ha}) {
      if (h != nullptr) hold4release(h);
    }
  }
}

// A writer changing a counter a fixed number of times while a reader seeks it over and
// over: no save is refused, and every change is kept.
TEST_F(OnNfs, AReaderAndAWriterAtOnceRefuseNoSave) {
  constexpr int kChanges = 150, kReads = 1500;
  Engine reader(1000, 1);
  DATA4* r = d4open(reader, path_.c_str());
  ASSERT_NE(r, nullptr);
  d4tagSelect(r, d4tag(r, "TBLNAME"));
  ASSERT_EQ(d4seek(r, "items.dbf"), 0);
  const long start = f4long(d4field(r, "LASTID"));
  proctest::Child writer([&](int in, int) {
    Engine c(1000, 1);
    DATA4* d = d4open(c, path_.c_str());
    char go = 0;
    if (d == nullptr || read(in, &go, 1) != 1) return 100;
    d4tagSelect(d, d4tag(d, "TBLNAME"));
    int refused = 0;
    for (int i = 0; i < kChanges; ++i) {
      if (d4seek(d, "items.dbf") != 0 || d4lock(d, d4recNo(d)) != 0) {
        ++refused;
        continue;
      }
      FIELD4* f = d4field(d, "LASTID");
      f4assignLong(f, f4long(f) + 1);
      if (d4flush(d) != 0 || d4unlock(d) != 0) ++refused;
    }
    return std::min(refused, 99);
  });
  writer.Send('g');
  int failedReads = 0;
  for (int i = 0; i < kReads; ++i) {
    if (d4seek(r, i % 2 ? "items.dbf" : "orders.dbf") != 0) ++failedReads;
  }
  EXPECT_EQ(failedReads, 0);
  EXPECT_EQ(writer.Finish(), 0) << "saves refused";
  ASSERT_EQ(d4seek(r, "items.dbf"), 0);
  EXPECT_EQ(f4long(d4field(r, "LASTID")), start + kChanges);
  d4close(r);
}

class WithoutLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Mounted("nolock")) GTEST_SKIP() << "run by NetworkMount under the preloaded library";
  }
};

// Without locks a table is neither written nor its index read: refused, the reason said.
TEST_F(WithoutLocks, ATableIsRefusedWithTheReason) {
  struct Case {
    int readOnly;
    int error;  // the reader is refused the index lock
  };
  const Case cases[] = {{0, e4access}, {1, e4index}};
  const std::string path = xbtest::CopyFixture("items", xbtest::NewDir());
  for (const Case& k : cases) {
    SCOPED_TRACE(k.readOnly);
    Engine c;
    code4readOnly(c, k.readOnly);
    EXPECT_EQ(d4open(c, path.c_str()), nullptr);
    EXPECT_EQ(code4errorReason(c), reason4noLocks);
    EXPECT_EQ(code4errorCode(c, 0), k.error);
  }
}

// Which mounts keep their locks on this computer, read from a mount table: the one
// deepest under which the folder lies, the last one mounted on a point.
TEST(MountTable, LocksStayLocalWhereTheFoldersMountKeepsThem) {
  const std::string table =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "30 22 0:40 / /mnt/nfs rw,relatime shared:5 - nfs srv:/db rw,vers=3,hard,proto=tcp,local_lock=none\n"
      "31 22 0:41 / /mnt/nfsloc rw - nfs srv:/db rw,vers=3,nolock,local_lock=all\n"
      "32 22 0:42 / /mnt/nfs4 rw - nfs4 srv:/db rw,vers=4.2,local_lock=posix\n"
      "33 22 0:43 / /mnt/smb rw - cifs //srv/db rw,vers=3.1.1,cache=strict\n"
      "34 22 0:44 / /mnt/smb\\040nobrl rw - cifs //srv/db rw,vers=3.1.1,nobrl\n"
      "35 22 0:45 / /home/u/remote rw,nosuid,nodev - fuse.sshfs u@srv:/db rw,user_id=0,group_id=0\n"
      "36 30 0:46 / /mnt/nfs/local rw - ext4 /dev/sdb1 rw\n"
      "37 22 0:47 / /mnt/over rw - cifs //srv/db rw,nobrl\n"
      "38 22 0:48 / /mnt/over rw - cifs //srv/db rw\n"
      "39 22 8:17 / /media/usb rw - fuseblk /dev/sdc1 rw,user_id=0\n";
  struct Case {
    const char* path;
    int local;
  };
  const Case cases[] = {
      {"/srv/db", 0},
      {"/mnt/nfs/db", 0},
      {"/mnt/nfsloc/db", 1},          // nolock, local_lock=all
      {"/mnt/nfsx/db", 0},            // beside /mnt/nfs, not under it
      {"/mnt/nfs4", 1},               // the mount point itself; local_lock=posix
      {"/mnt/smb/db", 0},
      {"/mnt/smb nobrl/db", 1},       // a blank in the mount point
      {"/home/u/remote/db", 1},       // FUSE
      {"/mnt/nfs/local/db", 0},       // a local disk mounted inside a share
      {"/mnt/over/db", 0},            // the later mount covers the earlier
      {"/media/usb/db", 0},           // a local disk through FUSE's block device type
  };
  for (const Case& c : cases) EXPECT_EQ(code4locksLocal(c.path, table.c_str()), c.local) << c.path;
  EXPECT_EQ(code4locksLocal(xbtest::NewDir().c_str(), nullptr), 0) << "this machine's scratch folder";
}

}  // namespace
