// The maintenance dialog: its list, its warning, and the re-index run from it.

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <csignal>
#include <cstring>

#include "database/frmDBMaint.h"
#include "tests/database/DbTestSupport.h"
#include "tests/database/ProcessTestSupport.h"
#include "tests/platform/xbase/DecimalCommas.h"
#include "tests/platform/xbase/KillPoints.h"
#include "tests/platform/xbase/RawCdx.h"
#include "tests/platform/xbase/XbaseTestUtil.h"

namespace {

// Each test in this fixture drives the maintenance dialog through `runner` and `prompts`. Run
// queues a script for the dialog before showing it, and the script ends by closing the dialog so
// that the call showing it can return to the test.
class DBMaintDlgTest : public dbtest::DbTest {
 protected:
  // Opens the dialog on the open database's files and runs `script` in it.
  void Run(const std::function<void(frmDBMaint&)>& script) {
    // The script is registered before DlgDBMaintenance is called, because it must already be
    // waiting when the dialog named frmDBMaint appears during that call.
    runner->Then(QStringLiteral("frmDBMaint"), [script](QDialog& dlg) {
      auto& form = static_cast<frmDBMaint&>(dlg);
      script(form);
      // The closing click comes after the script's own steps. Without it, the dialog would stay
      // open and DlgDBMaintenance below would not return.
      ui::test::Click(form, QStringLiteral("CloseButton"));
    });
    // The dialog is filled from the open database's data file list. This is the list that
    // ListsTheFiveTablesOnceAndWarns expects to find as its rows.
    clsDBUtil::DlgDBMaintenance(nullptr, gDB().DataFilePaths());
  }
};

// An empty file list means no database. The only thing shown is an information prompt, and no
// frmDBMaint script runs.
TEST_F(DBMaintDlgTest, WithoutADatabaseOnlyTheNoticeIsShown) {
  prompts->Expect(QStringLiteral("No database is currently open. See File menu."));
  clsDBUtil::DlgDBMaintenance(nullptr, {});
  EXPECT_EQ(prompts->Last().title, QStringLiteral("No Database Open"));
  EXPECT_EQ(prompts->Last().icon, ui::vbInformation);
  // An empty Ran() list shows that the dialog itself was never shown, so the notice is the whole
  // response.
  EXPECT_TRUE(runner->Ran().isEmpty());
}

// An open that failed on a damaged table advises a re-index: the dialog offers the
// folder's tables, the re-index repairs it, and the database then opens.
TEST_F(DBMaintDlgTest, ADatabaseThatDidNotOpenCanBeReindexedAsAdvised) {
  // The database is created, and its counters table path is noted before it is closed, so that the
  // file can be changed on disk while nothing holds it.
  const QString dir = OpenNewDatabase();
  const QString counters = gDB().LastIdTable();
  gDB().CloseDB();
  QFile f(counters);
  // In a dBASE table file, bytes 4 to 7 of the header hold the record count. Writing four zero
  // bytes there leaves the records in place with a count of 0, which is the damage the next open
  // reports.
  ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.seek(4) && f.write(QByteArray(4, '\0')) == 4);
  f.close();
  // The prompt has to be expected before OpenDB, because the failed open shows it. It names the
  // counters table and points the user to this dialog.
  prompts->ExpectContaining(counters + QStringLiteral("\n\nThe table file holds records beyond the record count in its "
                                                      "header.\n\nRe-index the table (Help, Database Maintenance)"));
  EXPECT_FALSE(gDB().OpenDB(dir));
  // The re-index confirmation that the dialog asks for is answered Yes, so the re-index goes
  // ahead.
  prompts->Answer(ui::vbYes);
  prompts->ExpectContaining(counters + QStringLiteral(" has been re-indexed. Found: its header counted 0 records where "
                                                      "the file holds "));
  Run([](frmDBMaint& form) {
    // The five tables are listed even though the open failed, because DataFilePaths still names
    // them.
    ASSERT_EQ(form.lstDataFiles->count(), 5);
    // Row 1 is svlid.dbf, the counters table that was damaged above; the rows are in the order
    // that ListsTheFiveTablesOnceAndWarns checks.
    form.lstDataFiles->setCurrentRow(1);
    ui::test::Click(form, QStringLiteral("IndexButton"));
  });
  // The re-index does not open the database. A later OpenDB of the same folder succeeds once the
  // header matches the records again.
  EXPECT_FALSE(gDB().IsOpen());
  EXPECT_TRUE(gDB().OpenDB(dir));
}

TEST_F(DBMaintDlgTest, ListsTheFiveTablesOnceAndWarns) {
  OpenNewDatabase();
  Run([](frmDBMaint& form) {
    // Filling the list a second time must replace the rows rather than append to them; otherwise
    // the count below would be 10 instead of 5.
    form.Filenames(gDB().DataFilePaths());  // a second fill replaces the rows
    ASSERT_EQ(form.lstDataFiles->count(), 5);
    // The rows are full paths, the database folder plus "/", the table name and ".dbf", in
    // alphabetical order by name.
    const char* tables[] = {"svlcat", "svlid", "svlparam", "svlprod", "svltran"};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(form.lstDataFiles->item(i)->text(), gDB().DBPath() + "/" + tables[i] + ".dbf");
    }
    EXPECT_EQ(form.lblWarn->text(),
              QStringLiteral("WARNING: \n1. Backup your Database Files (See File menu for instructions) before "
                             "performing any maintenance\n2. Make sure no one is using the application before "
                             "performing any maintenance\n\nSelect a data file and press [Re-Index]"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Database Maintenance - Reindex Data Files"));
    EXPECT_EQ(form.IndexButton->text(), QStringLiteral("Re-&Index"));
  });
}

TEST_F(DBMaintDlgTest, ReIndexAsksFirstAndReportsTheResult) {
  OpenNewDatabase();
  const QString file = gDB().TranTable();
  // The first click, made before any row is picked, shows this guard. The prompts expected after
  // it are taken in the order they are shown.
  prompts->Expect(QStringLiteral("Select a data file to re-index!"), ui::vbCancel);
  // Three confirmations are queued and answered No, Cancel and Yes in turn. Only the Yes answer
  // leads to a re-index and the result prompt.
  for (const int answer : {ui::vbNo, ui::vbCancel, ui::vbYes}) {
    prompts->ExpectContaining(QStringLiteral("You are about to Re-Index the following file:\n\n") + file, answer);
  }
  prompts->Expect(file + QStringLiteral(" has been re-indexed. Nothing was found wrong with it."));
  Run([&](frmDBMaint& form) {
    ui::test::Click(form, QStringLiteral("IndexButton"));
    EXPECT_EQ(prompts->Last().title, QStringLiteral("No data file selected"));
    // Row 4 is svltran.dbf, which is the transactions table that `file` names in the expected
    // prompts.
    form.lstDataFiles->setCurrentRow(4);
    for (int i = 0; i < 3; ++i) {
      ui::test::Click(form, QStringLiteral("IndexButton"));
      // After each click, whether it was declined or completed, both buttons must be enabled again
      // and the progress label must be empty.
      EXPECT_TRUE(form.IndexButton->isEnabled());
      EXPECT_TRUE(form.CloseButton->isEnabled());
      EXPECT_TRUE(form.lblProgress->text().isEmpty());
    }
    EXPECT_EQ(prompts->Last().title, QStringLiteral("File Indexed"));
  });
  // Index 0 of Shown() is the guard, so index 1 is the first confirmation, the one answered No.
  const ui::test::ShownPrompt& question = prompts->Shown()[1];
  EXPECT_EQ(question.title, QStringLiteral("Re-Index Data File"));
  EXPECT_EQ(question.buttons, ui::vbYesNoCancel);
  // The confirmation has three buttons, and the test fixes the default at 2.
  EXPECT_EQ(question.defaultButton, 2);
}

// The result says what the check before the re-index found (separators above their
// child, as an earlier version wrote them; a re-index marker naming another file, set
// aside) or that it found nothing, how many number fields a writer had left with a
// decimal comma got their point, when there were any, and what the program finished of
// a write another copy had cut short, once.
TEST_F(DBMaintDlgTest, TheResultSaysWhatWasCorrected) {
  // These are the kinds of damage the loop leaves in the products table before the re-index; kNone
  // leaves it as written.
  enum Damage { kNone, kOldSeparators, kForeignMarker };
  const QString nothing = QStringLiteral(" Nothing was found wrong with it."),
                wroteRight = QStringLiteral(". The re-index put it right.");
  // Each case adds a product row, optionally causes damage or a cut-short append, and gives the
  // text that the result must add after "has been re-indexed.".
  struct Case {
    QStringList products;  // the fields and values of each new product, one after another
    QString added;         // to the result
    bool cutShort = false;  // another copy killed after the first write of its append first
    Damage damage = kNone;  // left before the re-index
  } cases[] = {
      {{},
       QStringLiteral(" Found: its index held entries placed as an earlier version of Stovrel placed them, which "
                      "other programs report as damage") + wroteRight,
       false, kOldSeparators},
      {{},
       QStringLiteral(" Found: the program set aside svlprod_reindex.mrk as svlprod.mrk.bad (it names %1, not this "
                      "table's work index)") + wroteRight,
       false, kForeignMarker},
      {{}, nothing},
      {{QStringLiteral("stdcost"), QStringLiteral("1.5")},
       nothing + QStringLiteral(" 1 number field written with a decimal comma was corrected.")},
      {{QStringLiteral("stdcost"), QStringLiteral("1.5"), QStringLiteral("stdprice"), QStringLiteral("2.25"),
        QStringLiteral("reordlev"), QStringLiteral("0.0001")},
       nothing + QStringLiteral(" 3 number fields written with a decimal comma were corrected.")},
      {{},
       nothing + QStringLiteral(" Since the database was opened, the program finished an operation cut short on 1 record(s), 3 "
                      "stale index entries removed."),
       true},
  };
  // Each case starts from a new database, which is closed again at the end of the case, so no case
  // sees what an earlier one left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added.toStdString());
    OpenNewDatabase();
    // The cut-short append runs in a forked child with an engine of its own, standing in for
    // another copy of the program that is killed during its append.
    if (c.cutShort) {
      const std::string path = QFile::encodeName(gDB().ProductsTable()).toStdString();
      ASSERT_EQ(proctest::Wait(proctest::Fork([&] {
                  xbtest::Engine e;
                  DATA4* d = d4open(e, path.c_str());
                  // A setup failure returns 2 instead of being killed, so the assertion on the
                  // exit status shows that the kill point was never reached.
                  if (!d || d4appendStartVB(d, 0) != 0 || f4assignLong(d4field(d, "ROWID"), 1002) != 0) return 2;
                  // The child is killed at its first write, which falls inside the d4append that
                  // follows.
                  xbtest::KillAtWrite(1);
                  // A child that returns 0 or 3 completed or failed its append without being
                  // killed. Either way the expected status 128 + SIGKILL is not met.
                  return d4append(d) == 0 ? 0 : 3;
                })),
                128 + SIGKILL);
    }
    // The row 1001 is always added. Its other fields are the case's pairs: a field name, then its
    // value.
    dbtest::AppendRow(gDB().ProductsTable(), QStringList{QStringLiteral("rowid"), QStringLiteral("1001")} + c.products);
    // Each field/value pair is one number field that WriteDecimalCommas rewrites with a comma. For
    // example, six list entries give 3 fields, which matches the "3 number fields" text.
    ASSERT_EQ(xbtest::WriteDecimalCommas(QFile::encodeName(gDB().ProductsTable()).toStdString()),
              c.products.size() / 2);
    // chopped(4) removes ".dbf", so the same base gives the .cdx index and the _reindex.mrk marker
    // paths.
    const std::string base = QFile::encodeName(gDB().ProductsTable()).chopped(4).toStdString();
    // The marker is pointed at the categories table's index. That is a file other than the
    // products table's own work index, so the re-index sets the marker aside.
    const QString otherIndex = gDB().DBPath() + QStringLiteral("/svlcat.cdx");
    if (c.damage == kOldSeparators) {
      // Leaves enough for separators, then one leaf's greatest entry removed as an earlier version did.
      xbtest::Engine e;
      DATA4* d = d4open(e, (base + ".dbf").c_str());
      // rc starts at -1 when the open fails, which skips the lock and the loop.
      int rc = d == nullptr ? -1 : d4lockAppend(d);
      // 400 rows with ROWIDs 5000 to 5399 give the ROWID tag several leaves. The bitwise OR keeps
      // rc at 0 only while every call returns 0, and the loop stops at the first nonzero result.
      for (long i = 0; rc == 0 && i < 400; ++i) {
        rc = d4appendStartVB(d, 0) | d4blank(d) | f4assignLong(d4field(d, "ROWID"), 5000 + i) | d4appendUnlock(d);
      }
      ASSERT_EQ(rc | d4unlock(d) | d4close(d), 0);
      std::string index = xbtest::ReadFile(base + ".cdx");
      // The index is edited as raw bytes: the first ROWID leaf is found in the .cdx file and its
      // last entry is dropped before the file is written back.
      xbtest::DropLastLeafEntry(index, rawcdx::FirstLeaf(index, "ROWID"), 8, 0);
      xbtest::WriteFile(base + ".cdx", index);
    } else if (c.damage == kForeignMarker) {
      // The marker names otherIndex. The expected text says the marker is renamed to
      // svlprod.mrk.bad rather than used.
      xbtest::WriteFile(base + "_reindex.mrk", "copy\n1000\n" + QFile::encodeName(otherIndex).toStdString());
    }
    // The re-index confirmation is answered Yes.
    prompts->Answer(ui::vbYes);
    prompts->Expect(gDB().ProductsTable() + QStringLiteral(" has been re-indexed.") +
                    (c.damage == kForeignMarker ? c.added.arg(otherIndex) : c.added));
    Run([](frmDBMaint& form) {
      // Row 3 is svlprod.dbf, the products table that every case damaged or changed.
      form.lstDataFiles->setCurrentRow(3);
      ui::test::Click(form, QStringLiteral("IndexButton"));
    });
    EXPECT_EQ(prompts->Last().title, QStringLiteral("File Indexed"));
    // After the result has been shown, no repair remains pending for the products table. This
    // means the finished cut-short write is reported only once.
    EXPECT_TRUE(gDB().TakeRepairs(gDB().ProductsTable()).isEmpty());
    gDB().CloseDB();
  }
}

// Pressing Enter in the list before any row is picked must show the same guard as a click, and
// nothing more.
TEST_F(DBMaintDlgTest, EnterBeforeAPickShowsTheGuard) {
  OpenNewDatabase();
  prompts->Expect(QStringLiteral("Select a data file to re-index!"), ui::vbOK);
  Run([](frmDBMaint& form) {
    // Tabbing into the list makes its first row current without selecting it.
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    // The Tab focus reason matters here. As the comment above says, it makes row 0 current without
    // selecting it, and that is the case the guard must still catch.
    QApplication::sendEvent(form.lstDataFiles, &focus);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.lstDataFiles, &enter);
    // IndexButton is the dialog's default button, which is how Enter pressed in the list reaches
    // the re-index.
    EXPECT_TRUE(form.IndexButton->isDefault());
  });
  // A single prompt shows that the guard stopped the re-index before any confirmation was asked.
  ASSERT_EQ(prompts->Shown().size(), 1);
  EXPECT_EQ(prompts->Last().title, QStringLiteral("No data file selected"));
}

TEST_F(DBMaintDlgTest, AFailedReIndexSaysSo) {
  OpenNewDatabase();
  QList<clsDBFile> files = gDB().DataFilePaths();
  // Entry 3, the products table, gets a clean index path that does not exist, so the re-index
  // fails with ENOENT. The expected text adds the system's message for that error.
  files[3].cleanIndexPath = gDB().DBPath() + QStringLiteral("/none.cd_");
  prompts->Answer(ui::vbYes);
  // One box, with the reason.
  prompts->Expect(QStringLiteral("Unable to index file: ") + files[3].dataFilePath + QStringLiteral("\n\n") +
                  QString::fromLocal8Bit(std::strerror(ENOENT)) +
                  QStringLiteral(". The table and its index have not been changed."));
  // The fixture's Run is not used here because it passes gDB's own list. This test needs the
  // changed `files` list passed to the dialog.
  runner->Then(QStringLiteral("frmDBMaint"), [](QDialog& dlg) {
    auto& form = static_cast<frmDBMaint&>(dlg);
    form.lstDataFiles->setCurrentRow(3);
    ui::test::Click(form, QStringLiteral("IndexButton"));
    ui::test::Click(form, QStringLiteral("CloseButton"));
  });
  clsDBUtil::DlgDBMaintenance(nullptr, files);
  EXPECT_EQ(prompts->Last().title, QStringLiteral("File Indexing Failed"));
}

}  // namespace
