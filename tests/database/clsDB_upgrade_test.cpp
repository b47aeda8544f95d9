// The check and upgrade run by OpenDB: folders of the older layouts and versions are
// built here through the engine, upgraded to version 6 and read back row by row;
// interrupted upgrades are stopped at named points and opened again.

#include <QFile>
#include <QRegularExpression>

#include <cstring>
#include <string>
#include <vector>

#include "database/BackupMsg.h"
#include "database/Schema.h"
#include "database/UpgradeStops.h"
#include "services/clsSystem.h"
#include "services/mdlRegistry.h"
#include "tests/database/DbTestSupport.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Only this fragment of the upgrade confirmation text is matched, so the tests can answer Yes or
// No to it whatever else the prompt holds.
const QString kConfirm = QStringLiteral("contains a database created by a previous version of Stovrel");

// Joins folder and file name without checking that the file exists; the checks go through QFile or
// OnDisk.
QString In(const QString& dir, const char* file) { return QDir(dir).filePath(QLatin1String(file)); }

// The file as spelled on disk, in any letter case; empty when there is none.
QString OnDisk(const QString& dir, const char* file) { return gSystem().ResolvePathCase(In(dir, file)); }

// Every file of the folder renamed to capitals, as a folder made on another system.
void UpperCaseNames(const QString& dir) {
  // An ASSERT inside this void helper leaves only the helper, so a failed rename stops the
  // renaming and leaves the remaining files in their old spelling.
  for (const QString& name : QDir(dir).entryList(QDir::Files)) {
    ASSERT_TRUE(QFile::rename(QDir(dir).filePath(name), QDir(dir).filePath(name.toUpper()))) << name.toStdString();
  }
}

// Names of the folder that another entry spells in another letter case.
QStringList CaseTwins(const QString& dir) {
  // Directories are listed too, so a staging folder spelled twice would also count.
  const QStringList names = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  QStringList twins;
  for (const QString& name : names) {
    // Each name becomes an anchored, escaped, case-insensitive pattern, so "a.dbf" cannot match
    // "axdbf". A name always matches itself, hence more than one match means another spelling:
    // "svltran.dbf" beside "SVLTRAN.DBF" puts both into the result.
    if (names.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name) + QLatin1Char('$'),
                                        QRegularExpression::CaseInsensitiveOption))
            .size() > 1) {
      twins << name;
    }
  }
  return twins;
}

// Appends one row through a private engine.
void AppendRaw(const QString& path, std::initializer_list<std::pair<const char*, long>> numbers,
               std::initializer_list<std::pair<const char*, const char*>> texts) {
  // A separate engine per call, so the row is written without going through gDB's open tables.
  CODE4* engine = d4init_v();
  DATA4* tb = d4open(engine, QFile::encodeName(path).constData());
  ASSERT_NE(tb, nullptr) << path.toStdString();
  // The row starts blank, so every field not named in the two lists keeps its empty value.
  d4blank(tb);
  for (const auto& [field, value] : numbers) EXPECT_EQ(f4assignLong(d4field(tb, field), value), 0) << field;
  for (const auto& [field, value] : texts) {
    // The length comes from strlen, so the text is assigned without its terminator and any
    // trailing part of the field stays blank.
    EXPECT_EQ(f4assignNVB(d4field(tb, field), value, static_cast<int>(std::strlen(value))), 0) << field;
  }
  EXPECT_EQ(d4append(tb), 0);
  // Undoing the engine releases the table, since it is never closed by name here.
  d4initUndo(engine);
}

// Writes a table through a private engine: rows of texts in field order.
void MakeTable(const QString& path, std::vector<FIELD4INFO> fields, std::vector<TAG4INFO> tags,
               const std::vector<QStringList>& rows) {
  CODE4* engine = d4init_v();
  // CodeBase expects both arrays to end with an entry whose name is null; callers pass only the
  // real entries.
  fields.push_back({nullptr, 0, 0, 0});
  tags.push_back({nullptr, nullptr, nullptr, 0, 0});
  // chopped(4) drops ".dbf", so the data, index and memo files of an earlier table with the same
  // base name are removed before d4create writes new ones.
  for (const char* ext : {".dbf", ".cdx", ".fpt"}) QFile::remove(path.chopped(4) + QLatin1String(ext));
  DATA4* tb = d4create(engine, QFile::encodeName(path).constData(), fields.data(), tags.data());
  ASSERT_NE(tb, nullptr) << path.toStdString();
  for (const QStringList& row : rows) {
    ASSERT_EQ(d4blank(tb), 0);
    // Row texts are matched to fields by position: text i goes to fields[i], and fields after the
    // last text keep the blank value.
    for (qsizetype i = 0; i < row.size(); ++i) {
      FIELD4* f = d4field(tb, fields[i].name);
      // Character, date and memo texts are converted to cp1252 first. Dates are given in stored
      // form, such as "20020105", and an empty text leaves the date blank.
      const std::string v = rt::ToCp1252(row[i]);
      if (fields[i].type == 'N') {
        // Numbers are parsed from the text and rounded by the field's decimals; a text that does
        // not parse is stored as 0.
        ASSERT_EQ(f4assignDouble(f, row[i].toDouble()), 0);
      } else if (fields[i].type == 'M') {
        ASSERT_EQ(f4memoAssignN(f, v.data(), static_cast<unsigned>(v.size())), 0);
      } else {
        ASSERT_EQ(f4assignNVB(f, v.data(), static_cast<int>(v.size())), 0);
      }
    }
    ASSERT_EQ(d4append(tb), 0);
  }
  d4close(tb);
  d4initUndo(engine);
}

// Every live row of a table in the tag's order: numbers in shortest form (a stored text
// that is no number as it stands), texts trimmed, memos whole.
std::vector<QStringList> ReadRows(const QString& path, const char* tag, const std::vector<const char*>& names) {
  // Each call opens its own engine, so a table can be read whether or not gDB holds it.
  CODE4* engine = d4init_v();
  DATA4* tb = d4open(engine, QFile::encodeName(path).constData());
  std::vector<QStringList> rows;
  // A table that cannot be opened gives no rows rather than a failure.
  if (tb != nullptr) {
    d4tagSelect(tb, d4tag(tb, tag));
    // d4top and d4skip return non-zero at the end, which stops the walk in the tag's order.
    for (int rc = d4top(tb); rc == 0; rc = d4skip(tb, 1)) {
      QStringList row;
      for (const char* name : names) {
        FIELD4* f = d4field(tb, name);
        const std::string n = name;
        // The three name lists decide the form: "notes" is read as a memo, the listed character
        // and date fields are trimmed, and every other field is treated as a number.
        if (n == "notes") {
          row << Module1::MemoText(f);
        } else if (n == "prodname" || n == "partno" || n == "trandate") {
          row << Module1::FieldText(f).trimmed();
        } else {
          // A text that is no number is shown as it stands.
          const QString text = Module1::FieldText(f).trimmed();
          bool number = false;
          const double value = text.toDouble(&number);
          // Worked through: " 100.00" gives "100", a blank gives "0", and "12x4.5" is returned as
          // is. That is why the text the products table held stays visible after conversion.
          row << (number || text.isEmpty() ? QString::number(number ? value : 0.0) : text);
        }
      }
      rows.push_back(row);
    }
    d4close(tb);
  }
  d4initUndo(engine);
  return rows;
}

// Templates sit in the application folder under the table name with a two-letter extension and an
// underscore. For example, "svlcat.db_" is copied to the folder as "svlcat.dbf".
void CopyTemplates(const QString& dir, std::initializer_list<const char*> tables) {
  for (const char* t : tables) {
    for (const char* ext : {"dbf", "cdx", "fpt"}) {
      const QString src = QDir(rt::App::Path()).filePath(QStringLiteral("%1.%2_").arg(t).arg(QLatin1String(ext, 2)));
      // A template that is not shipped, such as a memo file for a table without memos, is skipped.
      if (!QFile::exists(src)) continue;
      // QFile::copy does not overwrite, so the target folder must not already hold that file name.
      ASSERT_TRUE(QFile::copy(src, QDir(dir).filePath(QStringLiteral("%1.%2").arg(t, ext))));
    }
  }
}

// A folder of the oldest layout: counters, products and transactions in the old
// tables, the parameter and category tables already there with old caption keys.
QString MakeOldestLayout(int32_t version = 2) {
  // The default version 2 marks an old database. Passing 0 builds the same files with a version
  // row that tests expect to be rejected.
  const QString dir = testenv::NewTempDir(QStringLiteral("old"));
  // Beside the version row, lastid holds the counters 5000 for transactions and 3000 for products;
  // the converted database must carry both over under the new table names.
  MakeTable(In(dir, "lastid.dbf"), {{"tblname", 'C', 20, 0}, {"lastid", 'N', 10, 0}},
            {{"tblname", "tblname", nullptr, 0, 0}},
            {{"dbversion", QString::number(version)}, {"trans.dbf", "5000"}, {"products.dbf", "3000"}});
  // Rows are written in the id order 12, 10, 11, so reading back by the rowid tag also shows that
  // the converted index sorts them.
  MakeTable(In(dir, "products.dbf"),
            {{"prodid", 'N', 10, 0},
             {"catid", 'N', 10, 0},
             {"prodname", 'C', 40, 0},
             {"partno", 'C', 20, 0},
             {"reordlev", 'N', 10, 2},
             {"leadtime", 'N', 5, 0}},
            {{"prodid", "prodid", nullptr, 0, 0}},
            {{"12", "3", "Hammer", "H-1", "4.5", "7"}, {"10", "0", "Nails", "N-9", "100", "0"},
             {"11", "2", "Saw", "", "0", "1"}});
  // A level that is no number stays none: never its prefix "12".
  dbtest::OverwriteLastField(In(dir, "products.dbf"), "REORDLEV", "12x4.5");
  // Row 22 has an empty date and row 20 an empty note, so blank values must survive the conversion
  // too.
  MakeTable(In(dir, "trans.dbf"),
            {{"tranid", 'N', 10, 0},
             {"prodid", 'N', 10, 0},
             {"trandate", 'D', 8, 0},
             {"trantype", 'N', 2, 0},
             {"units", 'N', 12, 3},
             {"unitprc", 'N', 12, 2},
             {"note", 'C', 60, 0},
             {"supid", 'N', 10, 0}},
            {{"tranid", "tranid", nullptr, 0, 0}},
            {{"21", "12", "20020105", "2", "2.5", "3.25", "first delivery", "8"},
             {"20", "10", "20011231", "4", "12", "0.05", "", "0"},
             {"22", "12", "", "5", "0.125", "0", "allocated", "9"}});
  CopyTemplates(dir, {"svlparam", "svlcat"});
  // A parameter stored under the old caption key "PRODUCTS.DBF_PARTNO". After the upgrade it must
  // be readable under both that key and the new one.
  CODE4* engine = d4init_v();
  DATA4* tb = d4open(engine, QFile::encodeName(In(dir, "svlparam.dbf")).constData());
  d4blank(tb);
  const std::string sid = "PRODUCTS.DBF_PARTNO", value = "Item Code";
  f4assignNVB(d4field(tb, "sid"), sid.data(), static_cast<int>(sid.size()));
  f4memoAssignN(d4field(tb, "value"), value.data(), static_cast<unsigned>(value.size()));
  d4append(tb);
  d4close(tb);
  d4initUndo(engine);
  return dir;
}

// Column orders for ReadRows; the expected QStringLists below list values in exactly this order.
const std::vector<const char*> kProdFields = {"rowid", "groupid", "prodname", "partno", "reordlev", "location"};
const std::vector<const char*> kTranFields = {"rowid",   "prodid", "trandate", "trantype", "units",
                                              "unitprc", "whseid", "notes",    "catid"};
const std::vector<const char*> kTran3Fields = {"rowid",    "prodid", "catid",   "shipmethod",
                                               "trandate", "trantype", "units", "unitprc", "notes"};

using dbtest::RowsPerTag;

// Stops an upgrade at the n-th pass of a point.
void StopAtPass(const char* point, int n) {
  // The counter sits behind a shared pointer, so every copy of the hook kept by SetStopHook counts
  // the same passes.
  auto passes = std::make_shared<int>(0);
  dbupgrade::SetStopHook([point = std::string(point), n, passes](const char* at) {
    // True only on exactly the n-th pass. Passes before and after it return false, so one upgrade
    // stops at one place.
    return at == point && ++*passes == n;
  });
}

class UpgradeTest : public dbtest::DbTest {
 protected:
  void TearDown() override {
    // The stop hook is global, so it is cleared before the base teardown; otherwise a hook left by
    // a failing test could stop a later upgrade.
    dbupgrade::SetStopHook({});
    DbTest::TearDown();
  }

  // A database at the given version, without the catalogue and the report
  // definitions below 6.
  QString MakeCurrentLayout(int32_t version) {
    // The fixture creates a full version-6 database. The steps below then strip it back to what
    // the requested version lacks.
    const QString dir = OpenNewDatabase();
    EXPECT_TRUE(gDB().SetDBVer(version));
    if (version <= 5) {
      // Template parameters are deleted for versions up to 5, but the catalogue table only for
      // versions below 6.
      for (const auto& row : dbschema::TemplateParams()) EXPECT_TRUE(gDB().DeleteParam(QLatin1String(row.sid)));
    }
    gDB().CloseDB();
    if (version < 6) {
      QFile::remove(In(dir, "svlrepcols.dbf"));
      QFile::remove(In(dir, "svlrepcols.cdx"));
    }
    return dir;
  }

  // A version-3 folder: the transactions table of that version, with three rows.
  QString MakeVersion3() {
    const QString dir = MakeCurrentLayout(3);
    // Replaces the transactions table with the version-3 shape. Ids are written as 1002, 1001,
    // 1003, and the rows include a memo with CR LF, a 300-character memo, an empty date and a
    // price needing four decimals.
    MakeTable(In(dir, "svltran.dbf"),
              {{"rowid", 'N', 11, 0},
               {"prodid", 'N', 11, 0},
               {"catid", 'N', 11, 0},
               {"shipmethod", 'N', 11, 0},
               {"trandate", 'D', 8, 0},
               {"trantype", 'N', 2, 0},
               {"units", 'N', 14, 4},
               {"unitprc", 'N', 14, 4},
               {"notes", 'M', 10, 0}},
              {{"rowid", "rowid", nullptr, 0, 0}},
              {{"1002", "7", "3", "1", "20030301", "2", "1.75", "9.99", "line one\r\nline two"},
               {"1001", "7", "0", "0", "20030228", "3", "0.5", "0", ""},
               {"1003", "8", "4", "2", "", "1", "40", "1.2345", std::string(300, 'x').c_str()}});
    return dir;
  }

  void ExpectVersion3RowsRebuilt(const QString& dir) {
    // Rows come back sorted by rowid with every value unchanged, including the long memo and the
    // blank date.
    EXPECT_THAT(ReadRows(In(dir, "svltran.dbf"), "rowid", kTran3Fields),
                ElementsAre(QStringList{"1001", "7", "0", "0", "20030228", "3", "0.5", "0", ""},
                            QStringList{"1002", "7", "3", "1", "20030301", "2", "1.75", "9.99", "line one\r\nline two"},
                            QStringList{"1003", "8", "4", "2", "", "1", "40", "1.2345", QString(300, 'x')}));
    // The version-3 files are kept as svltran_3.*, while the working table and the done mark of
    // the step must be gone.
    for (const char* f : {"svltran_3.dbf", "svltran_3.cdx", "svltran_3.fpt"}) EXPECT_TRUE(QFile::exists(In(dir, f))) << f;
    for (const char* f : {"svltran_new.dbf", "svltran_4.done"}) EXPECT_FALSE(QFile::exists(In(dir, f))) << f;
    // Each of the four tags must index all three rows, so no index is left short after a rebuild.
    EXPECT_THAT(RowsPerTag(In(dir, "svltran.dbf"), {"rowid", "prodid", "trantype", "trndt_d"}), ElementsAre(3, 3, 3, 3));
  }

  void ExpectOldestConverted(const QString& dir) {
    // Products are now in svlprod.dbf under rowid, with catid carried into groupid. Row 11 keeps
    // its reorder level "12x4.5" as text.
    EXPECT_THAT(ReadRows(In(dir, "svlprod.dbf"), "rowid", kProdFields),
                ElementsAre(QStringList{"10", "0", "Nails", "N-9", "100", "0"},
                            QStringList{"11", "2", "Saw", "", "12x4.5", "1"},
                            QStringList{"12", "3", "Hammer", "H-1", "4.5", "7"}));
    // Every converted transaction gets warehouse id 50, whatever it held before.
    EXPECT_THAT(ReadRows(In(dir, "svltran.dbf"), "rowid", kTranFields),
                ElementsAre(QStringList{"20", "10", "20011231", "4", "12", "0.05", "50", "", "0"},
                            QStringList{"21", "12", "20020105", "2", "2.5", "3.25", "50", "first delivery", "8"},
                            QStringList{"22", "12", "", "5", "0.125", "0", "50", "allocated", "9"}));
    // The counters table is renamed with ".upg" and no spelling of lastid.dbf is left, so the next
    // open no longer takes the folder for the oldest layout.
    EXPECT_TRUE(QFile::exists(In(dir, "lastid.dbf.upg")));
    EXPECT_TRUE(OnDisk(dir, "lastid.dbf").isEmpty());
    EXPECT_FALSE(QDir(In(dir, "svlupgrade.tmp")).exists());
    // The old products and trans tables stay in the folder, in any letter case, beside the newly
    // created catalogue.
    for (const char* f : {"products.dbf", "trans.dbf", "svlrepcols.dbf", "svlrepcols.cdx"}) {
      EXPECT_FALSE(OnDisk(dir, f).isEmpty()) << f;
    }
  }

  struct Stop {
    const char* point;
    int pass;
  };
  // For each stop: a new folder, an upgrade answered Yes and stopped there, then
  // `reopen` on the folder.
  void ForEachInterruption(std::initializer_list<Stop> stops, const std::function<QString()>& make,
                           const std::function<void(const QString&)>& reopen) {
    // Each stop gets a fresh folder from `make`, so no run sees what an earlier interrupted run
    // left.
    for (const Stop& stop : stops) {
      // Failures are labelled with the stop point and pass, since every iteration checks the same
      // things.
      SCOPED_TRACE(std::string(stop.point) + " " + std::to_string(stop.pass));
      const QString dir = make();
      StopAtPass(stop.point, stop.pass);
      prompts->ExpectContaining(kConfirm, ui::vbYes);
      // The open must fail when the hook stops it, leaving the folder half upgraded.
      EXPECT_FALSE(gDB().OpenDB(dir));
      // The hook is cleared before `reopen`, so the second open runs to the end.
      dbupgrade::SetStopHook({});
      reopen(dir);
      // Closing here lets the next iteration start without an open database.
      gDB().CloseDB();
    }
  }

  void OpenOldestWithYes(const QString& dir) {
    prompts->ExpectContaining(kConfirm, ui::vbYes);
    QString done;
    // Captures the message shown after a successful upgrade.
    ExpectMsg(&done);
    ASSERT_TRUE(gDB().OpenDB(dir));
    EXPECT_THAT(done.toStdString(), HasSubstr("has been successfully upgraded!"));
    // The backup advice uses CR LF line ends, but the shown message has none, so the CRs are
    // removed before the two are compared.
    EXPECT_TRUE(done.endsWith(BackupMsg(dir, true).remove(QLatin1Char('\r')))) << done.toStdString();
  }
};

TEST_F(UpgradeTest, OldestLayoutAnsweredNoIsLeftAsItWas) {
  const QString dir = MakeOldestLayout();
  // The full listing, folders included, so any file created, removed or renamed by a refused
  // upgrade shows up.
  const QStringList before = QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
  prompts->ExpectContaining(kConfirm, ui::vbNo);
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_EQ(QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), before);
  EXPECT_EQ(prompts->Last().title, QStringLiteral("DATABASE UPGRADE CONFIRMATION"));
  EXPECT_EQ(prompts->Last().buttons, ui::vbYesNo);
}

TEST_F(UpgradeTest, OldestLayoutAnsweredYesBecomesVersion6WithEveryRowAndSetting) {
  const QString dir = MakeOldestLayout();
  // An old column setting saved before the upgrade must be cleared by it.
  mdlRegistry::PrefSaveString(QStringLiteral("C7"), QStringLiteral("old column"));
  OpenOldestWithYes(dir);
  EXPECT_EQ(gDB().DBVersionInUse(), 6);
  EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
  ExpectOldestConverted(dir);
  // The counters come from lastid.dbf under the new table names. The category table had no counter
  // there and starts at 1000.
  EXPECT_EQ(gDB().QueryNextID(QStringLiteral("svltran.dbf")), 5000);
  EXPECT_EQ(gDB().QueryNextID(QStringLiteral("svlprod.dbf")), 3000);
  EXPECT_EQ(gDB().QueryNextID(QStringLiteral("svlcat.dbf")), 1000);
  EXPECT_EQ(gDB().GetParamValue(gDB().MakeCustomFieldParamName("svlprod.dbf", "partno")), "Item Code");
  EXPECT_EQ(gDB().GetParamValue(QStringLiteral("PRODUCTS.DBF_PARTNO")), "Item Code");
  // The converted database gets 2 decimals per unit.
  EXPECT_EQ(gDB().DecimalsPerUnit(), 2);
  for (const auto& row : dbschema::TemplateParams()) {
    EXPECT_EQ(gDB().GetParamValue(QLatin1String(row.sid)), QLatin1String(row.value)) << row.sid;
  }
  EXPECT_EQ(mdlRegistry::PrefGetString(QStringLiteral("C7")), QString());
}

// Pass 16 follows the move of svlid.dbf: the folder looks current but lastid.dbf, the
// staging folder and the old column settings are still there.
TEST_F(UpgradeTest, OldestLayoutInterruptedAnywhereIsConvertedWholeOnTheNextOpen) {
  ForEachInterruption({{"oldest:staged", 1}, {"oldest:moving", 1}, {"oldest:moving", 8}, {"oldest:moving", 13},
                       {"oldest:moving", 16}},
                      [] {
                        mdlRegistry::PrefSaveString(QStringLiteral("C23"), QStringLiteral("old column"));
                        return MakeOldestLayout();
                      },
                      [&](const QString& dir) {
                        // Every stop in this list still leaves lastid.dbf in place, so the next
                        // open again asks to upgrade from the oldest layout.
                        EXPECT_TRUE(QFile::exists(In(dir, "lastid.dbf")));
                        OpenOldestWithYes(dir);
                        ExpectOldestConverted(dir);
                        EXPECT_EQ(mdlRegistry::PrefGetString(QStringLiteral("C23")), QString());
                      });
}

// Stops that leave one table with some of its files moved into the folder and the
// others still staged: after the next open every table is whole, memos and tags
// included.
TEST_F(UpgradeTest, OldestLayoutWithATableHalfMovedIsConvertedWhole) {
  ForEachInterruption(
      {{"oldest:moving", 1}, {"oldest:moving", 2}, {"oldest:moving", 4}, {"oldest:moving", 6},
       {"oldest:moving", 9}, {"oldest:moving", 12}, {"oldest:moving", 15}},
      [] {
        const QString dir = MakeOldestLayout();
        // A category row in the template table, so a half-moved category table must keep its row
        // and both its tags.
        AppendRaw(In(dir, "svlcat.dbf"), {{"rowid", 1000}, {"type", 1}}, {{"desc", "Hardware"}});
        return dir;
      },
      [&](const QString& dir) {
        OpenOldestWithYes(dir);
        ExpectOldestConverted(dir);
        EXPECT_EQ(gDB().GetParamValue(gDB().MakeCustomFieldParamName("svlprod.dbf", "partno")), "Item Code");
        EXPECT_EQ(gDB().GetParamValue(QStringLiteral("Decimals_PerUnit")), "2");
        for (const auto& row : dbschema::TemplateParams()) {
          EXPECT_EQ(gDB().GetParamValue(QLatin1String(row.sid)), QLatin1String(row.value)) << row.sid;
        }
        const int params = dbtest::LiveRows(gDB().ParamTable());
        // The count must be exact, so rerunning the upgrade after a stop neither drops nor
        // duplicates a parameter row. The sid tag must index the same number.
        EXPECT_EQ(params, 1 + 1 + 5 + static_cast<int>(dbschema::TemplateParams().size()));
        EXPECT_THAT(RowsPerTag(In(dir, "svlparam.dbf"), {"sid"}), ElementsAre(params));
        EXPECT_THAT(RowsPerTag(In(dir, "svlcat.dbf"), {"rowid", "desc"}), ElementsAre(1, 1));
        EXPECT_THAT(RowsPerTag(In(dir, "svlprod.dbf"), {"rowid", "partno", "prodname"}), ElementsAre(3, 3, 3));
        EXPECT_THAT(RowsPerTag(In(dir, "svltran.dbf"), {"rowid", "prodid", "trantype", "trndt_d"}),
                    ElementsAre(3, 3, 3, 3));
      });
}

TEST_F(UpgradeTest, AFailedCopyLeavesTheOldLayoutToConvertAgain) {
  const QString dir = MakeOldestLayout();
  // A product id beyond 32 bits cannot be copied.
  MakeTable(In(dir, "products.dbf"), {{"prodid", 'N', 12, 0}, {"prodname", 'C', 10, 0}, {"catid", 'N', 5, 0},
                                      {"partno", 'C', 5, 0}, {"reordlev", 'N', 5, 0}, {"leadtime", 'N', 5, 0}},
            {{"prodid", "prodid", nullptr, 0, 0}}, {{"99999999999", "Big", "0", "", "0", "0"}});
  // Prompts are expected in this order: the confirmation, then one containing "was generated by".
  prompts->ExpectContaining(kConfirm, ui::vbYes);
  prompts->ExpectContaining(QStringLiteral("was generated by"));
  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_THAT(text.toStdString(), HasSubstr("Unable to write record to svlprod.dbf. Unable to upgrade database."));
  // A failed copy removes every new table and the staging folder.
  for (const char* f : {"svlid.dbf", "svlprod.dbf", "svltran.dbf", "svlupgrade.tmp"}) {
    EXPECT_FALSE(QFileInfo::exists(In(dir, f))) << f;
  }
  // lastid.dbf is left in place, so the folder still reads as the oldest layout; the second open
  // asks again and is answered No.
  EXPECT_TRUE(QFile::exists(In(dir, "lastid.dbf")));
  prompts->ExpectContaining(kConfirm, ui::vbNo);
  EXPECT_FALSE(gDB().OpenDB(dir));
}

TEST_F(UpgradeTest, OldestLayoutWithoutAVersionIsNotADatabase) {
  // Version 0 in the version row makes the folder not count as a database, and no new table is
  // created.
  const QString dir = MakeOldestLayout(0);
  prompts->Expect(QStringLiteral("'") + dir + QStringLiteral("' does not contain Stovrel database files!"));
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_FALSE(QFile::exists(In(dir, "svlid.dbf")));
}

TEST_F(UpgradeTest, Version3AnsweredNoStaysAtVersion3Untouched) {
  const QString dir = MakeVersion3();
  // The table's bytes are taken before the open so they can be compared exactly after No is
  // answered.
  const QByteArray before = [&] {
    QFile f(In(dir, "svltran.dbf"));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
  }();
  prompts->ExpectContaining(kConfirm, ui::vbNo);
  EXPECT_FALSE(gDB().OpenDB(dir));
  QFile f(In(dir, "svltran.dbf"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), before);
  // No backup copy of the version-3 table is made when the upgrade is refused.
  EXPECT_FALSE(QFile::exists(In(dir, "svltran_3.dbf")));
}

TEST_F(UpgradeTest, Version3AnsweredYesIsRebuiltThroughEveryStepToVersion6) {
  const QString dir = MakeVersion3();
  prompts->ExpectContaining(kConfirm, ui::vbYes);
  ASSERT_TRUE(gDB().OpenDB(dir));
  EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
  ExpectVersion3RowsRebuilt(dir);
  // A report definition must be written during the steps from version 3; only the first 27
  // characters of its value are compared.
  EXPECT_EQ(gDB().GetParamValue(QStringLiteral("~102")).left(27), QStringLiteral("1^Inventory of All Products"));
  EXPECT_TRUE(QFile::exists(In(dir, "svlrepcols.cdx")));
}

TEST_F(UpgradeTest, Version3InterruptedAnywhereIsFinishedOnTheNextOpen) {
  // The stops fall during the row copy, after the new table is built, and at each of the first two
  // file moves.
  ForEachInterruption({{"copy:row", 2}, {"tran34:built", 1}, {"tran34:moving", 1}, {"tran34:moving", 2}},
                      [&] { return MakeVersion3(); },
                      [&](const QString& dir) {
                        prompts->ExpectContaining(kConfirm, ui::vbYes);
                        ASSERT_TRUE(gDB().OpenDB(dir));
                        ExpectVersion3RowsRebuilt(dir);
                      });
}

// Folders an earlier attempt of the rebuild left at version 3 with the version-3 rows
// moved (or partly moved) to svltran_3.* and no mark: the rows are never lost.
TEST_F(UpgradeTest, Version3LeftHalfRenamedKeepsItsRows) {
  // An ASSERT failure leaves only this lambda, and the case then goes on from that folder as it
  // stands.
  auto rename = [](const QString& dir, std::initializer_list<const char*> exts) {
    for (const char* ext : exts) {
      ASSERT_TRUE(QFile::rename(In(dir, "svltran.") + QLatin1String(ext), In(dir, "svltran_3.") + QLatin1String(ext)));
    }
  };
  struct Case {
    const char* name;
    std::function<void(const QString&)> leave;
    // A non-null refusal is the exact prompt expected; the open must then fail.
    const char* refusal;  // nullptr: the folder is rebuilt and opens
  };
  const Case cases[] = {
      {"renamed, templates beside",
       [&](const QString& dir) {
         rename(dir, {"dbf", "cdx", "fpt"});
         CopyTemplates(dir, {"svltran"});
       },
       nullptr},
      {"renamed, templates beside in capitals",
       [&](const QString& dir) {
         rename(dir, {"dbf", "cdx", "fpt"});
         CopyTemplates(dir, {"svltran"});
         // The copied templates are renamed to capitals, so the upgrade must find them under
         // another spelling instead of writing a lower-case second copy.
         for (const char* ext : {"dbf", "cdx", "fpt"}) {
           const QString name = QStringLiteral("svltran.") + QLatin1String(ext);
           ASSERT_TRUE(QFile::rename(QDir(dir).filePath(name), QDir(dir).filePath(name.toUpper())));
         }
       },
       nullptr},
      {"renamed, nothing beside", [&](const QString& dir) { rename(dir, {"dbf", "cdx", "fpt"}); }, nullptr},
      {"only the table renamed", [&](const QString& dir) { rename(dir, {"dbf"}); }, nullptr},
      {"templates beside already hold a row",
       [&](const QString& dir) {
         rename(dir, {"dbf", "cdx", "fpt"});
         CopyTemplates(dir, {"svltran"});
         // The template table already holds a row with id 1001, so the folder must be refused
         // rather than overwritten.
         AppendRaw(In(dir, "svltran.dbf"), {{"rowid", 1001}}, {});
       },
       "New transactions table (svltran.dbf: UpgradeSVLTran3_4()) already contains data!"},
      {"memo file lost",
       [&](const QString& dir) {
         // Only the data and index files are renamed and the memo file is deleted. The version-3
         // table then has no memo beside it, and the open must be refused.
         rename(dir, {"dbf", "cdx"});
         ASSERT_TRUE(QFile::remove(In(dir, "svltran.fpt")));
       },
       "svltran_3.xxx does not exist (svltran.dbf: UpgradeSVLTran3_4()) already contains data!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = MakeVersion3();
    auto bytes = [](const QString& path) {
      QFile f(path);
      // A file that cannot be opened gives an empty array, so a missing file never compares equal
      // to a real table.
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The bytes are taken before `leave` moves the table to svltran_3.
    const QByteArray rows = bytes(In(dir, "svltran.dbf"));
    c.leave(dir);
    prompts->ExpectContaining(kConfirm, ui::vbYes);
    if (c.refusal != nullptr) {
      prompts->Expect(QLatin1String(c.refusal));
      EXPECT_FALSE(gDB().OpenDB(dir));
      // After a refusal, the renamed table holds the original bytes, so no row is lost.
      EXPECT_EQ(bytes(In(dir, "svltran_3.dbf")), rows);
      continue;
    }
    ASSERT_TRUE(gDB().OpenDB(dir));
    EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
    ExpectVersion3RowsRebuilt(dir);
    // The version-3 copy still holds all three rows after the rebuild.
    EXPECT_EQ(ReadRows(In(dir, "svltran_3.dbf"), "rowid", kTran3Fields).size(), 3u);
    EXPECT_THAT(CaseTwins(dir), ::testing::IsEmpty());
    gDB().CloseDB();
  }
}

// A folder made on another system names every file in capitals: each older layout
// upgrades in place with its rows, and no file is left twice under two spellings.
TEST_F(UpgradeTest, OlderLayoutsNamedInCapitalsUpgradeWithoutSecondCopies) {
  // Adds one product row to a version-4 or version-5 folder. With `oldCatalogue`, it also copies
  // the application's own catalogue files into the folder.
  auto withProduct = [this](int32_t version, bool oldCatalogue) {
    const QString dir = MakeCurrentLayout(version);
    AppendRaw(In(dir, "svlprod.dbf"), {{"rowid", 1001}}, {{"prodname", "Widget"}});
    if (oldCatalogue) {
      for (const char* f : {"svlrepcols.dbf", "svlrepcols.cdx"}) {
        EXPECT_TRUE(QFile::copy(QDir(rt::App::Path()).filePath(QLatin1String(f)), In(dir, f)));
      }
    }
    return dir;
  };
  auto expectProduct = [](const QString& dir) {
    // OnDisk finds the products table in whatever spelling it ended up with after the upgrade.
    EXPECT_THAT(ReadRows(OnDisk(dir, "svlprod.dbf"), "rowid", {"rowid", "prodname"}),
                ElementsAre(QStringList{"1001", "Widget"}));
  };
  struct Case {
    const char* name;
    std::function<QString()> make;
    std::function<void(const QString&)> open;
    std::function<void(const QString&)> expect;
  };
  const Case cases[] = {
      {"oldest layout", [] { return MakeOldestLayout(); }, [&](const QString& dir) { OpenOldestWithYes(dir); },
       [&](const QString& dir) {
         ExpectOldestConverted(dir);
         EXPECT_EQ(gDB().GetParamValue(gDB().MakeCustomFieldParamName("svlprod.dbf", "partno")), "Item Code");
       }},
      {"version 3", [&] { return MakeVersion3(); },
       [&](const QString& dir) {
         prompts->ExpectContaining(kConfirm, ui::vbYes);
         ASSERT_TRUE(gDB().OpenDB(dir));
       },
       [&](const QString& dir) { ExpectVersion3RowsRebuilt(dir); }},
      {"version 4", [&] { return withProduct(4, false); },
       [](const QString& dir) { ASSERT_TRUE(gDB().OpenDB(dir)); }, expectProduct},
      {"version 5 with an older catalogue", [&] { return withProduct(5, true); },
       [](const QString& dir) { ASSERT_TRUE(gDB().OpenDB(dir)); }, expectProduct},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString dir = c.make();
    // Every file is renamed to capitals before the open, as if the folder came from another
    // system.
    UpperCaseNames(dir);
    c.open(dir);
    // An ASSERT in an `open` lambda leaves only that lambda, so a failed open skips the rest of
    // the case; the failure is already recorded.
    if (!gDB().IsOpen()) continue;
    EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
    c.expect(dir);
    EXPECT_THAT(CaseTwins(dir), ::testing::IsEmpty());
    gDB().CloseDB();
  }
}

TEST_F(UpgradeTest, Versions4And5GetOnlyTheStepsTheyLack) {
  for (const int version : {4, 5}) {
    SCOPED_TRACE(version);
    const QString dir = MakeCurrentLayout(version);
    // Versions 4 and 5 are opened with no confirmation answer queued.
    ASSERT_TRUE(gDB().OpenDB(dir));
    EXPECT_EQ(gDB().DBVer(gDB().LastIdTable()), 6);
    EXPECT_TRUE(QFile::exists(In(dir, "svlrepcols.dbf")));
    // Version 5 already had its definitions: none is written again.
    EXPECT_EQ(gDB().GetParamValue(QStringLiteral("~1")).isEmpty(), version == 5);
    gDB().CloseDB();
  }
}

TEST_F(UpgradeTest, AVersion6FolderOnlyGetsAMissingCatalogue) {
  const QString dir = MakeCurrentLayout(6);
  // Only the catalogue index is removed, so the open must rebuild it and leave the version at 6.
  ASSERT_TRUE(QFile::remove(In(dir, "svlrepcols.cdx")));
  ASSERT_TRUE(gDB().OpenDB(dir));
  EXPECT_TRUE(QFile::exists(In(dir, "svlrepcols.cdx")));
  EXPECT_EQ(gDB().DBVersionInUse(), 6);
}

TEST_F(UpgradeTest, ANewerVersionOrNoVersionRowIsRefusedUnchanged) {
  const QString newer = MakeCurrentLayout(6);
  gDB().OpenDB(newer);
  // The version row is raised to 9 through the open database; a folder at that version must be
  // refused.
  ASSERT_TRUE(gDB().SetDBVer(9));
  gDB().CloseDB();
  prompts->ExpectContaining(QStringLiteral("contains a database of version 9"));
  EXPECT_FALSE(gDB().OpenDB(newer));

  const QString none = MakeCurrentLayout(4);
  // Rebuilt without a "dbversion" row, holding only a product counter, and with its tag name in
  // capitals.
  MakeTable(In(none, "svlid.dbf"), {{"tblname", 'C', 40, 0}, {"lastid", 'N', 11, 0}},
            {{"TBLNAME", "tblname", nullptr, 0, 0}}, {{"svlprod.dbf", "1000"}});
  // Both prompts are expected in this order: first the lookup failure, then the refusal naming the
  // folder.
  prompts->Expect(QStringLiteral("Unable to get last id for dbversion"));
  prompts->Expect(QStringLiteral("'") + none +
                  QStringLiteral("' holds no database version. The database was not changed and cannot be opened."));
  EXPECT_FALSE(gDB().OpenDB(none));
  EXPECT_FALSE(gDB().IsOpen());
}

TEST_F(UpgradeTest, AFolderWithTheOldTablesButNoCountersIsMissingFiles) {
  const QString dir = MakeOldestLayout();
  // The old tables remain but the counters table is deleted; the message must name svlid.dbf.
  ASSERT_TRUE(QFile::remove(In(dir, "lastid.dbf")));
  QString text;
  ExpectMsg(&text);
  EXPECT_FALSE(gDB().OpenDB(dir));
  EXPECT_THAT(text.toStdString(), HasSubstr("svlid.dbf"));
}

TEST_F(UpgradeTest, TheBackupAdviceNamesTheFolderAndTheSixteenFiles) {
  const QString text = BackupMsg(QStringLiteral("/data/shop"), true);
  EXPECT_TRUE(text.startsWith(QStringLiteral("BACKING UP, COPYING OR MOVING YOUR DATABASE")));
  EXPECT_THAT(text.toStdString(), HasSubstr("/data/shop"));
  // Sixteen file names, each on its own line ending in CR LF.
  EXPECT_EQ(text.count(QStringLiteral(".dbf\r\n")) + text.count(QStringLiteral(".cdx\r\n")) +
                text.count(QStringLiteral(".fpt\r\n")),
            16);
  // Without a folder, the advice holds a placeholder in place of the path.
  EXPECT_THAT(BackupMsg(QString(), false).toStdString(), HasSubstr("[SVL data directory will be specified"));
}

}  // namespace

namespace {

// The staging steps run on a second session for the staging folder: the database
// object keeps naming the database folder all the while, so nothing that asks it for
// a path meanwhile (a window, a progress handler) is sent into the staging folder.
TEST_F(UpgradeTest, TheDatabaseFolderStaysTheDatabasesWhileTheStagingStepsRun) {
  const QString dir = MakeOldestLayout();
  QStringList seen;
  // The hook never stops the upgrade; it only records the database path and products table seen on
  // each pass of the row copy.
  dbupgrade::SetStopHook([&seen](const char* at) {
    if (std::string(at) == "copy:row") seen << gDB().DBPath() << gDB().ProductsTable();
    return false;
  });
  OpenOldestWithYes(dir);
  // At least one pass must be recorded, so the loop below cannot pass with nothing checked.
  ASSERT_FALSE(seen.isEmpty());
  for (const QString& path : seen) {
    EXPECT_FALSE(path.contains(QStringLiteral("svlupgrade.tmp"))) << path.toStdString();
    EXPECT_TRUE(path.startsWith(dir)) << path.toStdString();
  }
  ExpectOldestConverted(dir);
}

}  // namespace
