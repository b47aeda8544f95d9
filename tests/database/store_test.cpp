// The store layer on its own: sessions, field sets, counters, parameters,
// transactions and stock figures against a temporary folder, with results that say
// why nothing was done.

#include <QDir>
#include <QFile>
#include <bit>
#include <cmath>
#include <functional>
#include <cerrno>
#include <cstring>
#include <string>
#include <map>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "database/Schema.h"
#include "database/store/Categories.h"
#include "database/store/Counters.h"
#include "database/store/Fields.h"
#include "database/store/Lists.h"
#include "database/store/Params.h"
#include "database/store/Products.h"
#include "database/store/Records.h"
#include "database/store/Scans.h"
#include "database/store/Stock.h"
#include "database/store/Transactions.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Parallel.h"
#include "platform/xbase/DbfHeader.h"
#include "platform/xbase/EngineState.h"
#include "platform/xbase/File.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/StoreTestSupport.h"
#include "tests/platform/xbase/DecimalCommas.h"

namespace {

using store::Failure;

// The base StoreTest provides the session_, engine_, folder_ and PathOf members that these tests
// use on a new database in a temporary folder.
class StoreSessionTest : public storetest::StoreTest {
 protected:
  // Writes `text` into the field of the record in memory, blank padded to its length on
  // the left (a number) or the right.
  static void Put(FIELD4* f, std::string text, bool left) {
    // ASSERT inside a void helper returns only from Put. Callers that must stop when the text does
    // not fit wrap the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_LE(text.size(), static_cast<size_t>(f4len_v(f)));
    // The blanks are inserted at the front or the back. For example, "7" in a field of length 10
    // with `left` set becomes nine blanks followed by "7".
    text.insert(left ? 0 : text.size(), static_cast<size_t>(f4len_v(f)) - text.size(), ' ');
    // Only the record buffer in memory is changed; nothing here writes to the file.
    std::memcpy(f4ptr(f), text.data(), text.size());
  }
};

// A case pairs a table name and the field names a store field set declares with a function that
// builds that field set on an open table.
struct FieldSetCase {
  const char* table;
  std::vector<const char*> names;
  void (*resolve)(DATA4*);
};
template <class Fields>
FieldSetCase FieldSet() {
  // The lambda captures nothing, because Fields is a template parameter, so it converts to the
  // plain function pointer `resolve`. It builds the field set and discards it, so only a throw
  // while resolving the fields would be seen.
  return {Fields::kTable, {Fields::kNames.begin(), Fields::kNames.end()}, [](DATA4* tb) { (void)Fields(tb); }};
}

TEST_F(StoreSessionTest, FieldSetsNameTheSchemasFieldsAndResolveOnOpen) {
  const FieldSetCase cases[] = {FieldSet<store::CounterFields>(), FieldSet<store::ParamFields>(),
                                FieldSet<store::TranFields>(), FieldSet<store::ProductFields>(),
                                FieldSet<store::CategoryFields>()};
  for (const FieldSetCase& c : cases) {
    SCOPED_TRACE(c.table);
    const dbschema::Table* schema = dbschema::FindTable(c.table);
    ASSERT_NE(schema, nullptr);
    // Every declared field name must be present in the schema's table, and the failing name is
    // printed.
    for (const char* name : c.names) EXPECT_NE(schema->FindField(name), nullptr) << name;
    store::Table tb(session_, nullptr, PathOf(c.table) + QStringLiteral(".dbf"));
    ASSERT_TRUE(tb.ok());
    // Building the field set on the opened table must not throw, which means each named field
    // resolves in the real file.
    EXPECT_NO_THROW(c.resolve(tb.get()));
  }
}

// An amount field reads as the currency its number converts to when its text is blank
// or a number: plain decimals, blanks, signs, more decimals than four, an exponent, long
// texts, a comma in the decimal point's place. Any other text is no number, never a
// prefix of it: no amount (a throw where one is required), NaN as a number.
TEST_F(StoreSessionTest, AmountsReadAsTheCurrencyOfTheirNumberAndOtherTextsAsNone) {
  store::Table tb(session_, nullptr, PathOf("svltran.dbf"));
  ASSERT_TRUE(tb.ok());
  // The check runs on the units field of the transactions table.
  FIELD4* units = store::TranFields(tb.get()).units;
  // Texts that are numbers (or blank), then texts that are not.
  const std::vector<const char*> numbers = {
      "12.3400", "-0.0001", "0", "-0.0000", "", "  .5", "1234567890.1234", "99999999999999", "999999999999999",
      "123456789012.3456", "1.23456", "0.00005", "-12.5", "7.", "1e5", "+5", "00000000000000012.5", "900719925474.099",
      "900719925474.1", "-0.1", "0.3", "123.45", "-00.0500", "0.", "12.3400 ", "1234567890123456",
      "00000000000000000001", "12,3400", "-0,0001", "123456789012,3456", "1.5E+1"};
  const std::vector<const char*> others = {
      "-", ".", "1.2.3", "12 3", "*****", "-.", "1,234.5", "1,234,5678", "12,34", "12x4.5", "****", "abc", "xyz", "--",
      "12x", "1e"};
  // Numbers come first and carry true, then the other texts carry false, so one loop checks both
  // groups.
  std::vector<std::pair<const char*, bool>> cases;
  for (const bool number : {true, false})
    for (const char* text : number ? numbers : others) cases.emplace_back(text, number);
  for (const auto& [text, number] : cases) {
    // Numbers are padded on the left, as a number field stores them.
    ASSERT_NO_FATAL_FAILURE(Put(units, text, true));
    rt::Currency amount;
    // Read from the record's bytes, as a pass in several threads does, the same.
    const char* record = d4record(tb.get());
    // A text that is not a number gives no amount and NaN as a number, and ReadableAmount throws.
    // A leading number in the text, as in "12x", is not taken.
    if (!number) {
      EXPECT_EQ(store::AmountIn(units, record), std::nullopt) << text;
      EXPECT_ANY_THROW(store::ReadableAmount(units)) << text;
      EXPECT_EQ(store::Amount(units), std::nullopt) << text;
      EXPECT_TRUE(std::isnan(store::NumberIn(units, record))) << text;
      EXPECT_TRUE(std::isnan(store::NumberAndAmountIn(units, record, &amount))) << text;
      continue;
    }
    rt::Currency expected;
    bool raised = false;
    // The expected currency is what FromDouble makes of the engine's own f4double reading. When
    // that conversion throws, each store reader that gives an amount must throw as well.
    try {
      expected = rt::Currency::FromDouble(f4double(units));
    } catch (...) {
      raised = true;
    }
    if (raised) {
      EXPECT_ANY_THROW(store::AmountIn(units, record)) << text;
      EXPECT_ANY_THROW(store::ReadableAmount(units)) << text;
      EXPECT_ANY_THROW(store::NumberAndAmountIn(units, record, &amount)) << text;
    } else {
      EXPECT_EQ(store::ReadableAmount(units).Raw(), expected.Raw()) << text;
      EXPECT_EQ(store::Amount(units), expected) << text;
      EXPECT_EQ(store::AmountIn(units, record), expected) << text;
      // Read once for both, the number is f4double's to the bit (-0 included).
      EXPECT_EQ(std::bit_cast<uint64_t>(store::NumberAndAmountIn(units, record, &amount)), std::bit_cast<uint64_t>(f4double(units)))
          << text;
      EXPECT_EQ(std::bit_cast<uint64_t>(store::NumberIn(units, record)), std::bit_cast<uint64_t>(f4double(units))) << text;
      // The amount that NumberAndAmountIn writes through its pointer must also match the expected
      // currency.
      EXPECT_EQ(amount.Raw(), expected.Raw()) << text;
    }
  }
}

// A memo reference names a block unless it is blank or zero, wherever its digits stand.
TEST_F(StoreSessionTest, MemoReferenceNamesABlockUnlessBlankOrZero) {
  store::Table tb(session_, nullptr, PathOf("svltran.dbf"));
  ASSERT_TRUE(tb.ok());
  FIELD4* notes = store::TranFields(tb.get()).notes;
  // The notes reference is 10 bytes long, and every case below is exactly that length, so Put adds
  // no padding.
  ASSERT_EQ(f4len_v(notes), 10);
  // Blanks, zeros, leading blanks with zeros and NUL bytes name no block. Any nonzero digit does,
  // wherever it stands, as in "1         ".
  const std::pair<std::string, bool> cases[] = {
      {"          ", false}, {"0000000000", false}, {"        00", false}, {std::string(10, '\0'), false},
      {"         7", true},  {"        10", true},   {"1         ", true},  {"       5  ", true},
  };
  for (const auto& [bytes, block] : cases) {
    Put(notes, bytes, true);
    EXPECT_EQ(store::HasMemo(notes), block) << bytes;
  }
}

// A trimmed text is the padded text trimmed: code page bytes that are white space
// (tab, no-break space) go, others (0x85 is an ellipsis here) stay.
TEST_F(StoreSessionTest, TrimmedTextsAreThePaddedTextTrimmed) {
  store::Table tb(session_, nullptr, PathOf("svlprod.dbf"));
  ASSERT_TRUE(tb.ok());
  FIELD4* partno = store::ProductFields(tb.get()).partno;
  // The texts mix ASCII white space at the ends, inner blanks that must stay, and code page bytes
  // at both ends.
  const char* texts[] = {"", "abc", "  a b  ", "\tx\r\n", "\xA0x\xA0", "\x85x\x85", "\x1Fx\x1F", "\x0B\x0C"};
  for (const char* text : texts) {
    // Text fields are padded on the right, so the trim must remove the padding as well.
    Put(partno, text, false);
    const QString trimmed = store::TrimmedText(partno);
    // The result must match QString's trimmed() applied to the decoded text, so the code page
    // bytes are judged as the characters they decode to.
    EXPECT_EQ(trimmed, store::Text(partno).trimmed()) << text;
    // Even the empty text must give an empty QString, not a null one.
    EXPECT_FALSE(trimmed.isNull()) << text;
  }
}

TEST_F(StoreSessionTest, ATableThatDoesNotOpenSaysWhichAndWhy) {
  const QString missing = PathOf("nosuch.dbf");
  store::Table tb(session_, nullptr, missing);
  EXPECT_FALSE(tb.ok());
  // The failure is kNotOpened, its description is the path that failed, and its code is the
  // engine's negative result, which engine_.lastResult also holds.
  EXPECT_EQ(tb.failure().failure, Failure::kNotOpened);
  EXPECT_EQ(tb.failure().description, missing);
  EXPECT_LT(tb.failure().code, 0);
  EXPECT_EQ(engine_.lastResult, tb.failure().code);
}

// What the user reads of an engine failure is made from the failure alone: the code,
// the system's error number and the reason behind it.
TEST(EngineFailureText, SaysWhatFailedAndWhatToDo) {
  const QString table = QStringLiteral("/db/svlprod.dbf");
  // These adapters give both text builders one signature, so the cases can mix the opening texts
  // with the advice texts.
  const auto opening = [&](const store::EngineFailure& f) { return store::NotOpenedText(table, f); };
  const auto advice = [&](const store::EngineFailure& f) { return store::ErrorAdvice(f, table); };
  // A case gives an engine failure (code, system error number, reason), the text to build from it,
  // and what the text must contain or, when `whole` is set, equal.
  struct Case {
    const char* what;
    store::EngineFailure failure;
    std::function<QString(const store::EngineFailure&)> text;
    QString expected;  // contained, or the whole text when `whole`
    bool whole = false;
  } cases[] = {
      {"a missing file", {e4open, ENOENT, reason4none}, opening, table, true},
      {"a file the system refuses", {e4open, EACCES, reason4none}, opening,
       table + QStringLiteral("\n\n") + QString::fromLocal8Bit(std::strerror(EACCES)), true},
      {"a table in use", {e4access, 0, reason4none}, opening, QStringLiteral("in use by another user")},
      {"a folder without locks", {e4open, ENOLCK, reason4noLocks}, opening, QStringLiteral("/db\n\nThe file system")},
      {"a folder that may only be read", {e4open, EROFS, reason4readOnly}, opening, QStringLiteral("needs write access")},
      {"a table file that may only be read", {e4open, EACCES, reason4readOnlyFile}, opening,
       table + QStringLiteral("\n\nThis table file may only be read")},
      {"a damaged header at open", {e4data, 0, reason4header}, opening, QStringLiteral("header is damaged")},
      {"a full disk", {e4write, ENOSPC, reason4none}, advice, QStringLiteral("Free some space")},
      {"a damaged memo file", {e4data, 0, reason4memo}, advice, QStringLiteral("/db/svlprod.fpt, of the table svlprod")},
      {"a damaged index", {e4index, 0, reason4none}, advice, QStringLiteral("/db/svlprod.cdx, of the table svlprod")},
      {"a read error", {e4read, EIO, reason4none}, advice, QString(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString text = c.text(c.failure);
    // A whole-text case compares exactly. The missing file's text is only the table path, and the
    // read error's advice is empty.
    if (c.whole) {
      EXPECT_EQ(text, c.expected);
    } else {
      EXPECT_TRUE(text.contains(c.expected)) << text.toStdString();
    }
  }
}

// An index whose lock another user holds for longer than the engine waits is in use,
// not damaged: no re-index advice.
TEST_F(StoreSessionTest, ATableWhoseIndexIsBusyIsInUseNotDamaged) {
  xb::Status s;
  // The index file is opened through a separate file handle so that its lock is held outside the
  // engine that opens the table.
  auto cdx = xb::File::Open(PathOf("svltran.cdx").toStdString(), xb::File::Mode::kReadWrite, &s);
  ASSERT_TRUE(cdx);
  // The lock is held until cdx.reset() below, which is longer than the engine waits, so the table
  // open fails.
  ASSERT_EQ(cdx->Lock(0x7FFFFFFE, 1, true), xb::File::LockResult::kOk);
  store::Table tb(session_, nullptr, PathOf("svltran.dbf"));
  EXPECT_FALSE(tb.ok());
  // The open fails with e4access and a message saying the table is in use. The message does not
  // call the table damaged.
  EXPECT_EQ(tb.failure().code, e4access);
  EXPECT_TRUE(tb.failure().description.contains(QStringLiteral("in use by another user"))) << tb.failure().description.toStdString();
  EXPECT_FALSE(tb.failure().description.contains(QStringLiteral("damaged")));
  cdx.reset();
  // Once the lock is released, the same table opens.
  EXPECT_TRUE(store::Table(session_, nullptr, PathOf("svltran.dbf")).ok());
}

// A folder whose locks other computers cannot see is named with a warning; others not.
TEST_F(StoreSessionTest, AFolderWhoseLocksStayOnThisComputerIsWarnedOf) {
  struct Case {
    const char* mount;
    bool warns;
  };
  const Case cases[] = {{"ext4 /dev/sda1 rw", false},
                        {"nfs srv:/db rw,vers=3,local_lock=none", false},
                        {"nfs srv:/db rw,vers=3,nolock,local_lock=all", true},
                        {"cifs //srv/db rw,nobrl", true}};
  for (const Case& c : cases) {
    // The text is in mount table format: fields, then "-", then the file system type, the source
    // and the options. /mnt/db is the mount that holds /mnt/db/stock, and each case gives its
    // type, source and options.
    const QByteArray table = QByteArray("22 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 22 0:40 / /mnt/db rw - ") + c.mount;
    const QString text = store::LocalLocksWarning(QStringLiteral("/mnt/db/stock"), table.constData());
    // A warning begins with the folder and a blank line. nolock with local_lock=all, and cifs with
    // nobrl, warn. Plain ext4 and NFS with local_lock=none do not.
    EXPECT_EQ(text.startsWith(QStringLiteral("/mnt/db/stock\n\n")), c.warns) << c.mount;
    EXPECT_EQ(text.contains(QStringLiteral("Only one computer may use this database at a time.")), c.warns) << c.mount;
  }
}

// What the handle opened closes once, wherever it was moved; a borrowed table stays
// open; a released engine's tables are not closed again.
TEST_F(StoreSessionTest, ATableHandleClosesWhatItOpenedOnce) {
  // The engine keeps a set of its open tables, so the counts below show which handle closed what.
  const std::set<DATA4*>& open = engine_.code->tables;
  const size_t before = open.size();
  {
    store::Table first = store::Table::Open(engine_, PathOf("svltran.dbf"));
    ASSERT_TRUE(first.ok());
    // Moving a handle takes its table with it and leaves the moved-from handle not ok.
    store::Table held(std::move(first));
    EXPECT_FALSE(first.ok());
    // A handle given an already open table borrows it. Resetting the borrowed handle leaves the
    // count at before + 1, so the table was not closed.
    store::Table borrowed(session_, held.get(), "svltran.dbf");
    EXPECT_EQ(borrowed.get(), held.get());
    borrowed = store::Table();
    EXPECT_EQ(open.size(), before + 1);
    // Assigning a new table to `held` closes the one it held, so the count stays at before + 1
    // while svlprod is open instead.
    held = store::Table::Open(engine_, PathOf("svlprod.dbf"));
    EXPECT_EQ(open.size(), before + 1);
    EXPECT_EQ(engine_.lastResult, 0);
  }
  // Leaving the block closes the last table, which brings the set back to its first size.
  EXPECT_EQ(open.size(), before);
  store::Engine other{d4init_v()};
  store::Table outlived = store::Table::Open(other, PathOf("svlprod.dbf"));
  ASSERT_TRUE(outlived.ok());
  // The second engine is released while `outlived` still holds a table from it. Clearing `code`
  // afterwards goes with the rule that such a handle does not close its table again.
  d4initUndo(other.code);
  other.code = nullptr;
}

TEST_F(StoreSessionTest, ASecondSessionWorksOnItsOwnFolderWithTheSameEngine) {
  const QString staging = storetest::NewFolder();
  // At() gives a session on another folder that shares this session's engine, as the final check
  // shows.
  const store::Session second = session_.At(staging);
  // A counter set in the staging folder is read back there. The first folder's row keeps its start
  // value of 1000.
  ASSERT_TRUE(store::Counters(second).Set(QStringLiteral("svlprod.dbf"), 4242).ok());
  EXPECT_EQ(store::Counters(second).Query(QStringLiteral("svlprod.dbf")).value, 4242);
  EXPECT_EQ(store::Counters(session_).Query(QStringLiteral("svlprod.dbf")).value, 1000);
  EXPECT_EQ(second.code(), session_.code());
}

TEST_F(StoreSessionTest, AStoreMadeOnATemporarySessionKeepsItsOwnCopy) {
  // Both stores are built from temporary sessions. Using them afterwards shows that each one kept
  // its own copy of the session.
  const store::Counters counters(session_.At(folder_));
  const store::Products products(session_.At(folder_));
  EXPECT_EQ(counters.Query(QStringLiteral("svlprod.dbf")).value, 1000);
  EXPECT_EQ(products.IdByPartNo(QStringLiteral("none")).status.failure, Failure::kNotFound);
}

class CounterStoreTest : public storetest::StoreTest {
 protected:
  // The counters store works on this test's session and opens the counters table for each call.
  store::Counters counters{session_};
};

// The cases run in order on one table, so each case depends on the one before it.
TEST_F(CounterStoreTest, ResultsSayWhyNothingWasHandedOut) {
  struct Case {
    const char* name;
    QString key;
    bool increment;
    int32_t start;
    Failure failure;
    int32_t value;   // the value given, when it succeeds
    // A created row stores start + 1 after handing out start. A call without increment reads
    // without changing the row, and an increment hands out the value and stores the value + 1. For
    // example: 500, then 501, then 501 with 502 stored.
    int32_t after;   // Query afterwards; 0 when there is no row
  } cases[] = {
      {"missing row is created", QStringLiteral("rptlastid"), false, 500, Failure::kNone, 500, 501},
      {"read without increment", QStringLiteral("rptlastid"), false, 500, Failure::kNone, 501, 501},
      {"increment", QStringLiteral("rptlastid"), true, 500, Failure::kNone, 501, 502},
      {"keys match whole", QStringLiteral("svlprod"), false, 7, Failure::kNone, 7, 8},
      {"empty key", QStringLiteral("  "), true, 1, Failure::kError, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const store::Result<int32_t> r = counters.Next(c.key, c.increment, c.start);
    EXPECT_EQ(r.status.failure, c.failure);
    if (r.ok()) {
      EXPECT_EQ(r.value, c.value);
    }
    const store::Result<int32_t> q = counters.Query(c.key);
    EXPECT_EQ(q.ok() ? q.value : 0, c.after);
  }
  // A null key is rejected as an invalid call.
  EXPECT_EQ(counters.Next(QString(), true, 1).status.code, rt::kErrInvalidCall);
  // The "svlprod" row is separate from "svlprod.dbf", because keys must match as whole texts.
  EXPECT_EQ(counters.Query(QStringLiteral("svlprod.dbf")).value, 1000);  // untouched by "svlprod"
}

TEST_F(CounterStoreTest, ARowAnotherUserHoldsIsLockedAndKeepsItsValue) {
  // The other user opens the counters table with its own handle and locks the row found by its
  // TBLNAME field.
  dbtest::OtherUser other(PathOf("svlid.dbf"));
  ASSERT_TRUE(other.LockRow("TBLNAME", QStringLiteral("svltran.dbf")));
  // Neither Next nor Set can change a row that another user holds; both report kLocked.
  EXPECT_EQ(counters.Next(QStringLiteral("svltran.dbf"), true, 1).status.failure, Failure::kLocked);
  EXPECT_EQ(counters.Set(QStringLiteral("svltran.dbf"), 1).failure, Failure::kLocked);
  // The row still holds its starting value, 1000.
  EXPECT_EQ(counters.Query(QStringLiteral("svltran.dbf")).value, 1000);
}

// A counters table the caller keeps open stays on the row it used; what other users did
// to that row meanwhile counts, as it does for a fresh handle.
TEST_F(CounterStoreTest, AnOpenTableSeesWhatOthersDidToItsRow) {
  const QString key = QStringLiteral("svltran.dbf");
  struct Case {
    const char* name;
    // `other` stands in for another user's change to the row, made through `counters` without the
    // open table.
    void (*other)(const store::Counters& fresh, const QString& key, const QString& table);
    int32_t expected;  // the next value the open table gives
  } cases[] = {
      {"nothing", [](const store::Counters&, const QString&, const QString&) {}, 1002},
      {"value set by another user", [](const store::Counters& fresh, const QString& k, const QString&) { ASSERT_TRUE(fresh.Set(k, 7000).ok()); }, 7000},
      {"ids taken by another user",
       [](const store::Counters& fresh, const QString& k, const QString&) {
         for (int i = 0; i < 3; ++i) ASSERT_TRUE(fresh.Next(k, true, 1).ok());
       },
       7004},
      {"row deleted and made anew elsewhere",
       [](const store::Counters& fresh, const QString& k, const QString& table) {
         ASSERT_TRUE(dbtest::OtherUser(table).ChangeRow("TBLNAME", k, d4delete));
         ASSERT_TRUE(fresh.Set(k, 9000).ok());
       },
       9000},
  };
  // The table kept open is passed to each Next below, so every handout goes through the same
  // handle.
  store::Table open(session_, nullptr, PathOf("svlid.dbf"));
  ASSERT_TRUE(open.ok());
  // Two handouts, 1000 and 1001, leave 1002 stored before the cases run.
  ASSERT_EQ(counters.Next(key, true, 1, open.get()).value, 1000);
  ASSERT_EQ(counters.Next(key, true, 1, open.get()).value, 1001);
  // The cases build on one another. After a Set to 7000, the open table hands out 7000 and stores
  // 7001. The three fresh handouts then take 7001 to 7003, so the open table gives 7004. The
  // deleted row is then made anew at 9000.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.other(counters, key, PathOf("svlid.dbf"));
    const store::Result<int32_t> next = counters.Next(key, true, 1, open.get());
    ASSERT_TRUE(next.ok());
    EXPECT_EQ(next.value, c.expected);
    // Each handout through the open table stores the value plus one.
    EXPECT_EQ(counters.Query(key).value, c.expected + 1);
  }
  // No lock is left on the open table: another user can take the row.
  dbtest::OtherUser other(PathOf("svlid.dbf"));
  // The other user can lock the row, which shows that the open table kept no lock on it after its
  // handouts.
  EXPECT_TRUE(other.LockRow("TBLNAME", key));
  // While the other user holds the row, Next through the open table reports kLocked.
  EXPECT_EQ(counters.Next(key, true, 1, open.get()).status.failure, Failure::kLocked);
}

TEST_F(CounterStoreTest, TheVersionRow) {
  // A new database's version row holds the schema's kDbVersion, and SetVersion changes it.
  EXPECT_EQ(counters.Version(PathOf("svlid.dbf")).value, dbschema::kDbVersion);
  ASSERT_TRUE(counters.SetVersion(7).ok());
  EXPECT_EQ(counters.Version(PathOf("svlid.dbf")).value, 7);
  const QString noVersion = storetest::NewFolder();
  const store::Session there = session_.At(noVersion);
  // In a second folder the version row is set to 0, and Version reads that 0 as it stands.
  ASSERT_TRUE(store::Counters(there).Set(QStringLiteral("dbversion"), 0).ok());
  EXPECT_EQ(store::Counters(there).Version(there.PathOf(QStringLiteral("svlid.dbf"))).value, 0);
  // A counters table that does not open gives kNotOpened.
  EXPECT_EQ(counters.Version(PathOf("nosuch.dbf")).status.failure, Failure::kNotOpened);
}

class ParamStoreTest : public storetest::StoreTest {
 protected:
  store::Params params{session_};
};

TEST_F(ParamStoreTest, NamesAreFoundWholeWithoutRegardToCaseAndValuesKeepTheirText) {
  // The name is stored with mixed case and the value with blanks around it.
  ASSERT_TRUE(params.Set(QStringLiteral("Colour"), QStringLiteral("  Café 5 € ")).ok());
  struct Case {
    QString sid;
    Failure failure;
    QString value;
  } cases[] = {
      {QStringLiteral("colour"), Failure::kNone, QStringLiteral("Café 5 €")},
      {QStringLiteral(" COLOUR "), Failure::kNone, QStringLiteral("Café 5 €")},
      {QStringLiteral("colou"), Failure::kNotFound, QString()},
      {QString(), Failure::kNotFound, QString()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sid.toStdString());
    const store::Result<QString> r = params.Get(c.sid);
    EXPECT_EQ(r.status.failure, c.failure);
    EXPECT_EQ(r.value, c.value);
  }
}

TEST_F(ParamStoreTest, SetUpdatesTheOneRowAndDeleteRemovesIt) {
  ASSERT_TRUE(params.Set(QStringLiteral("size"), QStringLiteral("1")).ok());
  // Setting the same name in another case updates the same row, so Get finds "2" after it.
  ASSERT_TRUE(params.Set(QStringLiteral("SIZE"), QStringLiteral("2")).ok());
  EXPECT_EQ(params.Get(QStringLiteral("size")).value, QStringLiteral("2"));
  EXPECT_TRUE(params.Delete(QStringLiteral("size")).ok());
  EXPECT_EQ(params.Get(QStringLiteral("size")).status.failure, Failure::kNotFound);
  // Deleting a row that is already gone gives kNotFound.
  EXPECT_EQ(params.Delete(QStringLiteral("size")).failure, Failure::kNotFound);
  // A blank name is rejected as an invalid call.
  EXPECT_EQ(params.Set(QStringLiteral(" "), QStringLiteral("x")).code, rt::kErrInvalidCall);
}

TEST_F(ParamStoreTest, ARowAnotherUserHoldsIsLeftAsItWas) {
  ASSERT_TRUE(params.Set(QStringLiteral("size"), QStringLiteral("1")).ok());
  dbtest::OtherUser other(PathOf("svlparam.dbf"));
  // The other user finds and locks the row by the upper-case name.
  ASSERT_TRUE(other.LockRow("sid", QStringLiteral("SIZE")));
  EXPECT_EQ(params.Set(QStringLiteral("size"), QStringLiteral("2")).failure, Failure::kLocked);
  EXPECT_EQ(params.Delete(QStringLiteral("size")).failure, Failure::kLocked);
  // While the row is locked, neither Set nor Delete changes it, and the value stays "1".
  EXPECT_EQ(params.Get(QStringLiteral("size")).value, QStringLiteral("1"));
}

}  // namespace

namespace {

class TranStoreTest : public storetest::StoreTest {
 protected:
  // Row fills a transaction with fixed values: a date, a note with non-ASCII letters, and a
  // category and account.
  store::TranRow Row(int32_t prodId, store::TranType type, int units, int price) {
    store::TranRow r;
    r.prodId = prodId;
    r.date = QStringLiteral("20260315");
    r.type = type;
    r.units = rt::Currency(units);
    r.unitPrice = rt::Currency(price);
    r.note = QStringLiteral("Lieferung für Müller");
    r.catId = 1001;
    r.acctId = 1002;
    return r;
  }
  store::TranRow Added(store::TranRow r) {
    // Each added row takes the next id from the transactions counter, starting at 1000.
    const int32_t id = store::Counters(session_).Next(QStringLiteral("svltran.dbf"), true, 1000).value;
    EXPECT_TRUE(transactions.Append(r, id).ok());
    // The returned copy carries the id the append used, which is why the first added row has id
    // 1000.
    return r;
  }
  // Another user's lock of the row `id`.
  static void HoldRow(const dbtest::OtherUser& user, int32_t id) {
    // The lock is taken on the other user's own handle. It selects the rowid tag, seeks the id,
    // and locks that record until the user is destroyed.
    d4tagSelect(user.table(), d4tag(user.table(), "rowid"));
    ASSERT_EQ(d4seekDouble(user.table(), id), 0);
    ASSERT_EQ(d4lock(user.table(), d4recNo(user.table())), 0);
  }
  store::Transactions transactions{session_};
  store::Stock stock{session_};
};

TEST_F(TranStoreTest, ARowReadsBackAsWritten) {
  const store::TranRow a = Added(Row(7, store::TranType::kShip, 3, 12));
  ASSERT_EQ(a.id, 1000);
  store::TranRow changed = a;
  // Units of 2.5 and a note with blanks around it check that fractions and the note's blanks are
  // stored as given.
  changed.units = rt::Currency::FromDouble(2.5);
  changed.note = QStringLiteral("  kept  ");
  ASSERT_TRUE(transactions.Update(changed).ok());
  struct Case {
    int32_t id;
    Failure failure;
  } cases[] = {{a.id, Failure::kNone}, {a.id + 1, Failure::kNotFound}, {-1, Failure::kNotFound}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const store::Result<store::TranRow> r = transactions.Get(c.id);
    EXPECT_EQ(r.status.failure, c.failure);
    if (!r.ok()) continue;
    const store::TranRow& v = r.value;
    EXPECT_EQ(std::tie(v.prodId, v.date, v.type, v.units, v.unitPrice, v.note, v.catId, v.acctId),
              std::make_tuple(7, QStringLiteral("20260315"), store::TranType::kShip, rt::Currency::FromDouble(2.5),
                              rt::Currency(12), QStringLiteral("  kept  "), 1001, 1002));
  }
  store::TranRow missing = a;
  missing.id = 4711;
  // Updating an id that has no row gives kNotFound and adds nothing.
  EXPECT_EQ(transactions.Update(missing).failure, Failure::kNotFound);
  // Product 7 has the row just written. Product 8 has none.
  EXPECT_TRUE(transactions.ProductHasTransactions(7).value);
  EXPECT_FALSE(transactions.ProductHasTransactions(8).value);
}

TEST_F(TranStoreTest, ARowAnotherUserHoldsKeepsItsFields) {
  const store::TranRow a = Added(Row(7, store::TranType::kReceive, 3, 12));
  // The update is given this table, opened directly on the engine, instead of opening one itself.
  DATA4* tb = d4open(engine_.code, QFile::encodeName(PathOf("svltran.dbf")).constData());
  ASSERT_NE(tb, nullptr);
  {
    d4tagSelect(tb, d4tag(tb, "rowid"));
    dbtest::OtherUser user(PathOf("svltran.dbf"));  // the row's lock, through its own engine
    ASSERT_NO_FATAL_FAILURE(HoldRow(user, a.id));
    store::TranRow changed = a;
    changed.units = rt::Currency(99);
    // The row lock held by the other user makes the update report kLocked.
    EXPECT_EQ(transactions.Update(changed, tb).failure, Failure::kLocked);
  }
  // The other user's lock ends with the block, before this table is closed.
  d4close(tb);
  // The stored units are still 3, so the update wrote nothing.
  EXPECT_EQ(transactions.Get(a.id).value.units, rt::Currency(3));
}

TEST_F(TranStoreTest, AProductsRowsAreDeletedAllOrNoneWhenAnotherUserHoldsOne) {
  const store::TranRow a = Added(Row(7, store::TranType::kReceive, 1, 1));
  const store::TranRow b = Added(Row(7, store::TranType::kShip, 1, 1));
  const store::TranRow other = Added(Row(8, store::TranType::kReceive, 1, 1));
  {
    dbtest::OtherUser user(PathOf("svltran.dbf"));
    ASSERT_NO_FATAL_FAILURE(HoldRow(user, b.id));
    // While row b is held, deleting product 7's rows reports kLocked.
    EXPECT_EQ(transactions.DeleteOfProduct(7).failure, Failure::kLocked);
  }
  // Row a is still there, so the delete removes either all of a product's rows or none of them.
  EXPECT_TRUE(transactions.Get(a.id).ok()) << "nothing deleted";
  EXPECT_TRUE(transactions.Get(b.id).ok());
  ASSERT_TRUE(transactions.DeleteOfProduct(7).ok());
  EXPECT_FALSE(transactions.ProductHasTransactions(7).value);
  // Only product 7's rows go. Product 8's row stays.
  EXPECT_TRUE(transactions.Get(other.id).ok());
  // Deleting when there are no rows left still succeeds.
  EXPECT_TRUE(transactions.DeleteOfProduct(7).ok());  // none left
}

TEST_F(TranStoreTest, TheWalkOfOneProductAndThePassOverAllGiveTheSameFigures) {
  using store::TranType;
  Added(Row(7, TranType::kReceive, 10, 4));
  Added(Row(7, TranType::kReceive, 10, 6));
  Added(Row(7, TranType::kShip, 4, 9));
  Added(Row(7, TranType::kAllocate, 2, 0));
  Added(Row(7, TranType::kOnOrder, 5, 3));
  Added(Row(7, TranType::kShrinkage, 1, 0));
  Added(Row(8, TranType::kReceive, 1, 1));
  std::unordered_map<int32_t, clsProductStats> all;
  std::unordered_set<int32_t> failed;
  // The pass fills one entry for each product that has transactions, here 7 and 8. Products that
  // could not be read go into `failed`.
  ASSERT_TRUE(stock.AllProductStats(all, failed).ok());
  ASSERT_EQ(all.size(), 2u);
  clsProductStats one;
  // Init(7) names the product that ProductStats then walks on its own.
  one.Init(7);
  ASSERT_TRUE(stock.ProductStats(one).ok());
  const clsProductStats& same = all.at(7);
  struct Case {
    const char* figure;
    rt::Currency walked, passed, expected;
  } cases[] = {
      {"physical", one.m_curNumUnitsInStock_Physical, same.m_curNumUnitsInStock_Physical, rt::Currency(15)},
      {"allocated", one.m_curNumUnitsAllocated, same.m_curNumUnitsAllocated, rt::Currency(2)},
      {"available", one.m_curNumUnitsInStock_Available, same.m_curNumUnitsInStock_Available, rt::Currency(13)},
      {"on order", one.m_curNumUnitsOnOrder, same.m_curNumUnitsOnOrder, rt::Currency(5)},
      {"on order cost", one.m_curOnOrderCostActual, same.m_curOnOrderCostActual, rt::Currency(15)},
      // 100 received at cost, 1 shrunk: 100 / 19.
      {"average cost", one.m_curAvgCostPerUnit, same.m_curAvgCostPerUnit, rt::Currency::FromDouble(100.0 / 19)},
      {"average price", one.m_curAvgPricePerUnit, same.m_curAvgPricePerUnit, rt::Currency(9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.figure);
    EXPECT_EQ(c.walked, c.expected);
    EXPECT_EQ(c.passed, c.expected);
  }
  // ProductHasTranType takes the type's stored code; product 8 has only a Receive.
  EXPECT_TRUE(stock.ProductHasTranType(7, store::Code(TranType::kShrinkage)).value);
  EXPECT_FALSE(stock.ProductHasTranType(8, store::Code(TranType::kShip)).value);
}

}  // namespace

namespace {

class ListStoreTest : public storetest::StoreTest {
 protected:
  // Append writes one record straight through the engine, as a user of another program would. It
  // starts with a blank record and assigns each field its text.
  void Append(const char* file, std::initializer_list<std::pair<const char*, QString>> fields) {
    DATA4* tb = d4open(engine_.code, QFile::encodeName(PathOf(file)).constData());
    ASSERT_NE(tb, nullptr);
    ASSERT_EQ(d4appendStartVB(tb, 0), 0);
    ASSERT_EQ(d4blank(tb), 0);
    for (const auto& [name, value] : fields) {
      FIELD4* f = d4field(tb, name);
      ASSERT_NE(f, nullptr) << name;
      ASSERT_EQ(store::AssignText(f, value), 0);
    }
    ASSERT_EQ(d4append(tb), 0);
    d4close(tb);
  }
  void Category(int id, const char* desc, store::ListType type) {
    // The list type is stored as its numeric code.
    Append("svlcat.dbf", {{"rowid", QString::number(id)}, {"desc", QLatin1String(desc)},
                          {"type", QString::number(store::Code(type))}});
  }
  void Product(int id, const char* partNo, const char* name, bool hidden) {
    // The hidden flag is stored as "T" or "F".
    Append("svlprod.dbf", {{"rowid", QString::number(id)}, {"partno", QLatin1String(partNo)},
                           {"prodname", QLatin1String(name)}, {"hide", hidden ? QStringLiteral("T") : QStringLiteral("F")}});
  }
  template <typename Row>
  static std::vector<int32_t> Ids(const std::vector<Row>& rows) {
    std::vector<int32_t> ids;
    for (const auto& r : rows) ids.push_back(r.id);
    return ids;
  }
};

TEST_F(ListStoreTest, ListRowsComeInTextOrderFilteredByType) {
  using store::ListType;
  // The texts differ in case, so that the order below is shown to ignore case: alpha, Beta, Zinc.
  Category(1001, "Zinc", ListType::kVendor);
  Category(1002, "alpha", ListType::kVendor);
  Category(1003, "Beta", ListType::kLocation);
  struct Case {
    const char* name;
    QString typeField;
    ListType type;
    std::vector<int32_t> ids;
  } cases[] = {
      {"vendors", QStringLiteral("type"), ListType::kVendor, {1002, 1001}},
      {"locations", QStringLiteral("type"), ListType::kLocation, {1003}},
      {"groups", QStringLiteral("type"), ListType::kProductGroup, {}},
      {"every list", QString(), ListType::kVendor, {1002, 1003, 1001}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<store::ListRow> rows;
    ASSERT_TRUE(store::ReadList(session_, nullptr, PathOf("svlcat.dbf"), QStringLiteral("rowid"), QStringLiteral("desc"),
                                c.typeField, store::Code(c.type), rows)
                    .ok());
    EXPECT_EQ(Ids(rows), c.ids);
  }
  std::vector<store::ListRow> rows;
  const store::Status bad = store::ReadList(session_, nullptr, PathOf("svlcat.dbf"), QStringLiteral("rowid"),
                                            QStringLiteral("nosuch"), QString(), 0, rows);
  // An unknown text field makes ReadList fail with kError.
  EXPECT_EQ(bad.failure, Failure::kError);
}

TEST_F(ListStoreTest, ProductListsLeaveHiddenProductsOut) {
  // A-3 is hidden. The part numbers and names are chosen so that the two orders differ.
  Product(1001, "B-2", "apple", false);
  Product(1002, "A-1", "cherry", false);
  Product(1003, "A-3", "banana", true);
  Product(1004, "AB-4", "avocado", false);
  using store::SearchType;
  struct Case {
    const char* name;
    SearchType by;
    const char* prefix;  // null: the whole list
    std::vector<int32_t> ids;
  } cases[] = {
      {"by part number", SearchType::kPartNo, nullptr, {1002, 1004, 1001}},
      {"by name", SearchType::kName, nullptr, {1001, 1004, 1002}},
      {"part numbers beginning a", SearchType::kPartNo, " a", {1002, 1004}},
      {"names beginning A", SearchType::kName, "A", {1001, 1004}},
      {"empty search", SearchType::kName, "  ", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<store::ProductListRow> rows;
    const store::Status st = c.prefix == nullptr
                                 ? store::ReadProducts(session_, nullptr, c.by, rows)
                                 : store::SearchProducts(session_, nullptr, c.by, QLatin1String(c.prefix), rows);
    ASSERT_TRUE(st.ok());
    EXPECT_EQ(Ids(rows), c.ids);
    if (c.prefix != nullptr) continue;
    // The pass over whole records gives the same products, and stops when told to.
    for (const size_t wanted : {c.ids.size(), size_t{1}}) {
      std::vector<int32_t> walked;
      ASSERT_TRUE(store::Products(session_)
                      .ForEachVisible(c.by, [&](int32_t id, const store::ProductRecord& r) {
                        EXPECT_FALSE(r.hidden);
                        walked.push_back(id);
                        return walked.size() < wanted;
                      })
                      .ok());
      // The rows visited are the first `wanted` ids of the list, in the same order.
      EXPECT_EQ(walked, std::vector<int32_t>(c.ids.begin(), c.ids.begin() + static_cast<ptrdiff_t>(wanted)));
    }
    // So does the scan the report grids read.
    store::Table tb(session_, nullptr, PathOf("svlprod.dbf"));
    ASSERT_TRUE(tb.ok());
    store::ProductScan scan(session_, tb.get());
    std::vector<int32_t> scanned;
    // The scan's visible walk gives the same ids in the same order.
    for (bool more = scan.FirstVisible(c.by); more; more = scan.NextVisible()) scanned.push_back(scan.row().Id());
    EXPECT_EQ(scanned, c.ids);
    ASSERT_TRUE(scan.Find(1003));  // hidden ones are found by id
    EXPECT_EQ(scan.row().PartNo(), QStringLiteral("A-3"));
    // An id with no row is not found.
    EXPECT_FALSE(scan.Find(1999));
  }
}

// The transactions a grid selects: a product's or a type's on their tags, or every
// row in record order without the deleted ones; one by its id.
TEST_F(ListStoreTest, TranScansSelectByKeyOrTakeEveryLiveRow) {
  const char* notes[] = {"", "  late  ", "", ""};
  for (int i = 0; i < 4; ++i) {
    // Ids 2001 to 2004 alternate between products 7 and 8, have types 1 to 4 and dates 20260310 to
    // 20260313, and only 2002 has a note.
    Append("svltran.dbf", {{"rowid", QString::number(2001 + i)}, {"prodid", QString::number(i % 2 == 0 ? 7 : 8)},
                           {"trantype", QString::number(i + 1)}, {"trandate", QStringLiteral("2026031%1").arg(i)},
                           {"units", QStringLiteral("2.5")}, {"notes", QLatin1String(notes[i])}});
  }
  store::Table tb(session_, nullptr, PathOf("svltran.dbf"));
  ASSERT_TRUE(tb.ok());
  // Record 3, id 2003, is deleted and flushed, so walks that skip deleted rows leave it out.
  ASSERT_EQ(d4go(tb.get(), 3), 0);
  ASSERT_EQ(d4delete(tb.get()), 0);
  ASSERT_EQ(d4flush(tb.get()), 0);
  store::TranScan scan(session_, tb.get());
  // `row` is a view of the scan's current record, so it changes with each step of the scan.
  const store::TranView& row = scan.row();
  // walk collects ids while the scan reports more rows.
  const auto walk = [&](bool more) {
    std::vector<int32_t> ids;
    for (; more; more = scan.Next()) ids.push_back(row.Id());
    return ids;
  };
  EXPECT_EQ(walk(scan.All()), std::vector<int32_t>({2001, 2002, 2004}));
  // The same rows in one call: those before the last counted in chunks read by several
  // threads, the rest one at a time, rows appended meanwhile included; each record's
  // fields and note read from its bytes as from the current record.
  using Row = std::pair<int32_t, QString>;  // id and note
  // Notes come back trimmed ("late"), and rows without a note are labelled "none" by the decode
  // callback below.
  std::vector<Row> expected = {{2001, "none"}, {2002, "late"}, {2004, "none"}};
  const struct {
    size_t chunk, threads, recordsPerRange;  // 0: as they are
  } splits[] = {{1, 1, 0}, {2, 1, 0}, {3, 0, 0}, {100, 1, 0}, {3, 4, 1}, {100, 4, 1}, {100, 3, 2}};
  for (const auto& c : splits) {
    SCOPED_TRACE(testing::Message() << "chunks of " << c.chunk << ", " << c.threads << " threads, "
                                    << c.recordsPerRange << " records a range");
    // The split's thread count and records per range apply while `parallel` lives. Zero keeps them
    // as they are.
    const rt::TestParallelism parallel(c.threads, c.recordsPerRange);
    // Each split appends one new row, with an id one past the last expected id: 2005 for the first
    // split, 2006 for the next, and so on.
    const int32_t added = expected.back().first + 1;
    // The decode callback writes slot i of the current chunk. The place callback takes the chunk's
    // n slots in order and clears them.
    std::vector<Row> decoded(c.chunk), rows;
    bool append = true;
    scan.AllInChunks(
        c.chunk,
        [&](size_t i, const store::TranRecord& r) {
          QString note = QStringLiteral("none");
          if (r.HasNotes()) {
            EXPECT_TRUE(r.Notes(&note));
          }
          decoded[i] = {r.Id(), note};
        },
        [&](size_t n) {
          // exchange returns true only on the first place call, so one row is appended while the
          // scan is running, and it must still be included.
          if (std::exchange(append, false)) {
            Append("svltran.dbf", {{"rowid", QString::number(added)}, {"prodid", "9"}, {"notes", "added"}});
          }
          for (size_t i = 0; i < n; ++i) {
            // A slot whose id is still 0 was not filled by a decode, and it is skipped.
            if (decoded[i].first != 0) rows.push_back(decoded[i]);
            decoded[i] = {};
          }
          return true;
        });
    // The appended row stays in the table, so the expected list grows by one row with each split.
    expected.push_back({added, "added"});
    EXPECT_EQ(rows, expected);
  }
  // false from the caller ends the walk.
  size_t decodes = 0, places = 0;
  scan.AllInChunks(
      1, [&](size_t, const store::TranRecord&) { ++decodes; }, [&](size_t) {
        ++places;
        // Returning false from the first place call ends the walk after one chunk of one record.
        return false;
      });
  EXPECT_EQ(decodes, 1u);
  EXPECT_EQ(places, 1u);
  // Row 2003 of product 7 is deleted, so product 7 has only 2001.
  EXPECT_EQ(walk(scan.OfProduct(7)), std::vector<int32_t>({2001}));
  EXPECT_EQ(walk(scan.OfProduct(8)), std::vector<int32_t>({2002, 2004}));
  EXPECT_EQ(walk(scan.OfType(2)), std::vector<int32_t>({2002}));
  EXPECT_EQ(walk(scan.OfType(5)), std::vector<int32_t>());
  // By the number on the tag: the walk ends at the first row of another number.
  using By = store::TranScan::ByNumber;
  const struct {
    By by;
    int32_t value;
    std::vector<int32_t> ids;
  } numbers[] = {{By::kProduct, 7, {2001}}, {By::kProduct, 8, {2002, 2004}}, {By::kType, 3, {}}, {By::kType, 5, {}}};
  for (const auto& c : numbers) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(walk(scan.FirstWithNumber(c.by, c.value)), c.ids);
  }
  // The record count includes the deleted record and the rows appended during the splits: 4 + 7 =
  // 11.
  EXPECT_EQ(scan.RecordCount(), static_cast<long>(4 + std::size(splits)));
  ASSERT_TRUE(scan.Find(2002));
  EXPECT_EQ(row.ProdId(), 8);
  EXPECT_EQ(row.Type(), 2);
  EXPECT_EQ(row.Units(), 2.5);
  // The raw value 25000 is 2.5 with four decimals.
  EXPECT_EQ(row.UnitsAmount(), rt::Currency::FromRaw(25000));
  EXPECT_EQ(row.Date(), QStringLiteral("20260311"));
  EXPECT_TRUE(row.HasNotes());
  EXPECT_EQ(row.Notes(), QStringLiteral("late"));
  // DateText turns the date key back into the stored date text.
  EXPECT_EQ(store::TranView::DateText(row.DateKey()), QStringLiteral("20260311"));
  ASSERT_TRUE(scan.Find(2001));
  EXPECT_FALSE(row.HasNotes());
  EXPECT_FALSE(scan.Find(1));
  // A walk of every row reads ahead while it lasts; the caller's table is left as it was.
  {
    store::TranScan all(session_, tb.get());
    ASSERT_TRUE(all.All());
    // While the walk of every row is running, the table reports read ahead as on.
    EXPECT_EQ(d4readAhead(tb.get(), 1), 1);
  }
  // After the scan is gone, read ahead is off again on the caller's table.
  EXPECT_EQ(d4readAhead(tb.get(), 0), 0);
}

TEST_F(ListStoreTest, ReportDefinitionsAreTheNumberedParameters) {
  store::Params params(session_);
  // Only names of "~" followed by digits are report definitions. "~x1" and "~" are not numbered
  // and are left out.
  ASSERT_TRUE(params.Set(QStringLiteral("~7"), QStringLiteral("1^Seven")).ok());
  ASSERT_TRUE(params.Set(QStringLiteral("~150"), QStringLiteral(" 2^Mine ")).ok());
  ASSERT_TRUE(params.Set(QStringLiteral("~x1"), QStringLiteral("1^Not one")).ok());
  ASSERT_TRUE(params.Set(QStringLiteral("~"), QStringLiteral("1^Not one either")).ok());
  for (const bool userOnly : {false, true}) {
    SCOPED_TRACE(userOnly);
    std::vector<store::ReportDefRow> rows;
    ASSERT_TRUE(store::ReadReportDefs(session_, nullptr, userOnly, rows).ok());
    // The new database's own definitions (~1, ~2, ~101 .. ~105) come with them.
    std::map<int32_t, QString> byId;
    for (const auto& r : rows) byId[r.id] = r.buffer;
    // With userOnly set, 1, 2 and 7 are dropped, while 101 to 105 and 150 stay: 6 rows. Without it
    // there are 9 rows.
    EXPECT_EQ(byId.count(7), userOnly ? 0u : 1u);
    EXPECT_EQ(byId.count(1), userOnly ? 0u : 1u);
    EXPECT_EQ(byId.count(101), 1u);
    // The stored value " 2^Mine " is read back without its blanks.
    EXPECT_EQ(byId[150], QStringLiteral("2^Mine"));
    EXPECT_EQ(rows.size(), userOnly ? 6u : 9u);
    EXPECT_EQ(rows.front().id, userOnly ? 101 : 1);  // name order: "~1", "~101", ..., "~150", "~2"
  }
}

}  // namespace

namespace {

class CategoryStoreTest : public storetest::StoreTest {
 protected:
  int32_t Add(const QString& desc, store::ListType type) {
    // Ids come from the categories' own counter, starting at 1000.
    const int32_t id = store::Counters(session_).Next(QLatin1String(store::Categories::kCounter), true, 1000).value;
    EXPECT_TRUE(categories.Add(desc, type, id).ok());
    return id;
  }
  store::Categories categories{session_};
};

TEST_F(CategoryStoreTest, AnEntryIsFoundByItsWholeTextInItsOwnList) {
  using store::ListType;
  const int32_t tools = Add(QStringLiteral("Tools"), ListType::kProductGroup);
  // The same text is added to two lists, so a lookup must stay within its own list.
  const int32_t toolsVendor = Add(QStringLiteral("Tools"), ListType::kVendor);
  const int32_t eclair = Add(QStringLiteral("éclair"), ListType::kManufacturer);
  struct Case {
    QString desc;
    ListType type;
    int32_t id;  // -1: not found
  } cases[] = {
      {QStringLiteral("Tools"), ListType::kProductGroup, tools},
      {QStringLiteral(" TOOLS "), ListType::kVendor, toolsVendor},
      {QStringLiteral("Tool"), ListType::kProductGroup, -1},
      {QStringLiteral("Tools"), ListType::kLocation, -1},
      {QStringLiteral("ÉCLAIR"), ListType::kManufacturer, eclair},
      {QString(), ListType::kProductGroup, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.desc.toStdString());
    const store::Result<int32_t> r = categories.FindId(c.desc, c.type);
    EXPECT_EQ(r.ok() ? r.value : -1, c.id);
    EXPECT_EQ(r.status.failure, c.id < 0 ? Failure::kNotFound : Failure::kNone);
  }
  // TypeOf and Text read the row back by id. An unknown id gives kNotFound for both.
  EXPECT_EQ(categories.TypeOf(toolsVendor).value, ListType::kVendor);
  EXPECT_EQ(categories.Text(eclair).value, QStringLiteral("éclair"));
  EXPECT_EQ(categories.TypeOf(4711).status.failure, Failure::kNotFound);
  EXPECT_EQ(categories.Text(4711).status.failure, Failure::kNotFound);
}

}  // namespace

namespace {

class ProductStoreTest : public ListStoreTest {
 protected:
  store::Products products{session_};
};

TEST_F(ProductStoreTest, RowsAreFoundByIdAndByTheWholePartNumberInAnyCase) {
  // The second product is hidden and its part number begins with the first one's, so the lookups
  // must find it and must match whole texts.
  Product(1001, "ab-1", "Widget", false);
  Product(1002, "AB-10", "Gadget", true);
  struct Case {
    const char* partNo;
    int32_t except;
    int32_t id;   // IdByPartNo; -1: none
    bool taken;   // PartNoTaken
  } cases[] = {
      {"AB-1", 0, 1001, true},     {" ab-10 ", 0, 1002, true},  // hidden products count
      {"AB", 0, -1, false},        {"AB-1", 1001, 1001, false},  // its own part number
      {"", 0, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partNo);
    const store::Result<int32_t> id = products.IdByPartNo(QLatin1String(c.partNo));
    EXPECT_EQ(id.ok() ? id.value : -1, c.id);
    EXPECT_EQ(products.PartNoTaken(QLatin1String(c.partNo), c.except).value, c.taken);
  }
  // Name gives both the name and the part number as stored.
  EXPECT_EQ(products.Name(1002).value.name, QStringLiteral("Gadget"));
  EXPECT_EQ(products.Name(1002).value.partNo, QStringLiteral("AB-10"));
  EXPECT_EQ(products.Name(4711).status.failure, Failure::kNotFound);
}

TEST_F(ProductStoreTest, ARecordReadsBackAsWrittenAndALockedRowKeepsIt) {
  store::ProductRecord r;
  r.partNo = QStringLiteral("Ä-1");
  r.name = QStringLiteral("Grüne Schraube");
  r.location = 1001;
  r.group = 1002;
  r.manuf = 1003;
  r.vendor = 1004;
  r.hidden = true;
  r.reorderLevel = rt::Currency(5);
  r.reorderQty = rt::Currency::FromDouble(2.5);
  r.stdCost = rt::Currency::FromDouble(1.25);
  r.stdPrice = rt::Currency(3);
  r.leadTime = QStringLiteral("2 weeks");
  r.custom1 = QStringLiteral("c1");
  r.custom4 = QStringLiteral("c4");
  // The notes are 300 characters, longer than any text field, and must come back whole.
  r.notes = QString(300, QLatin1Char('n'));  // longer than any text field
  size_t appended = 0;
  // AppendAll writes the record with id 1001 and reports how many it appended.
  ASSERT_TRUE(products.AppendAll({r}, 1001, &appended).ok());
  const store::Result<store::ProductRecord> read = products.Get(1001);
  ASSERT_TRUE(read.ok());
  const store::ProductRecord& g = read.value;
  // custom2 was never set and reads back empty.
  EXPECT_EQ(QStringList({g.partNo, g.name, g.leadTime, g.custom1, g.custom2, g.custom4, g.notes}),
            QStringList({QStringLiteral("Ä-1"), r.name, r.leadTime, r.custom1, QString(), r.custom4, r.notes}));
  EXPECT_EQ(std::vector<int32_t>({g.location, g.group, g.manuf, g.vendor}), std::vector<int32_t>({1001, 1002, 1003, 1004}));
  EXPECT_TRUE(g.hidden);
  EXPECT_EQ(std::vector<std::optional<rt::Currency>>({g.reorderLevel, g.reorderQty, g.stdCost, g.stdPrice}),
            std::vector<std::optional<rt::Currency>>({r.reorderLevel, r.reorderQty, r.stdCost, r.stdPrice}));
  EXPECT_EQ(products.Get(4711).status.failure, Failure::kNotFound);
  EXPECT_EQ(products.Update(4711, r).failure, Failure::kNotFound);

  store::ProductRecord changed = g;
  changed.name = QStringLiteral("Changed");
  changed.hidden = false;
  {
    dbtest::OtherUser other(PathOf("svlprod.dbf"));
    // The other user finds the row by its non-ASCII part number and locks it.
    ASSERT_TRUE(other.LockRow("partno", QStringLiteral("Ä-1")));
    EXPECT_EQ(products.Update(1001, changed).failure, Failure::kLocked);
  }
  // While the lock was held the update wrote nothing, so the old name is still stored.
  EXPECT_EQ(products.Get(1001).value.name, r.name);
  ASSERT_TRUE(products.Update(1001, changed).ok());
  EXPECT_EQ(products.Get(1001).value.name, QStringLiteral("Changed"));
  EXPECT_FALSE(products.Get(1001).value.hidden);
}

TEST_F(ProductStoreTest, HidingSetsTheFlagUnderTheRowsLock) {
  Product(1001, "A-1", "Widget", false);
  // Hiding an id that has no row gives kNotFound.
  EXPECT_EQ(products.Hide(4711).failure, Failure::kNotFound);
  {
    dbtest::OtherUser other(PathOf("svlprod.dbf"));
    ASSERT_TRUE(other.LockRow("partno", QStringLiteral("A-1")));
    // While another user holds the row, hiding it gives kLocked, and the product is still listed.
    EXPECT_EQ(products.Hide(1001).failure, Failure::kLocked);
  }
  std::vector<store::ProductListRow> rows;
  ASSERT_TRUE(store::ReadProducts(session_, nullptr, store::SearchType::kName, rows).ok());
  EXPECT_EQ(rows.size(), 1u);
  ASSERT_TRUE(products.Hide(1001).ok());
  rows.clear();
  ASSERT_TRUE(store::ReadProducts(session_, nullptr, store::SearchType::kName, rows).ok());
  // After the hide, the product is left out of the list.
  EXPECT_TRUE(rows.empty());
  // The helper never set a standard cost, so StdAmount reads zero.
  EXPECT_EQ(products.StdAmount(1001, store::AmountType::kStdCost).value, rt::Currency());
}

// Another user's hide, rename or delete (or, comparing the loaded row, any change)
// makes an update of a product read earlier write nothing and take the stored row in.
TEST_F(ProductStoreTest, AnUpdateOfAProductReadEarlierWritesNothingAnotherUserChanged) {
  struct Case {
    const char* name;
    // `change` runs on the other user's handle, positioned on the row, and returns 0 once the
    // change is made.
    std::function<int(DATA4*)> change;  // another user's, on the row: 0 when made
    bool compareLoaded;
    Failure failure;
    bool found;  // by its part number afterwards
  } cases[] = {
      {"unchanged", [](DATA4*) { return 0; }, true, Failure::kNone, true},
      {"hidden", [](DATA4* tb) { return f4assignNVB(d4field(tb, "hide"), "T", 1); }, false, Failure::kChanged, false},
      {"renamed", [](DATA4* tb) { return f4assignNVB(d4field(tb, "partno"), "B-1", 3); }, false, Failure::kChanged,
       false},
      {"deleted", [](DATA4* tb) { return d4delete(tb); }, false, Failure::kNotFound, false},
      {"cost changed, loaded row compared", [](DATA4* tb) { return f4assignDouble(d4field(tb, "stdcost"), 9); }, true,
       Failure::kChanged, true},
  };
  int32_t id = 1000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case adds its own product, A-1001 to A-1005, so the cases do not touch each other's
    // rows.
    const QString partNo = QStringLiteral("A-%1").arg(++id);
    Product(id, partNo.toLatin1().constData(), "Widget", false);
    store::ProductKeys keys;
    // The keys are read while the row is unchanged, and UpdateKnown checks them against the stored
    // row.
    ASSERT_TRUE(products.ReadAppended(keys).ok());
    const store::ProductRecord loaded = products.Get(id).value;
    // The other user finds the row by part number and applies the case's change.
    ASSERT_TRUE(dbtest::OtherUser(PathOf("svlprod.dbf")).ChangeRow("partno", partNo, c.change));
    store::ProductRecord row = loaded;
    row.name = QStringLiteral("Imported");
    // Comparing the loaded row is what detects a change to any other field, such as the cost.
    // Without it, only a hide, a rename or a delete is seen.
    const store::Status status = products.UpdateKnown(id, row, keys, c.compareLoaded ? &loaded : nullptr);
    EXPECT_EQ(status.failure, c.failure);
    // After a refused update, the keys have taken in the stored row, so a hidden or renamed
    // product is no longer found under its old part number.
    EXPECT_EQ(keys.Find(store::SearchType::kPartNo, partNo), c.found ? id : -1);
    const store::Result<store::ProductRecord> stored = products.Get(id);
    // The new name is stored exactly when the update succeeded.
    EXPECT_EQ(stored.ok() && stored.value.name == QStringLiteral("Imported"), status.ok());
  }
}

// The stored bytes of the named fields of record n of a table file, joined by '|'.
std::string StoredFields(const QString& dbf, uint32_t n, std::initializer_list<const char*> names) {
  QFile file(dbf);
  // A file that cannot be read, or a header that cannot be parsed, gives an empty string.
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  xb::DbfHeader h;
  if (!xb::ParseDbfHeader(reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size()), &h)
           .ok())
    return {};
  std::string out;
  for (const char* name : names) {
    const xb::FieldDef& f = h.fields[static_cast<size_t>(xb::FindField(h.fields, name))];
    // Each field is cut from the raw bytes of record n at its offset in the record and joined with
    // "|". For example, units and unitprc of record 1 give "             12.4000|
    // 1513.3100|".
    out += bytes.mid(static_cast<qsizetype>(h.RecordOffset(n) + f.offset), f.len).toStdString() + "|";
  }
  return out;
}

// Figures with four decimals are stored alike in every locale. Written with a decimal
// comma (as they were in such a locale before), they read as the figures they were
// meant to be, and the next save of the row writes them with the point, also where it
// does not change them (a hide, a transaction's new date).
TEST_F(ProductStoreTest, FiguresReadRightWhateverTheirDecimalMarkAndASaveWritesThePoint) {
  // Without both locales installed there is nothing to compare, so the test is skipped.
  if (!testenv::ProcessLocale::AllInstalled()) GTEST_SKIP() << "de_DE.UTF-8 or fr_FR.UTF-8 is not installed";
  const std::initializer_list<const char*> kAmounts = {"reordlev", "reordqty", "stdcost", "stdprice"};
  const std::initializer_list<const char*> kTranAmounts = {"units", "unitprc"};
  store::Transactions transactions(session_);
  store::ProductRecord product;
  product.reorderLevel = rt::Currency::FromDouble(26.4567);
  product.reorderQty = rt::Currency::FromDouble(12.3456);
  product.stdCost = rt::Currency::FromDouble(925.0912);
  product.stdPrice = rt::Currency::FromDouble(-620.3178);
  store::TranRow tran;
  tran.prodId = 1001;
  tran.date = QStringLiteral("20260315");
  tran.type = store::TranType::kShip;
  tran.units = rt::Currency::FromDouble(12.4);
  tran.unitPrice = rt::Currency::FromDouble(1513.31);
  int32_t id = 1000;
  // Under each locale in turn, one product and one transaction are written with ids 1001, 1002,
  // and so on.
  for (const char* locale : testenv::kProcessLocales) {
    const testenv::ProcessLocale l(locale);
    ++id;
    product.partNo = QStringLiteral("P-%1").arg(id);
    size_t appended = 0;
    ASSERT_TRUE(products.AppendAll({product}, id, &appended).ok()) << locale;
    store::TranRow row = tran;
    ASSERT_TRUE(transactions.Append(row, id).ok()) << locale;
  }
  const QString prod = PathOf("svlprod.dbf"), tranTable = PathOf("svltran.dbf");
  const std::string productBytes = StoredFields(prod, 1, kAmounts), tranBytes = StoredFields(tranTable, 1, kTranAmounts);
  // The figures are stored right aligned with a point and four decimals. For example, 12.4 is
  // stored as "12.4000".
  EXPECT_EQ(productBytes, "             26.4567|             12.3456|            925.0912|           -620.3178|");
  EXPECT_EQ(tranBytes, "             12.4000|           1513.3100|");
  // Records 2 and 3 were written under other locales and hold the same bytes.
  for (uint32_t n : {2u, 3u}) {
    EXPECT_EQ(StoredFields(prod, n, kAmounts), productBytes) << n;
    EXPECT_EQ(StoredFields(tranTable, n, kTranAmounts), tranBytes) << n;
  }

  // Three products with four amount fields each make 12 fields, and three transactions with two
  // each make 6.
  ASSERT_EQ(xbtest::WriteDecimalCommas(QFile::encodeName(prod).toStdString()), 12);
  ASSERT_EQ(xbtest::WriteDecimalCommas(QFile::encodeName(tranTable).toStdString()), 6);
  EXPECT_EQ(StoredFields(tranTable, 1, kTranAmounts), "             12,4000|           1513,3100|");
  for (const char* locale : testenv::kProcessLocales) {
    SCOPED_TRACE(locale);
    const testenv::ProcessLocale l(locale);
    // Under each locale, every comma-written figure reads as the value first written.
    for (int32_t i = 1001; i <= 1003; ++i) {
      const store::ProductRecord p = products.Get(i).value;
      EXPECT_EQ(std::vector<std::optional<rt::Currency>>({p.reorderLevel, p.reorderQty, p.stdCost, p.stdPrice}),
                std::vector<std::optional<rt::Currency>>(
                    {product.reorderLevel, product.reorderQty, product.stdCost, product.stdPrice}));
      const store::TranRow t = transactions.Get(i).value;
      EXPECT_EQ(std::make_pair(t.units, t.unitPrice), std::make_pair(tran.units, tran.unitPrice));
      EXPECT_EQ(products.StdAmount(i, store::AmountType::kStdCost).value, product.stdCost);
    }
  }
  {
    // Only product 1001 and transaction 1001 are saved, under a comma locale. The saved fields
    // themselves do not change the amounts.
    const testenv::ProcessLocale l("fr_FR.UTF-8");
    ASSERT_TRUE(products.Hide(1001).ok());
    store::TranRow changed = transactions.Get(1001).value;
    changed.date = QStringLiteral("20260316");
    ASSERT_TRUE(transactions.Update(changed).ok());
  }
  // Record 1 of each table now holds the point again. Record 2 of the transactions table still
  // holds its commas.
  EXPECT_EQ(StoredFields(prod, 1, kAmounts), productBytes);
  EXPECT_EQ(StoredFields(tranTable, 1, kTranAmounts), tranBytes);
  EXPECT_EQ(StoredFields(tranTable, 2, kTranAmounts), "             12,4000|           1513,3100|");
  EXPECT_EQ(StoredFields(prod, 1, {"hide"}), "T|");
  EXPECT_EQ(StoredFields(tranTable, 1, {"trandate"}), "20260316|");
}

// Beginning-inventory Receives of a product never stored go, without `always` only
// while an add's mark is raised (it is lowered by what was read); nothing goes while
// another user holds the products' append lock.
TEST_F(ProductStoreTest, ReceivesLeftWithoutTheirProductAreRemoved) {
  Product(1001, "A-1", "Widget", false);
  Product(1002, "A-2", "Hidden", true);
  const QString note = QLatin1String(store::Products::kBeginningNote);
  std::vector<store::TranRow> rows;
  for (const auto& [prodId, type, text] : std::initializer_list<std::tuple<int32_t, store::TranType, QString>>{
           {1001, store::TranType::kReceive, note},    // its product stored
           {1002, store::TranType::kReceive, note},    // its product hidden
           {1003, store::TranType::kReceive, note},    // never stored: goes
           {1003, store::TranType::kReceive, QStringLiteral("by hand")},
           {1004, store::TranType::kShip, note},
           {1005, store::TranType::kReceive, note}}) {  // never stored: goes
    store::TranRow r;
    r.prodId = prodId;
    r.type = type;
    r.units = rt::Currency(3);
    r.note = text;
    rows.push_back(r);
  }
  const store::Transactions transactions(session_);
  ASSERT_TRUE(transactions.AppendAll(rows, 2000).ok());
  size_t removed = 0;
  // Without `always` and without the mark raised, nothing is removed.
  ASSERT_TRUE(products.RemoveOrphanReceives(&removed, false).ok());
  EXPECT_EQ(removed, 0u);
  const store::Counters counters(session_);
  const QString mark = QLatin1String(store::Products::kUnfinishedKey);
  // The add's mark is raised through the counters.
  ASSERT_TRUE(counters.Reserve(mark, 2, 0).ok());
  {
    // The other handle holds the products' append lock, so with or without `always` the call
    // reports kLocked and removes nothing.
    const dbtest::HeldByteLock adding(PathOf("svlprod.dbf"), xb::LockManager::kAppendLock);
    ASSERT_TRUE(adding.held());
    for (const bool always : {true, false}) {
      EXPECT_EQ(products.RemoveOrphanReceives(&removed, always).failure, Failure::kLocked);
      EXPECT_EQ(removed, 0u);
    }
  }
  ASSERT_TRUE(products.RemoveOrphanReceives(&removed, false).ok());
  // Once the lock is released, the two orphan receives go and the mark is lowered to 0.
  EXPECT_EQ(removed, 2u);
  EXPECT_EQ(counters.Query(mark).value, 0);
  std::vector<int32_t> left;
  for (int32_t id = 2000; id < 2006; ++id)
    if (transactions.Get(id).ok()) left.push_back(id);
  // What is left: the receives of a stored product and of a hidden one, the receive entered by
  // hand, and the shipment.
  EXPECT_EQ(left, std::vector<int32_t>({2000, 2001, 2003, 2004}));
  // A second run with `always` set finds nothing left to remove.
  ASSERT_TRUE(products.RemoveOrphanReceives(&removed, true).ok());
  EXPECT_EQ(removed, 0u);
}

}  // namespace

namespace {

class RecordStoreTest : public ListStoreTest {
 protected:
  void SetUp() override {
    Product(1001, "AB-1", "Widget", false);
    Product(1002, "AB-10", "Gadget", false);
    // Product 1003 has only a row id and group 7, for the lookups by a field that has no tag.
    Append("svlprod.dbf", {{"rowid", QStringLiteral("1003")}, {"groupid", QStringLiteral("7")}});
    // This one engine handle is kept open for all record calls in a test and closed in TearDown.
    tb = d4open(engine_.code, QFile::encodeName(PathOf("svlprod.dbf")).constData());
    ASSERT_NE(tb, nullptr);
  }
  void TearDown() override { d4close(tb); }
  DATA4* tb = nullptr;
  store::Records records{session_};
};

TEST_F(RecordStoreTest, LookUpsFindTheWholeKeyAndSayWhyNot) {
  struct Case {
    const char* what;
    const char* tag;
    std::variant<double, QString> key;
    const char* field;
    int32_t value;
    Failure failure;
  } cases[] = {
      {"number", "rowid", 1002.0, "rowid", 1002, Failure::kNone},
      {"other field", "rowid", 1003.0, "groupid", 7, Failure::kNone},
      {"no number", "rowid", 4711.0, "rowid", 0, Failure::kNotFound},
      {"whole text", "partno", QStringLiteral(" AB-1 "), "rowid", 1001, Failure::kNone},
      {"prefix", "partno", QStringLiteral("AB"), "rowid", 0, Failure::kNotFound},
      {"empty", "partno", QString(), "rowid", 0, Failure::kNotFound},
      {"unknown tag", "nosuch", 1001.0, "rowid", 0, Failure::kError},
      {"unknown field", "rowid", 1001.0, "nosuch", 0, Failure::kError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const store::Result<int32_t> r =
        std::visit([&](const auto& key) { return records.Find(tb, c.tag, key, c.field); }, c.key);
    EXPECT_EQ(r.status.failure, c.failure);
    if (r.ok()) {
      EXPECT_EQ(r.value, c.value);
    }
  }
}

TEST_F(RecordStoreTest, ReferencesAreFoundByTagOrByReadingEveryRow) {
  struct Case {
    const char* what;
    const char* field;
    std::variant<int32_t, std::optional<double>, QString> key;
    bool value;
    Failure failure;
  } cases[] = {
      {"tag", "rowid", 1001, true, Failure::kNone},
      {"tag, none", "rowid", 4711, false, Failure::kNone},
      {"no tag", "groupid", 7, true, Failure::kNone},
      {"no tag, none", "groupid", 8, false, Failure::kNone},
      // A reference that cannot be read is an error, never "no reference".
      {"no such field", "nosuch", 7, false, Failure::kError},
      {"text", "prodname", QStringLiteral(" Gadget"), true, Failure::kNone},
      {"part of a text", "prodname", QStringLiteral("Gad"), false, Failure::kNone},
      {"no number", "groupid", std::nullopt, false, Failure::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An int32 key goes to Refers; a double, a missing number or a text goes to Holds.
    const store::Result<bool> r = std::visit([&](const auto& key) {  // an id through Refers, the rest through Holds
      if constexpr (std::is_same_v<std::decay_t<decltype(key)>, int32_t>) return records.Refers(tb, c.field, key);
      else return records.Holds(tb, c.field, key);
    }, c.key);
    EXPECT_EQ(r.status.failure, c.failure);
    // A missing number refers to nothing, and the call still succeeds.
    EXPECT_EQ(r.ok() && r.value, c.value);
  }
}

TEST_F(RecordStoreTest, ADeleteLeavesARowAnotherUserHoldsAndCountsShowWhatWasDeleted) {
  EXPECT_EQ(records.Count(tb, "rowid").value, 3);
  // Deleting an id that has no row succeeds and does nothing.
  EXPECT_TRUE(records.Delete(tb, "rowid", 4711).ok());  // none: nothing to do
  {
    dbtest::OtherUser other(PathOf("svlprod.dbf"));
    ASSERT_TRUE(other.LockRow("partno", QStringLiteral("AB-1")));
    // While another user holds the row, the delete reports kLocked and the count stays at 3.
    EXPECT_EQ(records.Delete(tb, "rowid", 1001).failure, Failure::kLocked);
  }
  EXPECT_EQ(records.Count(tb, "rowid").value, 3);
  ASSERT_TRUE(records.Delete(tb, "rowid", 1001).ok());
  int pulses = 0;
  // The count leaves out the deleted row. The progress callback is not called for these three
  // rows.
  EXPECT_EQ(records.Count(tb, "rowid", [&] { ++pulses; }).value, 3 - 1);
  EXPECT_EQ(pulses, 0);
  // CountFast still includes the deleted row, so it gives 3.
  EXPECT_EQ(records.CountFast(tb, "rowid").value, 3);  // deleted rows included
  EXPECT_EQ(records.Refers(tb, "rowid", 1001).value, false);
}

}  // namespace
