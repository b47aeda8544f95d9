/*
 * Checks the transaction picker against a test database: which transactions Init lists for a
 * product and type, how their cells show, what happens when index tags are damaged or a stored
 * value cannot be read, how header clicks reorder the list, and what each button leaves in the
 * results. Each test adds transactions with stocktest::AddTran, builds a frmSelTransaction and
 * calls Init before it reads the grid. Expected message boxes are registered on prompts before the
 * step that shows them, and a Pending() of zero afterwards shows none was left waiting.
 */
#include "inventory/frmSelTransaction.h"

#include <QPushButton>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QFileInfo>
#include <QTableView>

#include "platform/ui/Screen.h"
#include "tests/platform/xbase/RawCdx.h"
#include "tests/inventory/TranTestSupport.h"

namespace {

using ui::test::Click;

class frmSelTransactionTest : public trantest::TranTest {
 protected:
  // Collects what each data row of a column displays (flexcpTextDisplay, so formats and lists are
  // applied), starting at row 1 to skip the heading.
  static QStringList Column(const ctl::GridControl& grd, int col) {
    QStringList cells;
    for (int r = 1; r < grd.Rows(); ++r) cells << grd.Cell(ctl::flexcpTextDisplay, r, col).toString();
    return cells;
  }
  // A click on the heading of the column, as the mouse gives it.
  static void ClickHeader(ctl::GridControl& grd, int col) {
    QHeaderView* header = grd.view()->horizontalHeader();
    // Aims at the middle of the section, in the header viewport's coordinates, because the events
    // are sent to that viewport.
    const QPoint at(header->sectionViewportPosition(col) + header->sectionSize(col) / 2, header->height() / 2);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      // The press holds LeftButton; the release holds NoButton as its button state, as a real
      // release does.
      QMouseEvent e(type, QPointF(at), header->viewport()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(header->viewport(), &e);
    }
    // Lets the grid handle what the click queued before the caller reads its rows.
    QApplication::processEvents();
  }
};

TEST_F(frmSelTransactionTest, ListsTheOutstandingRowsOfOneOrEveryProduct) {
  store::Table catsTable = gDB().OpenTable(gDB().CategoryTable());
  DATA4* cats = catsTable.get();
  QString paint = QStringLiteral("Paint");
  const int32_t cat = gDB().CategoryIDLookupOrAdd(paint, 2, cats);
  catsTable.Close();
  // A note longer than the note column shows.
  const QString longNote(90, QLatin1Char('n'));
  const int32_t a = stocktest::AddTran(widget, 1, "10", "2", QStringLiteral("3/1/2026"), longNote);
  stocktest::AddTran(widget, 2, "5", "2");
  const int32_t b = stocktest::AddTran(gadget, 1, "1.5", "0");
  stocktest::AddTran(gadget, 5, "3", "7");
  // Gives b, the first gadget transaction, the Paint category and saves it, so one listed row
  // shows a category name.
  clsTran withCat = Stored(b);
  withCat.nCatID = cat;
  DATA4* tb = nullptr;
  ASSERT_TRUE(gDB().SaveTran(1, withCat, tb));
  // Each case gives the product and type passed to Init, the ids expected in row order, and the
  // edit button's caption, which names the type even when nothing is listed.
  const struct {
    int32_t product;
    int32_t type;
    QList<int32_t> ids;
    const char* button;
  } cases[] = {{widget, 1, {a}, "&Selected 'On Order' Transaction"},
               {-1, 1, {a, b}, "&Selected 'On Order' Transaction"},
               {0, 5, {b + 1}, "&Selected 'Allocate' Transaction"},
               {widget, 5, {}, "&Selected 'Allocate' Transaction"}};
  // Opens a fresh dialog for a case and compares the row data of its data rows (the transaction
  // ids) and both captions.
  const auto listed = [&](const auto& c) {
    frmSelTransaction dlg;
    dlg.Init(c.product, c.type, QStringLiteral("prompt"));
    QList<int32_t> ids;
    for (int r = 1; r < dlg.grd->Rows(); ++r) ids << dlg.grd->RowData(r).toInt();
    EXPECT_EQ(ids, c.ids);
    EXPECT_EQ(dlg.cmdEditSelTran->text(), QLatin1String(c.button));
    EXPECT_EQ(dlg.lblMsg->text(), QStringLiteral("prompt"));
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.product << "/" << c.type);
    listed(c);
  }
  // All products with an empty prompt: the two 'On Order' rows, a before b, are checked column by
  // column.
  frmSelTransaction all;
  all.Init(-1, 1, {});
  EXPECT_EQ(Column(*all.grd, 0), (QStringList{"1", "2"}));
  EXPECT_EQ(Column(*all.grd, 1), (QStringList{"3/1/2026", "3/1/2026"}));
  EXPECT_EQ(Column(*all.grd, 2), (QStringList{"On Order", "On Order"}));
  EXPECT_EQ(Column(*all.grd, 3), (QStringList{"Widget [W-1]", "Gadget [G-2]"}));
  EXPECT_EQ(Column(*all.grd, 4), (QStringList{"10.00", "1.50"}));
  // b was stored with 0 in this field, which shows blank rather than 0.00.
  EXPECT_EQ(Column(*all.grd, 5), (QStringList{"2.00", ""}));
  // The 90-character note of a is cut to 80 characters with "..." after; b has no note.
  EXPECT_EQ(Column(*all.grd, 6), (QStringList{QString(80, QLatin1Char('n')) + "...", ""}));
  EXPECT_EQ(Column(*all.grd, 7), (QStringList{" ", "Paint"}));  // id 0 shows the blank entry

  // With the roots of both tags written over: the same rows, in record order, after one
  // message each.
  const QString table = gDB().TranTable();
  // The database is closed before the index file is written and opened again after, so the tables
  // read the damaged file.
  gDB().CloseDB();
  for (const char* tag : {"PRODID", "TRANTYPE"})
    ASSERT_TRUE(rawcdx::ScribbleRoot(QString(table).replace(".dbf", ".cdx").toStdString(), tag));
  ASSERT_TRUE(gDB().OpenDB(QFileInfo(table).absolutePath()));
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.product << "/" << c.type << " damaged");
    // Each listing expects one damage message; Pending() of zero after it shows the message was
    // shown.
    prompts->ExpectContaining(QStringLiteral("The table's index file (.cdx) is damaged."));
    listed(c);
    EXPECT_EQ(prompts->Pending(), 0);
  }
}

// Stored values that are no number show the mark and are named in one box per load.
TEST_F(frmSelTransactionTest, ValuesThatCannotBeReadAreMarkedAndNamedOnce) {
  stocktest::AddTran(widget, 1, "10", "2");
  // bad is the last record added, so OverwriteLastField puts the unreadable UNITS text into it.
  const int32_t bad = stocktest::AddTran(widget, 1, "1", "1");
  dbtest::OverwriteLastField(gDB().TranTable(), "UNITS", "12x4.5");
  prompts->ExpectContaining(QStringLiteral("1 value of the transactions shown cannot be read"));
  frmSelTransaction dlg;
  dlg.Init(widget, 1, {});
  // The readable row keeps its value; only the overwritten cell shows the mark.
  EXPECT_EQ(Column(*dlg.grd, 4), (QStringList{"10.00", "(cannot be read)"}));
  // The message ends by naming the record's id and the field.
  EXPECT_TRUE(prompts->Last().text.endsWith(QStringLiteral("Transaction Id: %1, UNITS").arg(bad)));
  EXPECT_EQ(prompts->Pending(), 0);
}

TEST_F(frmSelTransactionTest, UnitsHeaderSortsByValueAndDateHeaderReloads) {
  const int32_t screw =
      AddProductWithAmounts(QStringLiteral("SC-8"), QStringLiteral("Stainless steel hex socket cap screw M8 x 40"), "1", "1");
  // Added in the order 9, 100, 10; sorted by value the Units column must give 9, 10, 100, where
  // text order would give 10, 100, 9.
  const int32_t nine = stocktest::AddTran(screw, 1, "9", "1");
  const int32_t hundred = stocktest::AddTran(screw, 1, "100", "1");
  const int32_t ten = stocktest::AddTran(screw, 1, "10", "1");
  frmSelTransaction dlg;
  dlg.Init(screw, 1, {});
  dlg.show();
  QApplication::processEvents();
  // The columns show their texts whole.
  for (const int col : {1, 3}) {
    // Only row 1 is measured: its date in column 1 and the long product name in column 3.
    const QString text = dlg.grd->TextMatrix(1, col);
    // ColWidth is in twips, so it is turned into pixels before it is compared with the text's
    // advance in the view's font.
    EXPECT_GE(ui::TwipsToPixelsX(dlg.grd->ColWidth(col)), dlg.grd->view()->fontMetrics().horizontalAdvance(text))
        << text.toStdString();
  }
  const auto order = [&] {
    QList<int32_t> ids;
    for (int r = 1; r < dlg.grd->Rows(); ++r) ids << dlg.grd->RowData(r).toInt();
    return ids;
  };
  ClickHeader(*dlg.grd, 4);
  EXPECT_EQ(order(), (QList<int32_t>{nine, ten, hundred}));  // as text "10" would come before "9
  EXPECT_EQ(dlg.grd->RowSel(), dlg.grd->Row());  // one row highlighted, not all"
  EXPECT_EQ(Column(*dlg.grd, 0), (QStringList{"1", "3", "2"}));  // row numbers travel with their rows
  // A click on the date heading reloads the list: the rows come back in the order they were added,
  // numbered 1 to 3 again.
  ClickHeader(*dlg.grd, 1);
  EXPECT_EQ(order(), (QList<int32_t>{nine, hundred, ten}));
  EXPECT_EQ(Column(*dlg.grd, 0), (QStringList{"1", "2", "3"}));
}

// The results of each way out, on a fresh picker and on one used before.
TEST_F(frmSelTransactionTest, EachCommandSetsItsResults) {
  const int32_t a = stocktest::AddTran(widget, 1, "10", "2");
  frmSelTransaction dlg;
  dlg.Init(widget, 1, {});
  // Makes the only data row current before the edit button reads it.
  dlg.grd->Select(1, 1);
  ASSERT_TRUE(Click(dlg, QStringLiteral("cmdEditSelTran")));
  EXPECT_TRUE(dlg.m_bOK);
  EXPECT_EQ(dlg.m_SelectedOperation, 1);
  EXPECT_EQ(dlg.m_nSelectedTranID, a);
  ASSERT_TRUE(Click(dlg, QStringLiteral("cmdCancel")));
  EXPECT_FALSE(dlg.m_bOK);
  EXPECT_EQ(dlg.m_SelectedOperation, 1);  // only m_bOK tells a cancel
  EXPECT_EQ(dlg.m_nSelectedTranID, a);
  // New Transaction sets operation 0; the selected id is not checked after it.
  ASSERT_TRUE(Click(dlg, QStringLiteral("cmdNewTransaction")));
  EXPECT_TRUE(dlg.m_bOK);
  EXPECT_EQ(dlg.m_SelectedOperation, 0);
  dlg.reject();  // the window's close box
  EXPECT_FALSE(dlg.m_bOK);

  frmSelTransaction empty;
  // gadget has no type-1 transactions in this test, so the list is empty.
  empty.Init(gadget, 1, {});
  prompts->Expect(QStringLiteral("Please select a transaction first!"));
  ASSERT_TRUE(Click(empty, QStringLiteral("cmdEditSelTran")));
  // The box for an edit with nothing selected uses the exclamation icon, and m_bOK stays false.
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
  EXPECT_FALSE(empty.m_bOK);
}

}  // namespace
