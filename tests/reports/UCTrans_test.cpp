/*
 * Drives the transactions report pane through its buttons, header clicks and grid against a
 * database seeded with one product and three type 2 transactions of 1, 2 and 4 units. Each test
 * builds a definition from a fixed record, creates the pane with Pane(), and queues the edit
 * dialog's script on the runner and message box answers on prompts before the click that opens
 * them. The checks read row ids, units in column 4, row bands and the totals row. They also
 * compare the pane with what the database stores after changes made behind its back.
 */
#include "reports/UCTrans.h"

#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <tuple>

#include "inventory/frmInvAddUpateDel.h"
#include "reports/PaneButtons.h"
#include "reports/frmReportDef.h"
#include "reports/mdlGrid.h"
#include "services/UCGrid.h"
#include "tests/inventory/TranTestSupport.h"
#include "tests/reports/ReportsTestSupport.h"

namespace {

using rpttest::AddProd;
using rpttest::AddTran;
using rpttest::Def;

// Date, type, product, units, price of every transaction, ascending by date.
QString TranRecord(bool edit = true) {
  // The %1 placeholder takes True or False from `edit`; every test in this file calls it with the
  // default.
  return QStringLiteral("2^T^2001~2002~2003~2005~2007^0~-1~-1~-1~0~x~x^%1~1~True~2~0")
      .arg(edit ? QStringLiteral("True") : QStringLiteral("False"));
}

class UCTransTest : public rpttest::ReportsTest {
 protected:
  // Date order is also the order of units 1, 2 and 4, so the totals row starts at 1 + 2 + 4 = 7.
  void SetUp() override {
    ReportsTest::SetUp();
    p = AddProd(QStringLiteral("Widget"), QStringLiteral("W1"));
    t1 = AddTran(p, 2, "1", "1", QStringLiteral("3/1/2026"));
    t2 = AddTran(p, 2, "2", "1", QStringLiteral("3/2/2026"));
    t3 = AddTran(p, 2, "4", "1", QStringLiteral("3/3/2026"));
  }
  // Init takes the definition by reference: the caller keeps `def` alive, and the Properties test
  // later reads the same object back after the pane has edited it.
  std::unique_ptr<reports::UCTrans> Pane(clsRptDef& def) {
    auto pane = std::make_unique<reports::UCTrans>();
    pane->resize(900, 500);
    pane->Init(def);
    return pane;
  }
  static ctl::GridControl& Grid(reports::UCTrans& pane) { return pane.ctlGrid->grid(); }
  // In the grid built from TranRecord column 4 holds the units; the row after the last transaction
  // is the totals row.
  static double Units(const ctl::GridControl& grd, int row) { return grd.CellValue(row, 4).toDouble(); }
  // The background of the data rows and the totals row, in grid order.
  static std::vector<int> Bands(const ctl::GridControl& grd) {
    std::vector<int> out;
    // Row 0 is the header; column 1 is read because column 0 is the hidden selection column.
    for (int r = 1; r < grd.Rows(); ++r) out.push_back(grd.Cell(ctl::flexcpBackColor, r, 1).toInt());
    return out;
  }
  // Enters the units and presses OK in the next edit dialog; it must be queued before the click
  // that opens the dialog.
  void ScriptUnits(const char* units) {
    runner->Then(QStringLiteral("frmInvAddUpateDel"), [units](QDialog& dlg) {
      trantest::SetNumber(dlg, QStringLiteral("fpUnits"), units);
      EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("cmdOK")));
    });
  }
  int32_t p = 0, t1 = 0, t2 = 0, t3 = 0;
};

constexpr int kEven = reports::kTranEvenRowColor;
constexpr int kOdd = reports::kTranOddRowColor;
constexpr int kTotals = reports::kTotalsBackColor;

TEST_F(UCTransTest, LoadBandsRowsWithoutSelectionColumn) {
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  EXPECT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t1, t2, t3}));
  // Bands start odd at row 1 and alternate, with the totals colour on the last row.
  EXPECT_EQ(Bands(grd), (std::vector<int>{kOdd, kEven, kOdd, kTotals}));
  EXPECT_TRUE(grd.ColHidden(0));
  EXPECT_FALSE(pane->ctlGrid->cmdSelAll->isVisibleTo(pane.get()));
  // The message box shows the selection criteria description with its CRLF line ends turned into
  // LF.
  EXPECT_EQ(pane->ctlGrid->txtMsg->toPlainText(), def.m_udTranSelCriteria.Desc().replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

// "Freeze first N columns" keeps the first N report columns in sight when scrolled.
TEST_F(UCTransTest, FrozenColumnsAreTheFirstShownOnes) {
  for (const int freeze : {1, 3, 5}) {
    clsRptDef def = Def(TranRecord());
    def.m_udRptOptions.m_nNumOfColumns2Freeze = freeze;
    auto pane = Pane(def);
    // Narrowed so that the five report columns cannot all fit across and the frozen ones matter.
    pane->resize(300, 300);
    rpttest::ExpectFrozenColumns(Grid(*pane), freeze, 5);
  }
}

TEST_F(UCTransTest, EditRewritesOnlyItsRow) {
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // Another user changes t3; the pane shows that only after Refresh.
  clsTran other;
  ASSERT_TRUE(gDB().GetTran(t3, other));
  other.curUnits = rpttest::Cur("40");
  DATA4* tb = nullptr;
  // The stored units of t3 become 40 behind the pane's back; row 3 keeps showing 4 until Refresh.
  ASSERT_TRUE(gDB().SaveTran(1, other, tb));

  // Row 2 is t2, whose units the scripted dialog changes from 2 to 20.
  gSystem().GridSelectRow(grd, 2);
  ScriptUnits("20");
  pane->ctlTranButtons->cmdTranEdit->click();
  EXPECT_EQ(Units(grd, 2), 20.0);
  EXPECT_EQ(Units(grd, 3), 4.0) << "other rows are not reloaded";
  // 1 + 20 + 4 = 25: the total sums the rows as shown, not the stored 40 of t3.
  EXPECT_EQ(Units(grd, 4), 25.0) << "totals of the rows shown";
  EXPECT_EQ(Bands(grd), (std::vector<int>{kOdd, kEven, kOdd, kTotals}));

  // Cancelled: nothing changes.
  runner->Then(QStringLiteral("frmInvAddUpateDel"),
               [](QDialog& dlg) { EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("cmdCancel"))); });
  pane->ctlTranButtons->cmdTranEdit->click();
  EXPECT_EQ(Units(grd, 3), 4.0);

  // Refresh keeps the current transaction wherever it sorts.
  gSystem().GridSelectRow(grd, 3);
  // Row 3 is current before Refresh; after the reload t3 shows the stored 40 and is still the
  // current row.
  pane->ctlGrid->cmdRefresh->click();
  EXPECT_EQ(Units(grd, 3), 40.0);
  EXPECT_EQ(pane->ctlGrid->GetCurrentRowID(), t3);
}

// Another user changed the row while the dialog had it: whatever the answer, and after
// Cancel too, the pane shows the row as stored.
TEST_F(UCTransTest, AfterAnAnswerToAnotherUsersChangeThePaneShowsTheStoredRow) {
  // Only Yes keeps the user's 60; both No cases, whether the dialog is then cancelled or
  // confirmed, end with the 90 the other user stored.
  const struct {
    int answer;
    const char* leave;  // the button pressed after the answer, if the dialog stays open
    double shown;
  } cases[] = {
      {ui::vbNo, "cmdCancel", 90},
      {ui::vbNo, "cmdOK", 90},
      {ui::vbYes, nullptr, 60},
  };
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // Writes t3's units straight to the database, as another user would; an ASSERT failing inside
  // the lambda returns only from the lambda.
  auto storeUnits = [&](const char* units) {
    clsTran other;
    ASSERT_TRUE(gDB().GetTran(t3, other));
    other.curUnits = rpttest::Cur(units);
    DATA4* tb = nullptr;
    ASSERT_TRUE(gDB().SaveTran(1, other, tb));
  };
  for (const auto& c : cases) {
    // Resets t3 to 4 so every case starts from the same stored row.
    storeUnits("4");
    gSystem().GridSelectRow(grd, 3);
    runner->Then(QStringLiteral("frmInvAddUpateDel"), [&](QDialog& dlg) {
      // The conflicting change is stored while the dialog is open, so pressing OK meets a record
      // that differs from the one the dialog loaded.
      storeUnits("90");
      trantest::SetNumber(dlg, QStringLiteral("fpUnits"), "60");
      // Queued before OK so the answer is ready when the conflict prompt appears.
      prompts->ExpectContaining(QStringLiteral("Another user has changed this transaction"), c.answer);
      EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("cmdOK")));
      if (c.leave != nullptr) {
        EXPECT_TRUE(ui::test::Click(dlg, QLatin1String(c.leave)));
      }
    });
    pane->ctlTranButtons->cmdTranEdit->click();
    EXPECT_EQ(Units(grd, 3), c.shown) << c.answer << " " << (c.leave ? c.leave : "");
    // Rows 1 and 2 add 1 + 2, so the total is 3 plus what row 3 shows, for example 63 after Yes.
    EXPECT_EQ(Units(grd, 4), 3 + c.shown) << "totals of the rows shown";
  }
}

TEST_F(UCTransTest, DeleteRemovesTheRowAndBandsAgain) {
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // Row 1 is t1; the confirmation answer and the dialog's OK are both queued before the click.
  gSystem().GridSelectRow(grd, 1);
  prompts->Expect(QStringLiteral("Are you sure you want to delete this transaction?"), ui::vbYes);
  runner->Then(QStringLiteral("frmInvAddUpateDel"), [](QDialog& dlg) {
    EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("cmdOK")));
  });
  pane->ctlTranButtons->cmdTranDelete->click();
  clsTran gone;
  EXPECT_FALSE(gDB().GetTran(t1, gone));
  EXPECT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t2, t3}));
  // The two remaining rows are banded again from odd, and their total, 2 + 4 = 6, moves up to row
  // 3.
  EXPECT_EQ(Bands(grd), (std::vector<int>{kOdd, kEven, kTotals}));
  EXPECT_EQ(Units(grd, 3), 6.0);
}

TEST_F(UCTransTest, NothingHappensWithoutATransactionRow) {
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // Neither row holds a transaction, so both buttons must do nothing; Ran() staying empty shows no
  // dialog opened.
  for (int row : {4, 0}) {  // the totals row, the header
    grd.setRow(row);
    pane->ctlTranButtons->cmdTranEdit->click();
    pane->ctlTranButtons->cmdTranDelete->click();
  }
  EXPECT_TRUE(runner->Ran().isEmpty());

  // A transaction another user deleted: the message, the row stays.
  DATA4* tb = nullptr;
  clsTran t;
  t.nTranID = t2;
  // SaveTran is called with 2, unlike the 1 of the edits, on a record holding only t2's id;
  // afterwards Edit on row 2 reports the record as gone.
  ASSERT_TRUE(gDB().SaveTran(2, t, tb));
  gSystem().GridSelectRow(grd, 2);
  QString text;
  // Captures the text of the next message so it can be compared in full.
  ExpectMsg(&text);
  pane->ctlTranButtons->cmdTranEdit->click();
  EXPECT_EQ(text, QStringLiteral("Record no longer exists or is inaccessible! Another user may have deleted this record."));
  // The grid keeps the row of the transaction that can no longer be read.
  EXPECT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t1, t2, t3}));
}

// Edit on a row whose note cannot be read: the damage box alone, without the field's
// name; the row is there, so nothing says another user deleted it.
TEST_F(UCTransTest, EditOnARowWithAnUnreadableNoteShowsOneBox) {
  // The memo file sits beside the transaction table with the .fpt extension; its size before the
  // new note marks where that note's bytes begin.
  const QString memo = QString(gDB().TranTable()).replace(QStringLiteral(".dbf"), QStringLiteral(".fpt"));
  const qint64 whole = QFileInfo(memo).size();
  const int32_t noted = AddTran(p, 2, "1", "1", QStringLiteral("3/4/2026"), QString(200, u'd'));
  {
    QFile f(memo);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(whole));
    // Overwrites every byte appended since then, the 200-character note included, with 0xFF so the
    // note cannot be read back.
    f.write(QByteArray(f.size() - whole, '\xff'));
  }
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // The damaged note does not stop the load; the new transaction, dated last, is row 4.
  ASSERT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t1, t2, t3, noted}));
  gSystem().GridSelectRow(grd, 4);
  prompts->ExpectContaining(QStringLiteral("The note of this row cannot be read."));
  pane->ctlTranButtons->cmdTranEdit->click();
  // No edit dialog opens, exactly one prompt is shown, and its text leaves out the NOTES field
  // name.
  EXPECT_TRUE(runner->Ran().isEmpty()) << runner->Ran().join(u',').toStdString();
  ASSERT_EQ(prompts->Shown().size(), 1);
  EXPECT_FALSE(prompts->Last().text.contains(QStringLiteral("NOTES"))) << prompts->Last().text.toStdString();
  EXPECT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t1, t2, t3, noted}));
}

TEST_F(UCTransTest, SortBandsAgainAndKeepsTotalsLast) {
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  // Descending units first, so that the ascending sort moves rows.
  grd.Select(1, 4, 3, 4);
  // Applied to units of rows 1 to 3 this orders them 4, 2, 1, so the header click must move rows
  // back to t1, t2, t3 and band them again.
  grd.setSort(ctl::flexSortGenericDescending);
  emit pane->ctlGrid->HeaderClick(4);
  EXPECT_EQ(rpttest::RowIds(grd), (std::vector<int32_t>{t1, t2, t3}));
  EXPECT_EQ(Bands(grd), (std::vector<int>{kOdd, kEven, kOdd, kTotals}));
}

// The current transaction is in sight after Refresh, edit, delete and sort, though the
// user had scrolled it away; Edit and Delete show it before their dialog opens.
TEST_F(UCTransTest, CurrentRowIsInSightAfterEachCommand) {
  // Sixty more rows of 3 units make the grid taller than the 300-pixel pane, so a row can be
  // scrolled out of sight.
  for (int i = 0; i < 60; ++i) AddTran(p, 2, "3", "1", QStringLiteral("4/1/2026"));
  clsRptDef def = Def(TranRecord());
  auto pane = Pane(def);
  pane->resize(900, 300);
  pane->show();
  ctl::GridControl& grd = Grid(*pane);
  // The dialog's script checks that the acted-on row is visible when it opens, then closes it with
  // `button`.
  auto shownInDialog = [&](const char* button) {
    runner->Then(QStringLiteral("frmInvAddUpateDel"), [&, button](QDialog& dlg) {
      EXPECT_TRUE(rpttest::RowInSight(grd, grd.Row())) << "the row acted on is shown";
      EXPECT_TRUE(ui::test::Click(dlg, QLatin1String(button)));
    });
  };
  const struct {
    const char* name;
    int row, col;  // current before
    bool scrollToEnd;  // else to the top
    std::function<void()> command;
    bool removes;  // the next transaction becomes current
  } cases[] = {
      {"refresh", 50, 0, false, [&] { pane->ctlGrid->cmdRefresh->click(); }, false},
      {"edit", 50, 0, false, [&] {
         shownInDialog("cmdCancel");
         pane->ctlTranButtons->cmdTranEdit->click();
       }, false},
      {"delete", 50, 0, false, [&] {
         prompts->Expect(QStringLiteral("Are you sure you want to delete this transaction?"), ui::vbYes);
         shownInDialog("cmdOK");
         pane->ctlTranButtons->cmdTranDelete->click();
       }, true},
      {"sort", 1, 4, true, [&] { emit pane->ctlGrid->HeaderClick(4); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    grd.Select(c.row, c.col);
    // RowIds is zero-based from row 1, so index row - 1 is the current transaction; after a delete
    // the one below, index row, moves up into the same grid row.
    const int32_t expected = rpttest::RowIds(grd)[static_cast<size_t>(c.removes ? c.row : c.row - 1)];
    QCoreApplication::processEvents();
    rpttest::ScrollGrid(grd, c.scrollToEnd);
    // Precondition: the row acted on is off screen before the command runs.
    ASSERT_FALSE(rpttest::RowInSight(grd, c.row));
    c.command();
    QCoreApplication::processEvents();
    EXPECT_EQ(grd.Row(), c.row);
    EXPECT_EQ(pane->ctlGrid->GetCurrentRowID(), expected);
    EXPECT_TRUE(rpttest::RowInSight(grd, grd.Row()));
  }
  // Only the edit and delete cases open a dialog.
  EXPECT_EQ(runner->Ran().size(), 2);
}

// Category and account cells store ids; a sort orders the rows by the names shown.
TEST_F(UCTransTest, CategoryAndAccountSortByTheNamesShown) {
  using store::ListType;
  // The names are added in an order unlike their alphabetical one; the assertions below check that
  // the ids follow the adding order, so sorting by stored id would not give the name order.
  const int32_t zinc = rpttest::AddCategory(QStringLiteral("Zinc"), ListType::kTranCategory);
  const int32_t iron = rpttest::AddCategory(QStringLiteral("iron"), ListType::kTranCategory);
  const int32_t brass = rpttest::AddCategory(QStringLiteral("Brass"), ListType::kTranCategory);
  const int32_t west = rpttest::AddCategory(QStringLiteral("West"), ListType::kTranAccount);
  const int32_t east = rpttest::AddCategory(QStringLiteral("East"), ListType::kTranAccount);
  const int32_t north = rpttest::AddCategory(QStringLiteral("North"), ListType::kTranAccount);
  ASSERT_LT(zinc, brass);
  ASSERT_LT(west, north);
  // t1 gets Zinc and East, t2 iron and West, t3 Brass and North.
  for (const auto& [id, cat, acct] : {std::tuple{t1, zinc, east}, std::tuple{t2, iron, west}, std::tuple{t3, brass, north}}) {
    clsTran t;
    ASSERT_TRUE(gDB().GetTran(id, t));
    t.nCatID = cat;
    t.nAcctID = acct;
    DATA4* tb = nullptr;
    ASSERT_TRUE(gDB().SaveTran(1, t, tb));
  }
  clsRptDef def = Def(QStringLiteral("2^T^2001~2009~2010^0~-1~-1~-1~0~x~x^True~1~True~2~0"));
  auto pane = Pane(def);
  ctl::GridControl& grd = Grid(*pane);
  struct Case {
    int col;
    std::vector<int32_t> ids;
  };
  // Column 2 gives Brass, iron, Zinc, so lowercase iron does not sort after all capitals; column 3
  // gives East, North, West, that is t1, t3, t2.
  for (const Case& c : {Case{2, {t3, t2, t1}}, Case{3, {t1, t3, t2}}}) {
    emit pane->ctlGrid->HeaderClick(c.col);
    EXPECT_EQ(rpttest::RowIds(grd), c.ids) << "column " << c.col;
  }
}

TEST_F(UCTransTest, PropertiesEditsTheStoredDefinitionAndTellsTheHost) {
  clsRptDef def;
  // A stored definition is loaded rather than built from a record, so the dialog edits a saved
  // report.
  ASSERT_TRUE(def.LoadExisting(101));
  auto pane = Pane(def);
  int changed = 0;
  // Counting ReportDefChanged tells OK, which emits once, from Cancel, which emits nothing.
  QObject::connect(pane.get(), &reports::ReportPane::ReportDefChanged, [&] { ++changed; });
  runner->Then(QStringLiteral("frmReportDef"), [](QDialog& dlg) {
    // The properties dialog opened from the pane hides Delete.
    EXPECT_FALSE(static_cast<frmReportDef&>(dlg).cmdDelete->isVisibleTo(&dlg));
    EXPECT_TRUE(ui::test::SetText(dlg, QStringLiteral("txtRptTitle"), QStringLiteral("Renamed")));
    EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("OKButton")));
  });
  // Scrolled sideways before: the changed report starts at its first column.
  pane->resize(250, 300);
  pane->show();
  QApplication::processEvents();
  QScrollBar* across = pane->ctlGrid->grid().view()->horizontalScrollBar();
  // At 250 pixels the columns overflow, giving a horizontal range to scroll to its end.
  ASSERT_GT(across->maximum(), 0);
  across->setValue(across->maximum());
  pane->ctlGrid->cmdProperties->click();
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(def.RptName(), QStringLiteral("Renamed"));
  // The definition passed to Pane was renamed in place, and the view scrolled back to the first
  // column.
  EXPECT_EQ(across->value(), 0);

  runner->Then(QStringLiteral("frmReportDef"), [](QDialog& dlg) {
    EXPECT_TRUE(ui::test::Click(dlg, QStringLiteral("CancelButton")));
  });
  pane->ctlGrid->cmdProperties->click();
  // Cancel leaves the count at 1.
  EXPECT_EQ(changed, 1);
}

}  // namespace
