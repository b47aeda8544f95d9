/*
 * Tests a grid control that stores rows of cells under a heading row, with row data, hidden flags,
 * styles, formats and id lists, and shows its data rows through a Qt table model whose row 0 is
 * grid row 1. Tests change the grid through its setters and read back the stored cells and, after
 * Settle, the view's model and selection. Sort tests check the order rule, stability and that a
 * row's stores travel with it, also when rt::TestParallelism splits the work over row ranges.
 * ColumnsSource feeds rows as items, and a grid fed that way is compared cell by cell with one
 * that holds the same cells. Mouse and keyboard tests send synthetic events to the shown view, its
 * header and the frozen-column overlay.
 */
#include "platform/controls/GridControl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <set>

#include "platform/runtime/Error.h"
#include "platform/ui/Screen.h"
#include "tests/support/GridRowSplits.h"
#include "tests/support/TestEnv.h"

namespace ctl {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Fixes the screen at 1024 by 768 and 96 dots per inch for each test, so conversions give 15 twips
// a pixel and widths are predictable.
class GridControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui::SetScreen(std::make_unique<ui::FixedScreen>(ui::ScreenMetrics{1024, 768, 96.0, 96.0}));
  }
  // Clears the fixed screen so the next test starts without it.
  void TearDown() override { ui::SetScreen(nullptr); }

  // Lets the grid pass its batched changes to the view.
  static void Settle() { QApplication::processEvents(); }

  // Reads the stored text of every row in a column, heading row 0 included, so expected lists
  // begin with the heading.
  std::vector<QString> Column(const GridControl& g, int col) {
    std::vector<QString> out;
    for (int r = 0; r < g.Rows(); ++r) out.push_back(g.TextMatrix(r, col));
    return out;
  }

  // Sets the row count to the number of given rows, the first being the heading; it leaves Cols
  // alone, so callers set the columns first or out-of-range writes raise.
  void Fill(GridControl& g, const std::vector<std::vector<QString>>& rows) {
    g.setRows(static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r)
      for (size_t c = 0; c < rows[r].size(); ++c) g.setTextMatrix(static_cast<int>(r), static_cast<int>(c), rows[r][c]);
  }
};

// A fresh grid has no current cell (Row() of -1), and its model has no rows because its one row is
// the heading.
TEST_F(GridControlTest, NewGridIsOneHeadingRowAndOneColumn) {
  GridControl g;
  EXPECT_EQ(g.Rows(), 1);
  EXPECT_EQ(g.Cols(), 1);
  EXPECT_EQ(g.FixedRows(), 1);
  EXPECT_EQ(g.FixedCols(), 0);
  EXPECT_EQ(g.Row(), -1);
  EXPECT_EQ(g.view()->model()->rowCount(), 0);
}

TEST_F(GridControlTest, GrowingAndShrinkingKeepsTheRemainingCells) {
  GridControl g;
  g.setCols(3);
  g.setRows(4);
  // One cell to keep and one in a row that shrinking will drop.
  g.setTextMatrix(1, 2, QStringLiteral("keep"));
  g.setTextMatrix(3, 0, QStringLiteral("drop"));
  g.setRowData(1, 17);
  g.setCell(flexcpBackColor, 1, 2, 0x00C0FFFF);
  // Shrinking to 2 rows drops row 3; widening to 5 columns must leave the kept cell, its row data
  // and its colour.
  g.setRows(2);
  g.setCols(5);
  EXPECT_EQ(g.TextMatrix(1, 2), "keep");
  EXPECT_EQ(g.RowData(1).toInt(), 17);
  EXPECT_EQ(g.Cell(flexcpBackColor, 1, 2).toInt(), 0x00C0FFFF);
  // Growing back creates rows 2 and 3 empty instead of restoring the dropped text.
  g.setRows(4);
  EXPECT_EQ(g.TextMatrix(3, 0), "") << "a dropped row comes back empty";
  EXPECT_EQ(g.TextMatrix(1, 4), "");
  // Narrowing to 2 columns drops column 2 with its text and back colour; widening again brings it
  // back empty.
  g.setCols(2);
  g.setCols(3);
  EXPECT_EQ(g.TextMatrix(1, 2), "") << "a dropped column comes back empty";
  EXPECT_NE(g.Cell(flexcpBackColor, 1, 2).toInt(), 0x00C0FFFF) << "and without its styles";
}

TEST_F(GridControlTest, TextMatrixGivesBackWhatWasWritten) {
  // 70,000 characters, more than a 16-bit length can hold.
  const QString longText(70000, u'x');
  // Texts that look like numbers ("007", "-0", "+3", "1e3", an 18-digit one) must come back as
  // written, not rewritten as numbers.
  const std::vector<QString> texts = {
      "",    "a",    "abc", "abcd",   "12",   "-5",     "0",    "007",        "-0",
      "+3",  "1.50", "1e3", "Yes",    "h\u00e9llo wide", "\u65e5\u672c\u8a9e\u30c6\u30ad\u30b9\u30c8",
      "123456789012345678", "99999999999999", "-99999999999999", "1,234.50", "  padded  ", longText};
  GridControl g;
  g.setRows(static_cast<int>(texts.size()));
  for (size_t i = 0; i < texts.size(); ++i) g.setTextMatrix(static_cast<int>(i), 0, texts[i]);
  EXPECT_THAT(Column(g, 0), ElementsAreArray(texts));
}

TEST_F(GridControlTest, NumbersAreWrittenAsCStrShowsThem) {
  GridControl g;
  g.setRows(5);
  // Each call passes a number, not a text; the expected digits show 2^60 in full and 0.1 + 0.2 as
  // 0.3.
  g.setTextMatrix(0, 0, 42);
  g.setTextMatrix(1, 0, 2.5);
  g.setTextMatrix(2, 0, int64_t{1} << 60);
  g.setTextMatrix(3, 0, -7LL);
  g.setTextMatrix(4, 0, 0.1 + 0.2);
  EXPECT_THAT(Column(g, 0), ElementsAre("42", "2.5", "1152921504606846976", "-7", "0.3"));
}

TEST_F(GridControlTest, RewritingCellsManyTimesKeepsEveryText) {
  GridControl g;
  g.setRows(200);
  // 60 rounds over 200 cells of texts over 200 characters long, so replaced texts pile up; only
  // the last round's texts may remain.
  for (int round = 0; round < 60; ++round)
    for (int r = 0; r < 200; ++r)
      g.setTextMatrix(r, 0, QStringLiteral("round %1 row %2 %3").arg(round).arg(r).arg(QString(200, u'z')));
  for (int r = 0; r < 200; ++r)
    ASSERT_EQ(g.TextMatrix(r, 0), QStringLiteral("round 59 row %1 %2").arg(r).arg(QString(200, u'z')));
}

TEST_F(GridControlTest, HeadingRowIsTheHeaderAndDataRowsFollow) {
  GridControl g;
  g.setCols(2);
  // The first of the filled rows is the heading.
  Fill(g, {{"Name", "Qty"}, {"Bolt", "5"}, {"Nut", "7"}});
  Settle();
  QAbstractItemModel* m = g.view()->model();
  // The model holds only the data rows; the heading texts are the header's data.
  EXPECT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), "Qty");
  EXPECT_EQ(m->index(0, 0).data().toString(), "Bolt");
  // With no fixed rows the heading becomes model row 0, and the model has all three rows.
  g.setFixedRows(0);
  Settle();
  EXPECT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->index(0, 0).data().toString(), "Name");
}

TEST_F(GridControlTest, RemoveItemMovesEverythingOfTheRowsBelow) {
  GridControl g;
  g.setCols(2);
  Fill(g, {{"h", "h"}, {"a", "1"}, {"b", "2"}, {"c", "3"}});
  // Row data 10, 20 and 30 mark rows a, b and c.
  for (int r = 1; r < 4; ++r) g.setRowData(r, r * 10);
  g.setRowHidden(3, true);
  g.setCell(flexcpFontBold, 3, 0, true);
  // Removing row b moves row c up to row 2 with its row data 30, its hidden flag and its bold
  // cell.
  g.RemoveItem(2);
  EXPECT_EQ(g.Rows(), 3);
  EXPECT_THAT(Column(g, 0), ElementsAre("h", "a", "c"));
  EXPECT_EQ(g.RowData(2).toInt(), 30);
  EXPECT_TRUE(g.RowHidden(2));
  EXPECT_TRUE(g.Cell(flexcpFontBold, 2, 0).toBool());
  // Row 1 was never bold, so the bold did not spread to the row above.
  EXPECT_FALSE(g.Cell(flexcpFontBold, 1, 0).toBool());
}

TEST_F(GridControlTest, RemovingTheCurrentLastRowMovesTheCurrentCellUp) {
  GridControl g;
  g.setRows(3);
  // Row 2 is the last data row and is made current.
  g.Select(2, 0);
  g.RemoveItem(2);
  // Removing the current last row makes the row above it current.
  EXPECT_EQ(g.Row(), 1);
  g.RemoveItem(1);
  EXPECT_EQ(g.Row(), -1) << "only the heading row is left";
}

TEST_F(GridControlTest, AddItemSplitsAtTabs) {
  GridControl g;
  g.setCols(3);
  // Four fields for three columns: the field after the third tab is dropped.
  g.AddItem(QStringLiteral("a\tb\tc\textra"));
  // Index 1 inserts before row 1, so the row added first moves down to row 2.
  g.AddItem(QStringLiteral("first"), 1);
  // Two leading tabs leave columns 0 and 1 empty.
  g.AddItem(QStringLiteral("\t\tlast"));
  EXPECT_EQ(g.Rows(), 4);
  // The rows are now the heading, "first", the a-b-c row and the row ending in "last".
  EXPECT_THAT(Column(g, 0), ElementsAre("", "first", "a", ""));
  EXPECT_THAT(Column(g, 2), ElementsAre("", "", "c", "last"));
  // An index past Rows() raises instead of appending.
  EXPECT_THROW(g.AddItem(QStringLiteral("x"), 9), rt::VbError);
}

TEST_F(GridControlTest, HiddenRowsAndColumnsLeaveTheView) {
  GridControl g;
  g.setCols(3);
  Fill(g, {{"h", "h", "h"}, {"a", "", ""}, {"b", "", ""}, {"c", "", ""}});
  // Row 2 and column 1 are hidden before the view is updated.
  g.setRowHidden(2, true);
  g.setColHidden(1, true);
  Settle();
  QAbstractItemModel* m = g.view()->model();
  // Two model rows, for grid rows 1 and 3, so model row 1 is "c".
  ASSERT_EQ(m->rowCount(), 2);
  EXPECT_EQ(m->index(1, 0).data().toString(), "c");
  // A hidden column stays in the model and is hidden in the view.
  EXPECT_TRUE(g.view()->isColumnHidden(1));
  EXPECT_TRUE(g.ColHidden(1));
  EXPECT_EQ(g.TextMatrix(2, 0), "b") << "hidden rows keep their cells";
  g.setRowHidden(2, false);
  Settle();
  // Showing row 2 again puts it back among the model rows.
  EXPECT_EQ(m->rowCount(), 3);
  g.setColHidden(0, true);  // the current cell's: the arrows go from the row's first shown
  g.show();
  Settle();
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(g.view(), &down);
  Settle();
  // After Fill the current cell is (1, 0); with columns 0 and 1 both hidden, Down lands on row 2
  // in its first shown column, 2.
  EXPECT_EQ(std::make_pair(g.Row(), g.Col()), std::make_pair(2, 2));
}

TEST_F(GridControlTest, RowDataAndColDataKeepNumbersAndTexts) {
  GridControl g;
  g.setRows(4);
  g.setCols(2);
  g.setRowData(1, 1234567);
  // A text is kept as a text, not read as a number.
  g.setRowData(2, QStringLiteral("svlprod.dbf_partno"));
  g.setRowData(3, -1000);
  g.setColData(1, 2003);
  EXPECT_EQ(g.RowData(1).toInt(), 1234567);
  EXPECT_EQ(g.RowData(2).toString(), "svlprod.dbf_partno");
  EXPECT_EQ(g.RowData(3).toInt(), -1000);
  EXPECT_FALSE(g.RowData(0).isValid()) << "no row data reads as empty";
  EXPECT_EQ(g.ColData(1).toInt(), 2003);
  // An empty QVariant clears the row data.
  g.setRowData(1, QVariant());
  EXPECT_FALSE(g.RowData(1).isValid());
}

TEST_F(GridControlTest, ComboListShowsTheTextOfTheStoredKey) {
  GridControl g;
  g.setCols(2);
  Fill(g, {{"h", "Location"}, {"", "2"}, {"", "0"}, {"", "9"}, {"", "W"}});
  // "#key;text" pairs separated by "|": the key stays stored in the cell and its paired text is
  // shown; keys need not be numbers, as #W shows.
  g.setColComboList(1, QStringLiteral("#0; |#1;Warehouse|#2;Shop floor|#W;West"));
  EXPECT_EQ(g.ColComboList(1), "#0; |#1;Warehouse|#2;Shop floor|#W;West");
  struct Case {
    int row;
    QString stored, shown;
  };
  // "2" shows its paired text; "0" shows the single space it is paired with; "9" has no entry and
  // shows itself.
  for (const Case& c : {Case{1, "2", "Shop floor"}, Case{2, "0", " "}, Case{3, "9", "9"}, Case{4, "W", "West"}}) {
    EXPECT_EQ(g.TextMatrix(c.row, 1), c.stored);
    EXPECT_EQ(g.Cell(flexcpTextDisplay, c.row, 1).toString(), c.shown) << c.row;
  }
  // Without # keys the list pairs no key with a text, so the stored "2" shows as it is.
  g.setColComboList(1, QStringLiteral("a|b|c"));
  EXPECT_EQ(g.Cell(flexcpTextDisplay, 1, 1).toString(), "2") << "a plain list maps nothing";
}

// One format case: the locale to run under, the column format, the value written and the text the
// cell must show.
struct FormatCase {
  const char* locale;
  QString format;
  QVariant value;  // a number, or a text that may read as one
  QString shown;
};

// A column's format shows numbers, and texts that read as numbers in the user's locale,
// in that locale; other texts as they are. The stored value is unchanged.
TEST_F(GridControlTest, ColumnFormatsInTheUsersLocale) {
  // From the expected texts: 1234.5 under "#,##0" rounds to 1,235; a second section formats
  // negatives in brackets; a third gives zero its own text; "#.##" drops the leading 0; -0.004
  // rounds to 0.00 without a minus; the text "1,234.567" reads as a number; de_DE swaps the
  // separators.
  const std::vector<FormatCase> cases = {
      {"en_US", "#,##0", 1234.5, "1,235"},
      {"en_US", "##,##0.0000", -2.25, "-2.2500"},
      {"en_US", "0.0%", 0.125, "12.5%"},
      {"en_US", "$#,##0.00;($#,##0.00)", -5, "($5.00)"},
      {"en_US", "#,##0.00;;\"nil\"", 0, "nil"},
      {"en_US", "#.##", 0.5, ".5"},
      {"en_US", "##,##0", 1234567890, "1,234,567,890"},
      {"en_US", "##,##0.00", 1234.5, "1,234.50"},
      {"en_US", "##,##0.00", QStringLiteral("987654"), "987,654.00"},
      {"en_US", "##,##0.00", QStringLiteral("Total"), "Total"},
      {"en_US", "##,##0.00", -0.004, "0.00"},
      {"en_US", "##,##0.00", QStringLiteral("1,234.567"), "1,234.57"},
      {"de_DE", "##,##0.00", 1234.5, "1.234,50"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.format.toStdString() + " " + c.locale + " " + c.value.toString().toStdString());
    // Sets the locale for this case alone; the grid is built under it.
    testenv::ScopedLocale locale(QString::fromLatin1(c.locale));
    GridControl g;
    g.setCols(2);
    g.setRows(2);
    // Texts go in as texts and numbers as doubles, so both kinds reach the format.
    if (c.value.typeId() == QMetaType::QString)
      g.setTextMatrix(1, 0, c.value.toString());
    else
      g.setTextMatrix(1, 0, c.value.toDouble());
    // Read before the format is set, to show the format changes only what is displayed.
    const QString stored = g.TextMatrix(1, 0);
    g.setColFormat(0, c.format);
    EXPECT_EQ(g.ColFormat(0), c.format);
    EXPECT_EQ(g.Cell(flexcpTextDisplay, 1, 0).toString(), c.shown);
    EXPECT_EQ(g.TextMatrix(1, 0), stored) << "the stored value is unchanged";
    EXPECT_EQ(g.Cell(flexcpTextDisplay, 1, 1).toString(), "") << "no format, no value";
  }
}

TEST_F(GridControlTest, CellSettingsApplyToARangeAndReadBackPerCell) {
  GridControl g;
  g.setCols(4);
  g.setRows(5);
  // Ranged setCell takes row1, col1, row2, col2 with both corners included: rows and columns 1 to
  // 3.
  g.setCell(flexcpBackColor, 1, 1, 3, 3, 0x00C0E0FF);
  // All four columns of row 2 get the fore colour.
  g.setCell(flexcpForeColor, 2, 0, 2, 3, 0x00FF0000);
  // Column 0 of every row, heading included, is made bold and centred.
  g.setCell(flexcpFontBold, 0, 0, 4, 0, true);
  g.setCell(flexcpAlignment, 0, 0, 4, 0, flexAlignCenterCenter);
  // flexcpText writes the cell text as setTextMatrix does.
  g.setCell(flexcpText, 4, 1, 4, 3, QStringLiteral("*"));
  EXPECT_EQ(g.Cell(flexcpBackColor, 3, 3).toInt(), 0x00C0E0FF);
  EXPECT_EQ(g.Cell(flexcpBackColor, 4, 3).toInt(), 0x00FFFFFF) << "outside: the grid's white";
  EXPECT_EQ(g.Cell(flexcpForeColor, 2, 3).toInt(), 0x00FF0000);
  EXPECT_TRUE(g.Cell(flexcpFontBold, 4, 0).toBool());
  EXPECT_FALSE(g.Cell(flexcpFontBold, 4, 1).toBool());
  EXPECT_EQ(g.Cell(flexcpAlignment, 3, 0).toInt(), flexAlignCenterCenter);
  EXPECT_EQ(g.TextMatrix(4, 2), "*");
  const GridCellLook look = g.CellLook(2, 1);
  // 0x00C0E0FF read as 0x00BBGGRR is blue C0, green E0 and red FF, so the QColor is (FF, E0, C0).
  EXPECT_EQ(look.backColor, QColor(0xFF, 0xE0, 0xC0)) << "0x00BBGGRR";
  EXPECT_EQ(look.foreColor, QColor(0, 0, 0xFF));
  // The displayed text comes from the stored text and the format, so it cannot be set.
  EXPECT_THROW(g.setCell(flexcpTextDisplay, 1, 1, QStringLiteral("x")), rt::VbError);
}

TEST_F(GridControlTest, GeneralAlignmentPutsNumbersRight) {
  GridControl g;
  g.setCols(3);
  g.setRows(2);
  // 5 as a number and "$1,234.50" as text both read as numbers, so general alignment puts them
  // right; "Bolt" goes left.
  g.setTextMatrix(1, 0, 5);
  g.setTextMatrix(1, 1, QStringLiteral("$1,234.50"));
  g.setTextMatrix(1, 2, QStringLiteral("Bolt"));
  EXPECT_EQ(g.CellLook(1, 0).alignment, flexAlignRightCenter);
  EXPECT_EQ(g.CellLook(1, 1).alignment, flexAlignRightCenter);
  EXPECT_EQ(g.CellLook(1, 2).alignment, flexAlignLeftCenter);
  // An alignment set on the column overrides the general rule.
  g.setColAlignment(0, flexAlignLeftCenter);
  EXPECT_EQ(g.ColAlignment(0), flexAlignLeftCenter);
  EXPECT_EQ(g.CellLook(1, 0).alignment, flexAlignLeftCenter);
}

TEST_F(GridControlTest, ClearSelectionEmptiesOnlyTheSelectedCells) {
  GridControl g;
  g.setCols(2);
  Fill(g, {{"h", "h"}, {"a", "1"}, {"b", "2"}, {"c", "3"}});
  g.setRowData(1, 5);
  // Rows 1 and 2, both columns.
  g.Select(1, 0, 2, 1);
  // Only the text of the selected cells is cleared; the row data 5 of row 1 stays.
  g.Clear(flexClearSelection, flexClearText);
  EXPECT_THAT(Column(g, 0), ElementsAre("h", "", "", "c"));
  EXPECT_THAT(Column(g, 1), ElementsAre("h", "", "", "3"));
  EXPECT_EQ(g.RowData(1).toInt(), 5);
  g.setCell(flexcpBackColor, 3, 0, 0x000000FF);
  // Clearing formatting everywhere removes the colour and keeps the text.
  g.Clear(flexClearEverywhere, flexClearFormatting);
  EXPECT_EQ(g.TextMatrix(3, 0), "c");
  EXPECT_NE(g.Cell(flexcpBackColor, 3, 0).toInt(), 0x000000FF);
  // Without arguments Clear empties every cell, heading included, and the row data, but keeps the
  // rows.
  g.Clear();
  EXPECT_THAT(Column(g, 0), ElementsAre("", "", "", ""));
  EXPECT_FALSE(g.RowData(1).isValid());
  EXPECT_EQ(g.Rows(), 4) << "clearing keeps the rows";
}

// One sort case: the order constant, the column data type (0 or flexDTDate), the texts of rows 1
// onward and the order they must end in.
struct SortCase {
  const char* name;
  int order;
  int dataType;
  std::vector<QString> values;  // rows 1.. of column 0; row data = position
  std::vector<QString> expected;
};

// Runs each sort case under each row split; split_ is built from the split's row minimum before
// the test body runs and lasts for the whole test.
class GridSortTest : public GridControlTest, public ::testing::WithParamInterface<std::tuple<SortCase, size_t>> {
  rt::TestParallelism split_{0, std::get<1>(GetParam())};
};

TEST_P(GridSortTest, SortsDataRowsByTheSelectedColumn) {
  const SortCase& c = std::get<0>(GetParam());
  GridControl g;
  g.setRows(static_cast<int>(c.values.size()) + 1);
  // Row 0 holds a heading that the sort must leave in place.
  g.setTextMatrix(0, 0, QStringLiteral("Heading"));
  for (size_t i = 0; i < c.values.size(); ++i) g.setTextMatrix(static_cast<int>(i) + 1, 0, c.values[i]);
  // flexDTDate makes the column compare as dates; 0 leaves the general rule.
  g.setColDataType(0, c.dataType);
  // The sort works on the column of the current selection, here column 0 from row 1.
  g.Select(1, 0);
  g.setSort(c.order);
  std::vector<QString> expected = {QStringLiteral("Heading")};
  expected.insert(expected.end(), c.expected.begin(), c.expected.end());
  EXPECT_THAT(Column(g, 0), ElementsAreArray(expected));
}

// Each case is crossed with every row split and named after both. Expected: numbers by value,
// empties first, texts after numbers and without case. With flexDTDate, "3/15/26", "2/30/2026" and
// "31 Feb 2023" fall among the texts after the dates, and equal dates keep their input order;
// without the date type the same dates sort as text.
INSTANTIATE_TEST_SUITE_P(
    Orders, GridSortTest,
    ::testing::Combine(::testing::Values(
        SortCase{"NumbersByValue", flexSortGenericAscending, 0, {"10", "9", "-2", "1.5", "100"}, {"-2", "1.5", "9", "10", "100"}},
        SortCase{"FormattedNumbersByValue", flexSortGenericAscending, 0,
                 {"$1,234.50", "2", "$99.00"}, {"2", "$99.00", "$1,234.50"}},
        SortCase{"TextIgnoringCase", flexSortGenericAscending, 0, {"pear", "Apple", "banana", "apple2"},
                 {"Apple", "apple2", "banana", "pear"}},
        SortCase{"EmptyThenNumbersThenText", flexSortGenericAscending, 0, {"b", "", "3", "a", "1"}, {"", "1", "3", "a", "b"}},
        SortCase{"Descending", flexSortGenericDescending, 0, {"b", "", "3", "a", "1"}, {"b", "a", "3", "1", ""}},
        SortCase{"DatesAsDates", flexSortGenericAscending, flexDTDate, {"3/15/2026", "12/1/2025", "1/2/2026"},
                 {"12/1/2025", "1/2/2026", "3/15/2026"}},
        SortCase{"DatesInEveryForm", flexSortGenericAscending, flexDTDate,
                 {"2026-01-01", "3/15/26", "", "not a date", "12/31/1999", "2/30/2026"},
                 {"", "12/31/1999", "2026-01-01", "2/30/2026", "3/15/26", "not a date"}},
        SortCase{"DatesWithMonthNames", flexSortGenericAscending, flexDTDate,
                 {"7 Apr 2023", "Apr 6, 2023", "31 Feb 2023", "15 mar 2023", "2023-04-06", "Fri 7 Apr 2023"},
                 {"15 mar 2023", "Apr 6, 2023", "2023-04-06", "7 Apr 2023", "Fri 7 Apr 2023", "31 Feb 2023"}},
        SortCase{"DatesAsTextWithoutTheDateType", flexSortGenericAscending, 0, {"3/15/2026", "12/1/2025", "1/2/2026"},
                 {"1/2/2026", "12/1/2025", "3/15/2026"}},
        SortCase{"AlreadyInOrder", flexSortGenericAscending, flexDTDate, {"", "12/1/2025", "1/2/2026", "1/2/2026", "n/a"},
                 {"", "12/1/2025", "1/2/2026", "1/2/2026", "n/a"}},
        SortCase{"LongTextsSharingAPrefix", flexSortGenericAscending, 0, {"abcdZ", "ABCDa", "abcd", "abcE"},
                 {"abcd", "ABCDa", "abcdZ", "abcE"}}), testenv::GridRowSplits()),
    [](const auto& info) { return std::get<0>(info.param).name + ("_" + testenv::GridRowSplitName(std::get<1>(info.param))); });

TEST_F(GridControlTest, SortIsStableInBothDirections) {
  GridControl g;
  g.setCols(2);
  Fill(g, {{"k", "id"}, {"B", "1"}, {"a", "2"}, {"b", "3"}, {"A", "4"}, {"b", "5"}});
  // Keys compare without case, so B and b tie, as do a and A.
  g.Select(1, 0);
  g.setSort(flexSortGenericAscending);
  // Ascending gives a(2), A(4), then B(1), b(3), b(5), each tie in row order.
  EXPECT_THAT(Column(g, 1), ElementsAre("id", "2", "4", "1", "3", "5"));
  // Selected again so the second sort also uses column 0 from row 1.
  g.Select(1, 0);
  g.setSort(flexSortGenericDescending);
  // Descending reverses the groups but not the ties: the b group 1, 3, 5 first, then 2, 4.
  EXPECT_THAT(Column(g, 1), ElementsAre("id", "1", "3", "5", "2", "4"));
}

TEST_F(GridControlTest, SortOfManyRepeatedTextsIsStableAcrossCase) {
  const QString words[] = {"apple", "Banana", "APPLE", "cherry", "banana", "Apple"};
  GridControl g;
  g.setCols(2);
  g.setRows(301);
  for (int r = 1; r <= 300; ++r) {
    // words[r % 6] from row 1 runs Banana, APPLE, cherry, banana, Apple, apple and repeats; column
    // 1 keeps the row number.
    g.setTextMatrix(r, 0, words[r % 6]);
    g.setTextMatrix(r, 1, r);
  }
  g.Select(1, 0);
  g.setSort(flexSortGenericAscending);
  int previousId = 0;
  QString previousWord;
  for (int r = 1; r <= 300; ++r) {
    // Compared in lower case, the key the sort uses.
    const QString word = g.TextMatrix(r, 0).toLower();
    const int id = g.TextMatrix(r, 1).toInt();
    // Among equal words the original row numbers must rise.
    if (word == previousWord) {
      EXPECT_GT(id, previousId) << "row " << r << " keeps the order of equal texts";
    }
    EXPECT_GE(word, previousWord) << r;
    previousWord = word;
    previousId = id;
  }
  EXPECT_EQ(g.TextMatrix(1, 0), "APPLE") << "row 2, the first of the apples";
  // cherry, the greatest key, must end last.
  EXPECT_EQ(g.TextMatrix(300, 0), "cherry");
}

// Items whose cells are given as columns: item i's cell of column c is cell i of
// column c. Its sizing cells are each distinct text and id, and of the column of
// numbers the smallest and the largest. The columns `entryCols` also give their
// distinct cells (by kind and text) as entries; every column offers its numbers where
// the items' cells are numbers or empty.
class ColumnsSource : public grid::RowSource, public grid::RowSourceFast {
 public:
  // For each column in entryCols, numbers the distinct (kind, text) pairs in first-seen order,
  // copies each new one into the entry cells and records each item's entry: texts "a", "b", "a"
  // give two entries and entryOf {0, 1, 0}. The kind is part of the key, so the number 1 and the
  // text "1" stay apart.
  ColumnsSource(std::vector<grid::CellColumn> columns, std::vector<int64_t> ids, int numbersCol,
                const std::set<int>& entryCols = {})
      : columns_(std::move(columns)), ids_(std::move(ids)), numbersCol_(numbersCol) {
    for (const int col : entryCols) {
      const grid::CellColumn& cells = columns_[static_cast<size_t>(col)];
      Distinct& d = distinct_[col];
      std::map<std::pair<int, QString>, uint32_t> seen;
      for (size_t i = 0; i < cells.Size(); ++i) {
        const auto [at, added] =
            seen.try_emplace({static_cast<int>(cells.Kind(i)), cells.ToString(i)}, static_cast<uint32_t>(seen.size()));
        if (added) {
          // A new entry's index is the old size, so the entry cells grow by one before the cell is
          // copied in.
          d.cells.Resize(seen.size());
          grid::CopyCell(cells, i, d.cells, at->second);
        }
        d.entryOf.push_back(at->second);
      }
    }
  }
  // The source answers the fast queries itself.
  const RowSourceFast* Fast() const override { return this; }
  // Gives each requested item's index into the distinct cells, which stay owned by the source; a
  // column without entries gets an empty index.
  EntryIndex Entries(int col, const uint32_t* items, size_t n) const override {
    const auto it = distinct_.find(col);
    if (it == distinct_.end()) return {};
    EntryIndex e{&it->second.cells, {}};
    for (size_t i = 0; i < n; ++i) e.of.push_back(it->second.entryOf[ItemChecked(items[i])]);
    return e;
  }
  // Offers a column's numbers only when none of the requested items is a text; empty cells become
  // NaN, and a column the source lacks gives none.
  std::optional<std::vector<double>> Numbers(int col, const uint32_t* items, size_t n) const override {
    if (static_cast<size_t>(col) >= columns_.size()) return std::nullopt;
    const grid::CellColumn& cells = columns_[static_cast<size_t>(col)];
    std::vector<double> values;
    for (size_t i = 0; i < n; ++i) {
      const size_t item = ItemChecked(items[i]);
      if (cells.Kind(item) == grid::CellKind::Text) return std::nullopt;
      values.push_back(cells.Kind(item) == grid::CellKind::Empty ? std::nan("") : cells.DoubleValue(item));
    }
    return values;
  }
  // Copies each item's cell to out from position at onward; a column past the source's own is
  // written as empty.
  void Fill(int col, const uint32_t* items, size_t n, grid::CellColumn& out, size_t at) const override {
    for (size_t i = 0; i < n; ++i) {
      if (static_cast<size_t>(col) < columns_.size())
        grid::CopyCell(columns_[static_cast<size_t>(col)], ItemChecked(items[i]), out, at + i);
      else
        out.SetEmpty(at + i);
    }
  }
  int64_t RowData(uint32_t item) const override { return ids_[ItemChecked(item)]; }
  // Gives the cells a width is measured from: for numbersCol_ the smallest and largest values,
  // with extremes set; otherwise the first cell of each distinct text. A column past the source's
  // gives an empty set.
  std::optional<WidthCells> Widths(int col) const override {
    WidthCells w;
    if (static_cast<size_t>(col) >= columns_.size()) return w;
    const grid::CellColumn& cells = columns_[static_cast<size_t>(col)];
    w.extremes = col == numbersCol_;
    std::vector<size_t> kept;
    if (w.extremes) {
      size_t lo = 0, hi = 0;
      // lo and hi start at item 0 and keep the first index of the minimum and of the maximum.
      for (size_t i = 1; i < cells.Size(); ++i) {
        if (cells.DoubleValue(i) < cells.DoubleValue(lo)) lo = i;
        if (cells.DoubleValue(i) > cells.DoubleValue(hi)) hi = i;
      }
      kept = {lo, hi};
    } else {
      std::set<QString> seen;
      for (size_t i = 0; i < cells.Size(); ++i)
        if (seen.insert(cells.ToString(i)).second) kept.push_back(i);
    }
    w.cells.Resize(kept.size());
    for (size_t i = 0; i < kept.size(); ++i) grid::CopyCell(cells, kept[i], w.cells, i);
    return w;
  }

 private:
  // The grid asks for its items alone, never for a row it stores.
  uint32_t ItemChecked(uint32_t item) const {
    // An index past the items fails the test and is then clamped to item 0 so the test can go on.
    EXPECT_LT(item, ids_.size()) << "not an item";
    return item < ids_.size() ? item : 0;
  }
  struct Distinct {
    grid::CellColumn cells;
    std::vector<uint32_t> entryOf;  // by item
  };
  // Cells by column, then by item.
  std::vector<grid::CellColumn> columns_;
  // Row data by item.
  std::vector<int64_t> ids_;
  // The column sized by its extremes.
  int numbersCol_;
  // Entry tables by column, only for the columns given as entryCols.
  std::map<int, Distinct> distinct_;
};

// Writes the cells of `columns` to the data rows of `g`: cell i of a column to row 1 + i.
void WriteRows(GridControl& g, const std::vector<grid::CellColumn>& columns) {
  // The row count comes from the first column's size, so every column must be at least as long.
  g.setRows(1 + static_cast<int>(columns.front().Size()));
  for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    for (int r = 1; r < g.Rows(); ++r) {
      // Each cell is written with the setter for its kind, so numbers stay numbers; empty cells
      // are left as the new rows have them.
      const grid::Cell cell = columns[static_cast<size_t>(c)].At(static_cast<size_t>(r - 1));
      if (cell.kind == grid::CellKind::Int) g.setTextMatrix(r, c, cell.intValue);
      if (cell.kind == grid::CellKind::Double) g.setTextMatrix(r, c, cell.doubleValue);
      if (cell.kind == grid::CellKind::Text) g.setTextMatrix(r, c, cell.text);
    }
}

// Many rows of empty cells, numbers (both zeros, negatives, repeats) and a few texts
// that repeat, in both orders: the order the sort rule gives, equal keys by row. Numbers
// from a few values, and from more distinct values than a counting sort takes; in the
// caller alone and split over row ranges; cells held, or items of a source (without
// texts: sorted by the numbers it gives).
TEST_F(GridControlTest, SortOfManyTypedCellsFollowsTheRuleAndIsStable) {
  // A cell to write: its kind, with the number or the text filled in for kinds 1 and 2.
  struct Value {
    int kind;  // 0 empty, 1 number, 2 text
    double number;
    QString text;
  };
  // count rows, rowsMin as the split threshold passed to rt::TestParallelism, whether texts
  // appear, and whether the rows come from a ColumnsSource.
  struct Case {
    int count;
    size_t rowsMin;
    bool texts, sourced;
  };
  const QString words[] = {QStringLiteral("pear"), QStringLiteral("Apple"), QStringLiteral("apple")};
  // Lower rowsMin values of 7 and 5000 make the counts split over row ranges; sourced runs carry
  // no texts except in the last case.
  for (const Case& c : {Case{400, grid::kParallelRowsMin, true, false}, Case{90000, grid::kParallelRowsMin, true, false},
                        Case{400, 7, true, false}, Case{90000, 5000, true, false},
                        Case{400, grid::kParallelRowsMin, false, true}, Case{90000, grid::kParallelRowsMin, false, true},
                        Case{90000, 5000, false, true}, Case{400, 7, true, true}}) {
    const rt::TestParallelism split(0, c.rowsMin);
    std::vector<Value> values;
    for (int i = 0; i < c.count; ++i) {
      // A fixed multiply and shift of i, so kinds and values are mixed across rows yet the same on
      // every run.
      const uint32_t x = static_cast<uint32_t>(i) * 2654435761u >> 7;
      switch (x % 5) {
        case 0: values.push_back({0, 0, {}}); break;
        // Without texts this case writes an empty cell instead, because a source offers a column's
        // numbers only when none of its cells is a text.
        case 1: values.push_back(c.texts ? Value{2, 0, words[x % 3]} : Value{0, 0, {}}); break;
        // +0.0 and -0.0 compare equal, so stability is tested between the two zeros as well.
        case 2: values.push_back({1, x % 2 ? 0.0 : -0.0, {}}); break;
        default: {
          const int v = c.count < 1000 ? static_cast<int>(x % 41) - 20 : i - c.count / 2;  // few or all distinct
          // Quartered: with 400 rows values run from -5 to 5 in steps of 0.25 with many ties; with
          // 90,000 rows each value from -11,250 to 11,249.75 appears once.
          values.push_back({1, static_cast<double>(v) / 4, {}});
          break;
        }
      }
    }
    // The rule the grid must follow: empty before numbers before texts, numbers by value, texts
    // without case, two empties tied.
    auto before = [](const Value& a, const Value& b) {
      if (a.kind != b.kind) return a.kind < b.kind;
      if (a.kind == 1) return a.number < b.number;
      return a.kind == 2 && a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    };
    for (const bool descending : {false, true}) {
      std::vector<grid::CellColumn> columns(2);
      for (auto& col : columns) col.Resize(values.size());
      for (size_t i = 0; i < values.size(); ++i) {
        if (values[i].kind == 1) columns[0].SetDouble(i, values[i].number);
        if (values[i].kind == 2) columns[0].SetText(i, values[i].text);
        // Column 1 holds the 1-based item number that identifies each row after the sort.
        columns[1].SetInt(i, static_cast<int64_t>(i) + 1);
      }
      GridControl g;
      g.setCols(2);
      if (c.sourced) {
        // Only the heading is held and every data row comes from the source; its ids are all 0,
        // since column 1 identifies the rows.
        g.setRows(1);
        g.setRowSource(std::make_shared<ColumnsSource>(std::move(columns), std::vector<int64_t>(values.size()), 0),
                       static_cast<uint32_t>(values.size()));
      } else {
        // Otherwise the same cells are written into the grid itself.
        WriteRows(g, columns);
      }
      std::vector<size_t> expected(values.size());
      for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      // A stable sort with the arguments swapped for descending, so ties keep their row order in
      // both directions.
      std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
        return descending ? before(values[b], values[a]) : before(values[a], values[b]);
      });
      g.Select(1, 0);
      g.setSort(descending ? flexSortGenericDescending : flexSortGenericAscending);
      // ASSERT stops at the first misplaced row.
      for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(g.TextMatrix(static_cast<int>(i) + 1, 1).toInt(), static_cast<int>(expected[i]) + 1)
            << c.count << "/" << c.rowsMin << (c.texts ? " texts" : "") << (c.sourced ? " sourced" : "")
            << (descending ? " descending, " : " ascending, ") << "row " << i + 1;
    }
  }
}

using GridSplitTest = testenv::GridRowSplitTest<GridControlTest>;
// Runs each GridSplitTest once for every row split from testenv::GridRowSplits.
INSTANTIATE_TEST_SUITE_P(RowSplits, GridSplitTest, testenv::GridRowSplits(), testenv::GridRowSplitTestName);

// Every store of a row moves with it; rows outside the range stay.
TEST_P(GridSplitTest, SortOfASelectedRangeLeavesTheOtherRows) {
  GridControl g;
  g.setCols(4);
  // Rows 1 to 3 are keyed 3, 1 and 2 in column 0; row 4 is a totals row outside the range.
  Fill(g, {{"h", "", "", ""}, {"3", "c", "30", "0.3"}, {"1", "a", "10", "0.1"}, {"2", "b", "20", "0.2"}, {"Total:", "", "", ""}});
  // Row data is the key times 100, so after the sort row r must hold r * 100.
  for (int r = 1; r <= 3; ++r) g.setRowData(r, g.TextMatrix(r, 0).toInt() * 100);
  g.setRowData(4, -1000);
  // Row 1 (key 3) gets a colour in column 1 and is hidden; both must end up on row 3.
  g.setCell(flexcpBackColor, 1, 1, 0x00C0FFFF);
  g.setRowHidden(1, true);
  // Only rows 1 to 3 of column 0 are selected, so the totals row stays last.
  g.Select(1, 0, 3, 0);
  g.setSort(flexSortGenericAscending);
  EXPECT_THAT(Column(g, 0), ElementsAre("h", "1", "2", "3", "Total:"));
  EXPECT_THAT(Column(g, 1), ElementsAre("", "a", "b", "c", ""));
  EXPECT_THAT(Column(g, 2), ElementsAre("", "10", "20", "30", ""));
  EXPECT_THAT(Column(g, 3), ElementsAre("", "0.1", "0.2", "0.3", ""));
  for (int r = 1; r <= 3; ++r) EXPECT_EQ(g.RowData(r).toInt(), r * 100) << r;
  EXPECT_EQ(g.RowData(4).toInt(), -1000);
  EXPECT_TRUE(g.RowHidden(3)) << "the hidden flag travels with its row";
  EXPECT_FALSE(g.RowHidden(1));
  EXPECT_EQ(g.Cell(flexcpBackColor, 3, 1).toInt(), 0x00C0FFFF) << "and so do the styles";
}

// A list column sorts by its stored ids; SortShown by the texts shown (an id the list
// does not map by its own value, before the texts).
TEST_F(GridControlTest, SortByAComboColumnUsesTheStoredIdsOrTheTextsShown) {
  struct Case {
    bool shown;
    int order;
    std::vector<QString> want;
  };
  // Stored ids sort as numbers: 1, 2, 3, 9. SortShown ascending gives 9, then Aluminium (2), brass
  // (3), Zinc (1), case ignored; descending gives the reverse.
  for (const Case& c : {Case{false, flexSortGenericAscending, {"Group", "1", "2", "3", "9"}},
                        Case{true, flexSortGenericAscending, {"Group", "9", "2", "3", "1"}},
                        Case{true, flexSortGenericDescending, {"Group", "1", "3", "2", "9"}}}) {
    GridControl g;
    g.setCols(1);
    Fill(g, {{"Group"}, {"2"}, {"1"}, {"9"}, {"3"}});
    g.setColComboList(0, QStringLiteral("#1;Zinc|#2;Aluminium|#3;brass"));
    g.Select(1, 0);
    if (c.shown)
      g.SortShown(c.order);
    else
      g.setSort(c.order);
    EXPECT_EQ(Column(g, 0), c.want) << c.shown << " " << c.order;
  }
}

TEST_F(GridControlTest, ColWidthIsInTwips) {
  GridControl g;
  g.setCols(2);
  g.setColWidth(0, 2300);
  g.setColWidth(1, 1000);
  Settle();
  EXPECT_EQ(g.ColWidth(0), 2300);
  EXPECT_EQ(g.ColWidth(1), 1000) << "what was set reads back, whatever the pixels";
  EXPECT_EQ(g.view()->columnWidth(0), 153);  // 2300 twips at 15 twips a pixel
  // 1000 twips is 66.7 pixels, rounded to 67.
  EXPECT_EQ(g.view()->columnWidth(1), 67);
  g.view()->horizontalHeader()->resizeSection(1, 40);
  // A section dragged to 40 pixels reads back as 40 × 15 = 600 twips.
  EXPECT_EQ(g.ColWidth(1), 600) << "a width the user drags reads back in twips";
}

TEST_F(GridControlTest, AutoSizeFitsTheWidestText) {
  GridControl g;
  g.setCols(2);
  // 999 data rows, with a much longer text set at row 500, so the widest text lies deep in the
  // column.
  g.setRows(1000);
  g.setTextMatrix(0, 0, QStringLiteral("N"));
  for (int r = 1; r < 1000; ++r) g.setTextMatrix(r, 0, QStringLiteral("item %1").arg(r));
  g.setTextMatrix(500, 0, QStringLiteral("a much longer product name than the others"));
  // Column 1 has only its heading, so its width comes from the heading text.
  g.setTextMatrix(0, 1, QStringLiteral("A long heading text"));
  // Sizes columns 0 through 1.
  g.AutoSize(0, 1);
  const QFontMetrics fm(g.view()->font());
  const int widest = fm.horizontalAdvance(QStringLiteral("a much longer product name than the others"));
  const int col0 = static_cast<int>(ui::TwipsToPixelsX(g.ColWidth(0)));
  EXPECT_GE(col0, widest);
  // At most 20 pixels of padding beyond the widest text.
  EXPECT_LE(col0, widest + 20);
  EXPECT_GE(static_cast<int>(ui::TwipsToPixelsX(g.ColWidth(1))),
            fm.horizontalAdvance(QStringLiteral("A long heading text")));
}

TEST_F(GridControlTest, RedrawOffHoldsBackTheView) {
  GridControl g;
  // With drawing off, row changes are held back from the model even through Settle.
  g.setRedraw(false);
  g.setRows(50);
  Settle();
  EXPECT_EQ(g.view()->model()->rowCount(), 0);
  g.setRedraw(true);
  // Turning drawing on hands over the 49 data rows at once, without Settle.
  EXPECT_EQ(g.view()->model()->rowCount(), 49);
}

TEST_F(GridControlTest, IndexesOutsideTheGridRaise381) {
  GridControl g;
  g.setRows(2);
  g.setCols(2);
  // Each call is out of range by one index: row 2 of 2 rows, column 2 of 2 columns, row -1, row 5,
  // removing row 2, selecting column 3 and the width of column 2; each must raise error number
  // 381.
  for (auto call : std::vector<std::function<void()>>{
           [&] { g.TextMatrix(2, 0); }, [&] { g.setTextMatrix(0, 2, QString()); }, [&] { g.RowData(-1); },
           [&] { g.Cell(flexcpText, 5, 0); }, [&] { g.RemoveItem(2); }, [&] { g.Select(0, 3); },
           [&] { g.ColWidth(2); }}) {
    try {
      call();
      // Reached only when the call did not throw.
      ADD_FAILURE() << "no error";
    } catch (const rt::VbError& e) {
      EXPECT_EQ(e.number(), 381);
    }
  }
}

TEST_F(GridControlTest, SelectMovesTheCurrentCellAndSignalsOnce) {
  GridControl g;
  g.setCols(3);
  g.setRows(10);
  int changes = 0;
  QObject::connect(&g, &GridControl::RowColChange, [&] { ++changes; });
  g.Select(4, 2);
  // Selecting the current cell again raises no second RowColChange.
  g.Select(4, 2);
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(g.Row(), 4);
  EXPECT_EQ(g.Col(), 2);
  Settle();
  EXPECT_EQ(g.view()->currentIndex().row(), 3) << "model rows start below the heading";
  // setRow to another row raises it once more.
  g.setRow(6);
  EXPECT_EQ(changes, 2);
}

// The grid rows the model should show: those below the heading that are not hidden.
std::vector<int> ShownRows(const GridControl& g) {
  // Model rows stand for these grid rows in order, with the hidden ones skipped.
  std::vector<int> rows;
  for (int r = 1; r < g.Rows(); ++r)
    if (!g.RowHidden(r)) rows.push_back(r);
  return rows;
}

TEST_F(GridControlTest, RowChangesOnAShownGridAreAnnouncedWithoutAReset) {
  struct Case {
    const char* name;
    std::function<void(GridControl&)> change;
  };
  // Changes made on a shown grid: appending, growing beside a frozen column, shrinking, inserting,
  // hiding, removing a list that repeats a row and names a hidden one, and appending then
  // removing.
  const Case cases[] = {
      {"AddItem at the end", [](GridControl& g) { for (int i = 0; i < 3; ++i) g.AddItem(QStringLiteral("new %1").arg(i)); }},
      {"Rows grown", [](GridControl& g) { g.setRows(g.Rows() + 40); g.setTextMatrix(g.Rows() - 1, 0, QStringLiteral("last")); }},
      {"Rows grown beside frozen columns", [](GridControl& g) { g.setFrozenCols(1); g.setRows(g.Rows() + 40); }},
      {"Rows shrunk", [](GridControl& g) { g.setRows(5); }},
      {"AddItem in the middle", [](GridControl& g) { g.AddItem(QStringLiteral("inserted"), 4); }},
      {"a row hidden", [](GridControl& g) { g.setRowHidden(7, true); }},
      {"hidden rows removed", [](GridControl& g) { g.RemoveItems({9, 3, 9}); }},
      {"appended then removed", [](GridControl& g) { g.AddItem(QStringLiteral("x")); g.RemoveItem(2); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridControl g;
    g.setCols(2);
    g.setRows(12);
    for (int r = 1; r < 12; ++r) g.setTextMatrix(r, 0, QStringLiteral("row %1").arg(r));
    // Row 3 is hidden before the grid is shown, so the model starts with 10 rows.
    g.setRowHidden(3, true);
    g.resize(400, 300);
    g.show();
    Settle();
    QAbstractItemModel* m = g.view()->model();
    int resets = 0;
    // Counts resets; the changes must reach the model as row inserts and removals instead.
    QObject::connect(m, &QAbstractItemModel::modelAboutToBeReset, [&] { ++resets; });
    c.change(g);
    Settle();
    EXPECT_EQ(resets, 0);
    const std::vector<int> shown = ShownRows(g);
    ASSERT_EQ(m->rowCount(), static_cast<int>(shown.size()));
    // The vertical header must have taken the new count too.
    EXPECT_EQ(g.view()->verticalHeader()->count(), m->rowCount());
    for (size_t i = 0; i < shown.size(); ++i)
      EXPECT_EQ(m->data(m->index(static_cast<int>(i), 0)).toString(), g.TextMatrix(shown[i], 0)) << i;
    // The view's layout took the new rows in: the last one can be scrolled into sight.
    const QModelIndex last = m->index(m->rowCount() - 1, 0);
    g.view()->scrollTo(last);
    Settle();
    EXPECT_TRUE(g.view()->viewport()->rect().intersects(g.view()->visualRect(last)));
  }
}

TEST_F(GridControlTest, ACellChangeAnnouncesOnlyItsRows) {
  GridControl g;
  g.setCols(3);
  g.setRows(100);
  g.resize(400, 300);
  g.show();
  Settle();
  std::vector<std::pair<int, int>> changed;  // first and last model row
  QObject::connect(g.view()->model(), &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& a, const QModelIndex& b) { changed.emplace_back(a.row(), b.row()); });
  // Grid row 40 is model row 39.
  g.setTextMatrix(40, 1, QStringLiteral("x"));
  // Rows 42 to 45 are model rows 41 to 44; one dataChanged from 39 to 44 must cover both changes.
  g.setCell(flexcpBackColor, 42, 0, 45, 2, 255);
  Settle();
  EXPECT_THAT(changed, ElementsAre(std::make_pair(39, 44)));
}

TEST_F(GridControlTest, AFilledGridStartsOnItsFirstDataCellQuietly) {
  struct Case {
    const char* name;
    std::function<void(GridControl&)> fill;
    int row, col;
  };
  // Each fill with the current cell it must land on, -1 where there is no data cell to land on:
  // only fixed columns, or only the heading.
  const Case cases[] = {
      {"Rows set", [](GridControl& g) { g.setRows(5); }, 1, 0},
      {"AddItem", [](GridControl& g) { g.AddItem(QStringLiteral("a\tb")); }, 1, 0},
      {"fixed column", [](GridControl& g) { g.setFixedCols(1); g.setRows(3); }, 1, 1},
      {"only fixed columns", [](GridControl& g) { g.setFixedCols(2); g.setRows(3); }, -1, -1},
      {"heading only", [](GridControl& g) { g.setRows(1); }, -1, -1},
      {"emptied and filled again", [](GridControl& g) { g.setRows(5); g.Select(3, 1); g.setRows(1); g.setRows(4); }, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridControl g;
    g.setCols(2);
    int changes = 0;
    QObject::connect(&g, &GridControl::RowColChange, [&] { ++changes; });
    c.fill(g);
    // Counted before Settle, so a RowColChange raised when the placement happens later is also
    // caught.
    const int byCode = changes;
    Settle();
    EXPECT_EQ(g.Row(), c.row);
    EXPECT_EQ(g.Col(), c.col);
    EXPECT_EQ(g.RowSel(), c.row);
    EXPECT_EQ(changes, byCode) << "placing the current cell raises no RowColChange";
    // The view's current model row is the grid row less the heading.
    EXPECT_EQ(g.view()->currentIndex().row(), c.row < 0 ? -1 : c.row - 1);
  }
}

TEST_F(GridControlTest, SelectHighlightsEveryRowOfTheRange) {
  struct Case {
    int row, col, rowSel, colSel;
    std::vector<int> modelRows;
  };
  // Each case gives the current cell, the other corner and the model rows that must be selected.
  const Case cases[] = {
      {2, 0, 4, 1, {1, 2, 3}},
      {5, 1, 3, 0, {2, 3, 4}},  // either corner first
      {6, 0, 8, 0, {5, 6}},     // hidden row 7 is not shown
      {2, 1, -1, -1, {1}},
  };
  GridControl g;
  g.setCols(2);
  g.setRows(10);
  // With row 7 hidden, grid rows 8 and 9 are model rows 6 and 7.
  g.setRowHidden(7, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    g.Select(c.row, c.col, c.rowSel, c.colSel);
    Settle();
    std::vector<int> selected;
    for (const QModelIndex& i : g.view()->selectionModel()->selectedRows()) selected.push_back(i.row());
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, c.modelRows);
    EXPECT_EQ(g.Row(), c.row);
    // -1 for the other corner selects one cell, so RowSel equals Row.
    EXPECT_EQ(g.RowSel(), c.rowSel < 0 ? c.row : c.rowSel);
  }
}

// Mouse input on a shown grid.
class GridMouseTest : public GridControlTest {
 protected:
  // Each test gets a shown grid of 3 columns and 6 rows at 500 by 300, and a log of its Click,
  // DblClick and RowColChange signals with the grid's positions at each.
  void SetUp() override {
    GridControlTest::SetUp();
    g.setCols(3);
    g.setRows(6);
    g.setTextMatrix(0, 1, QStringLiteral("Qty"));
    g.resize(500, 300);
    g.show();
    Settle();
    QObject::connect(&g, &GridControl::Click, [this] { events.push_back(QStringLiteral("Click %1,%2").arg(g.MouseRow()).arg(g.MouseCol())); });
    QObject::connect(&g, &GridControl::DblClick, [this] { events.push_back(QStringLiteral("DblClick")); });
    QObject::connect(&g, &GridControl::RowColChange, [this] { events.push_back(QStringLiteral("RowColChange %1,%2").arg(g.Row()).arg(g.Col())); });
  }

  // Press and double-click events hold LeftButton; a release holds no button, as the state after
  // it.
  static void Send(QWidget* w, QEvent::Type type, QPoint at) {
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
  }
  void ClickAt(QWidget* w, QPoint at) {
    Send(w, QEvent::MouseButtonPress, at);
    Send(w, QEvent::MouseButtonRelease, at);
  }

  GridControl g;
  std::vector<QString> events;
};

TEST_F(GridMouseTest, ClickOnACellMakesItCurrentThenClicks) {
  // Model row 2 is grid row 3.
  const QRect cell = g.view()->visualRect(g.view()->model()->index(2, 1));  // grid row 3
  ClickAt(g.view()->viewport(), cell.center());
  // The current cell changes first, then the click is signalled.
  EXPECT_THAT(events, ElementsAre("RowColChange 3,1", "Click 3,1"));
}

TEST_F(GridMouseTest, ClickOnTheHeaderIsAClickOnRowZero) {
  QHeaderView* header = g.view()->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2);
  ClickAt(header->viewport(), at);
  // A header click reports mouse row 0 and moves no current cell.
  EXPECT_THAT(events, ElementsAre("Click 0,1"));
}

TEST_F(GridMouseTest, DoubleClickIsSignalled) {
  const QPoint at = g.view()->visualRect(g.view()->model()->index(0, 0)).center();
  ClickAt(g.view()->viewport(), at);
  // Qt delivers the second press of a double click as MouseButtonDblClick after a press and a
  // release.
  Send(g.view()->viewport(), QEvent::MouseButtonDblClick, at);
  EXPECT_EQ(events.back(), "DblClick");
}

TEST_F(GridMouseTest, ClickBelowTheLastRowHasNoMouseRow) {
  ClickAt(g.view()->viewport(), QPoint(10, g.view()->viewport()->height() - 2));
  // Below the rows there is no mouse row (-1); column 0 lies under x = 10, and no current cell
  // changes.
  EXPECT_THAT(events, ElementsAre("Click -1,0"));
}

// The row comes into sight also when the cell's column is hidden (a report's id
// column), and when the rows were loaded with drawing off, as a report reloads.
TEST_F(GridMouseTest, ShowCellScrollsTheRowIntoView) {
  // hidden applies to column 0; frozen is the number of frozen columns.
  const struct {
    const char* name;
    bool hidden;  // column 0
    int frozen;
    bool redrawOff;
  } cases[] = {
      {"shown column", false, 0, false},
      {"shown column, drawing off", false, 0, true},
      {"hidden column", true, 0, false},
      {"hidden column, drawing off", true, 0, true},
      {"hidden column beside a frozen one", true, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GridControl grid;
    grid.setCols(4);
    grid.resize(400, 300);
    grid.show();
    Settle();
    // In the drawing-off cases the rows, selection, ShowCell and AutoSize all happen before
    // drawing is turned on.
    grid.setRedraw(!c.redrawOff);
    grid.setColHidden(0, c.hidden);
    grid.setFrozenCols(c.frozen);
    grid.setRows(5000);
    // Row 4000 of 5000, far below the first page, in column 0, which may be hidden.
    grid.Select(4000, 0);
    grid.ShowCell(4000, 0);
    grid.AutoSize(0, 3);
    grid.setRedraw(true);
    Settle();
    QTableView* view = grid.view();
    // Model row 3999 is grid row 4000; it must lie wholly inside the viewport.
    const int top = view->rowViewportPosition(3999);
    EXPECT_TRUE(top >= 0 && top + view->rowHeight(3999) <= view->viewport()->height()) << top;
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0) << "the view keeps its place sideways";
  }
}

TEST_F(GridMouseTest, FrozenColumnsStayInAnOverlay) {
  g.setFrozenCols(1);
  Settle();
  // The overlay is the one QTableView child of the view.
  QList<QTableView*> overlays = g.view()->findChildren<QTableView*>();
  ASSERT_EQ(overlays.size(), 1);
  QTableView* frozen = overlays[0];
  EXPECT_TRUE(frozen->isVisible());
  // The overlay shows the frozen column only.
  EXPECT_FALSE(frozen->isColumnHidden(0));
  EXPECT_TRUE(frozen->isColumnHidden(1));
  // Overlay model row 1 is grid row 2.
  ClickAt(frozen->viewport(), frozen->visualRect(frozen->model()->index(1, 0)).center());
  EXPECT_THAT(events, ElementsAre("RowColChange 2,0", "Click 2,0"));

  // However the view is scrolled sideways, the first column shown beside the frozen ones
  // starts at their edge (no sliver of a column, no gap), and the last one can be shown whole.
  g.setCols(8);
  QTableView* view = g.view();
  QScrollBar* across = view->horizontalScrollBar();
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QKeyEvent e(QEvent::KeyPress, k, m); QApplication::sendEvent(view, &e); };
  const struct {
    const char* name;
    std::function<void()> act;
    int shows;  // 1: the last column whole; -1: back at the first columns
  } cases[] = {
      {"scroll bar to 30", [&] { across->setValue(30); }, 0},
      {"scroll bar to 130", [&] { across->setValue(130); }, 0},
      {"slider dragged", [&] { across->setSliderDown(true); across->setSliderPosition(170); across->setSliderDown(false); }, 0},
      {"arrow of the scroll bar", [&] { across->triggerAction(QAbstractSlider::SliderSingleStepAdd); }, 0},
      {"wheel", [&] {
         // A wheel event with only a horizontal angle delta, sent to the viewport.
         QWheelEvent e({50, 50}, view->viewport()->mapToGlobal(QPointF(50, 50)), {}, {-120, 0}, {}, {}, {}, false);
         QApplication::sendEvent(view->viewport(), &e);
       }, 0},
      {"Right", [&] { for (int i = 0; i < 5; ++i) key(Qt::Key_Right); }, 0},
      {"End", [&] { key(Qt::Key_End); }, 1},
      {"ctrl+End", [&] { key(Qt::Key_End, Qt::ControlModifier); }, 1},
      {"End then Left", [&] { key(Qt::Key_End); for (int i = 0; i < 4; ++i) key(Qt::Key_Left); }, 0},
      {"End then Home", [&] { key(Qt::Key_End); key(Qt::Key_Home); }, -1},
      {"cell shown", [&] { g.ShowCell(2, 6); }, 0},
      {"far right", [&] { across->setValue(across->maximum()); }, 1},
      {"wider at the far right", [&] { across->setValue(across->maximum()); Settle(); g.resize(590, 300); }, 1},
      {"narrower", [&] { across->setValue(130); Settle(); g.resize(430, 300); }, 0},
      {"column widened", [&] { across->setValue(130); Settle(); g.setColWidth(3, 2600); }, 0},
  };
  for (const auto& c : cases) {
    // Each case starts from the same state: size, column widths, current cell (1, 1) and scroll
    // position 0.
    g.resize(500, 300);
    // Every third column from column 2 is 2200 twips (about 147 pixels); the others are 1500 twips
    // (100 pixels).
    for (int col = 0; col < 8; ++col) g.setColWidth(col, col % 3 == 2 ? 2200 : 1500);
    g.Select(1, 1);
    Settle();
    across->setValue(0);
    c.act();
    Settle();
    // The overlay must be exactly as wide as the frozen column.
    const int edge = view->columnWidth(0);
    EXPECT_EQ(frozen->width(), edge) << c.name;
    int first = 1;
    while (first < 7 && view->columnViewportPosition(first) + view->columnWidth(first) <= edge) ++first;
    // That column must start exactly at the overlay's edge, so scrolling stops on column
    // boundaries.
    EXPECT_EQ(view->visualRect(view->model()->index(0, first)).left(), edge) << c.name;
    // The right edge of the last column, which must lie inside the viewport when the case shows it
    // whole.
    const int right = view->columnViewportPosition(7) + view->columnWidth(7);
    if (c.shows == 1) { EXPECT_LE(right, view->viewport()->width()) << c.name; }
    if (c.shows == -1) { EXPECT_EQ(across->value(), 0) << c.name; }
  }
}

// The overlay's header looks as the scrolling header beneath it would: its last section
// keeps the divider to the scrolling columns, and gets none where nothing scrolls beside it.
TEST_F(GridMouseTest, FrozenHeaderIsDrawnAsTheHeaderBeneath) {
  const struct {
    const char* name;
    int frozen;
    std::vector<int> hidden;
  } cases[] = {
      {"one frozen column", 1, {}},
      {"two frozen columns", 2, {}},
      {"hidden first column, one shown frozen", 2, {0}},
      {"the columns after the frozen one hidden", 1, {1, 2}},
      {"every column frozen", 3, {}},
  };
  // Headings on every column, so the grabs have text to compare.
  for (int c = 0; c < 3; ++c) g.setTextMatrix(0, c, QStringLiteral("Col %1").arg(c));
  // The overlay is expected to exist as a child before any column is frozen; it is reused for
  // every case.
  QTableView* frozen = g.view()->findChildren<QTableView*>().value(0);
  ASSERT_NE(frozen, nullptr);
  for (const auto& c : cases) {
    // Hides exactly the columns listed for this case and shows the rest.
    for (int col = 0; col < 3; ++col) g.setColHidden(col, std::count(c.hidden.begin(), c.hidden.end(), col) > 0);
    g.setFrozenCols(c.frozen);
    Settle();
    // Grabs the overlay's header, then the area of the same size at the left of the header beneath
    // it.
    const QImage over = frozen->horizontalHeader()->grab().toImage();
    ASSERT_GT(over.width(), 0) << c.name;
    const QImage beneath = g.view()->horizontalHeader()->grab(QRect(QPoint(0, 0), over.size())).toImage();
    // Both are converted to one pixel format, so only the pixels are compared.
    EXPECT_EQ(over.convertToFormat(QImage::Format_RGB32), beneath.convertToFormat(QImage::Format_RGB32)) << c.name;
  }
}

// A frozen column's edge lies in the overlay's header: dragged there, the column is
// resized beneath too, reads back in twips and the overlay follows; the scrolling columns
// keep their widths.
TEST_F(GridMouseTest, AFrozenColumnDraggedByItsEdgeIsResized) {
  g.setFrozenCols(1);
  Settle();
  QTableView* frozen = g.view()->findChildren<QTableView*>().value(0);
  ASSERT_NE(frozen, nullptr);
  QHeaderView* header = frozen->horizontalHeader();
  const int before = g.view()->columnWidth(0), next = g.view()->columnWidth(1);
  const int y = header->height() / 2;
  const auto send = [&](QEvent::Type type, int x, Qt::MouseButtons buttons) {
    QMouseEvent e(type, QPointF(x, y), header->viewport()->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, {});
    QApplication::sendEvent(header->viewport(), &e);
  };
  // The last pixel of section 0, where the header starts a resize drag.
  const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
  send(QEvent::MouseButtonPress, edge, Qt::LeftButton);
  // Dragged 30 pixels to the right with the button held.
  send(QEvent::MouseMove, edge + 30, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, edge + 30, Qt::NoButton);
  Settle();
  EXPECT_EQ(g.view()->columnWidth(0), before + 30);
  EXPECT_EQ(frozen->columnWidth(0), before + 30);
  // The new width reads back in twips, rounded from pixels.
  EXPECT_EQ(g.ColWidth(0), static_cast<int>(std::lround(ui::PixelsToTwipsX(before + 30))));
  EXPECT_EQ(frozen->width(), before + 30) << "the overlay covers the column whole";
  EXPECT_EQ(g.view()->columnWidth(1), next);
  EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const QString& e) { return e.startsWith(u"Click"); }))
      << "a drag is no click";
}

TEST_F(GridMouseTest, ShiftClickAndShiftArrowExtendTheSelection) {
  // Centre of grid row r in column 1; model rows are grid rows less one.
  auto cellAt = [&](int gridRow) { return g.view()->visualRect(g.view()->model()->index(gridRow - 1, 1)).center(); };
  auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers) {
    QKeyEvent e(QEvent::KeyPress, k, modifiers);
    QApplication::sendEvent(g.view(), &e);
    Settle();
  };
  auto selected = [&] {
    std::vector<int> rows;
    // Selected rows in grid numbering.
    for (const QModelIndex& i : g.view()->selectionModel()->selectedRows()) rows.push_back(i.row() + 1);
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  // A plain click makes row 2 current.
  ClickAt(g.view()->viewport(), cellAt(2));
  // With Shift held, row 4 becomes the other corner and the current row stays 2.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(cellAt(4)), g.view()->viewport()->mapToGlobal(QPointF(cellAt(4))),
                    Qt::LeftButton, Qt::LeftButton, Qt::ShiftModifier);
  QApplication::sendEvent(g.view()->viewport(), &press);
  Settle();
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.RowSel(), 4);
  EXPECT_THAT(selected(), ElementsAre(2, 3, 4));
  // Shift+Down moves the other corner to row 5.
  key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(g.Row(), 2);
  EXPECT_EQ(g.RowSel(), 5);
  EXPECT_THAT(selected(), ElementsAre(2, 3, 4, 5));
  key(Qt::Key_Up, Qt::NoModifier);  // a plain move from the moved corner: one row again
  EXPECT_EQ(g.Row(), 4);
  EXPECT_EQ(g.RowSel(), 4);
  EXPECT_THAT(selected(), ElementsAre(4));
  // Shift-click and Shift+Down signal nothing; only the plain moves do.
  EXPECT_THAT(events, ElementsAre("RowColChange 2,1", "Click 2,1", "RowColChange 4,1"));
}

TEST_F(GridControlTest, EditingAsksBeforeAndTellsAfter) {
  GridControl g;
  g.setCols(2);
  Fill(g, {{"Internal Name", "Custom Display Name"}, {"  Part Number", ""}, {"Transactions:", ""}});
  g.setRowData(1, QStringLiteral("svlprod.dbf_partno"));
  g.setEditable(flexEDKbdMouse);
  // Refuses column 0 and every row without row data.
  QObject::connect(&g, &GridControl::BeforeEdit, [&](int row, int col, bool* cancel) {
    *cancel = col == 0 || !g.RowData(row).isValid();
  });
  std::vector<std::pair<int, int>> edited;
  QObject::connect(&g, &GridControl::AfterEdit, [&](int row, int col) { edited.emplace_back(row, col); });
  g.resize(400, 200);
  g.show();
  Settle();
  QTableView* v = g.view();
  QAbstractItemModel* m = v->model();
  auto editors = [&] { return v->viewport()->findChildren<QLineEdit*>().size(); };
  v->edit(m->index(1, 1));  // grid row 2 carries no row data
  EXPECT_EQ(editors(), 0);
  v->edit(m->index(0, 0));
  EXPECT_EQ(editors(), 0);
  // Model (0, 1) is grid row 1, which has row data, in column 1, so an editor opens.
  v->edit(m->index(0, 1));
  EXPECT_EQ(editors(), 1);
  // A write through the model lands in grid cell (1, 1) and is reported by AfterEdit in grid
  // coordinates.
  ASSERT_TRUE(m->setData(m->index(0, 1), QStringLiteral("SKU")));
  EXPECT_EQ(g.TextMatrix(1, 1), "SKU");
  EXPECT_THAT(edited, ElementsAre(std::make_pair(1, 1)));
}

// Tab and Shift+Tab leave the grid for the control after or before it, from a cell or
// from an edit (which is kept); the current cell stays. Ctrl+Tab is left to the window
// around the grid (which moves between child windows).
TEST_F(GridControlTest, TabLeavesTheGridAndCtrlTabIsLeftToTheWindow) {
  // Where the focus must end: the edit after the grid, the one before it, or the grid's view.
  enum Goes { kAfter, kBefore, kStays };
  struct Case {
    const char* what;
    bool editing;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    Goes focus;
  };
  const Case cases[] = {
      {"Tab", false, Qt::Key_Tab, Qt::NoModifier, kAfter},
      {"Shift+Tab", false, Qt::Key_Backtab, Qt::ShiftModifier, kBefore},
      {"Tab in an edit", true, Qt::Key_Tab, Qt::NoModifier, kAfter},
      {"Shift+Tab in an edit", true, Qt::Key_Backtab, Qt::ShiftModifier, kBefore},
      {"Ctrl+Tab", false, Qt::Key_Tab, Qt::ControlModifier, kStays},
      {"Ctrl+Shift+Tab", false, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, kStays},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget window;
    auto* before = new QLineEdit(&window);
    auto* g = new GridControl(&window);
    auto* after = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    // Created in the order before, grid, after, which Qt takes as the tab order.
    for (QWidget* w : {static_cast<QWidget*>(before), static_cast<QWidget*>(g), static_cast<QWidget*>(after)})
      layout->addWidget(w);
    g->setCols(3);
    Fill(*g, {{"A", "B", "C"}, {"1", "2", "3"}, {"4", "5", "6"}});
    g->setEditable(flexEDKbdMouse);
    window.resize(400, 300);
    window.show();
    // The window must be active for the focus to move.
    QApplication::setActiveWindow(&window);
    Settle();
    g->Select(1, 1);
    Settle();
    g->setFocus();
    // Keys go to the view, or to the open editor in the editing cases.
    QWidget* focus = g->view();
    if (c.editing) {
      g->view()->edit(g->view()->currentIndex());
      focus = g->view()->indexWidget(g->view()->currentIndex());
      ASSERT_NE(focus, nullptr);
      focus->setFocus();
      ASSERT_NE(qobject_cast<QLineEdit*>(focus), nullptr);
      // Typed text that must be kept when Tab leaves the editor.
      static_cast<QLineEdit*>(focus)->setText(QStringLiteral("typed"));
    }
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(focus, &press);
    Settle();
    // Indexed by Goes.
    QWidget* const expected[] = {after, before, g->view()};
    EXPECT_EQ(window.focusWidget(), expected[c.focus]);
    if (c.focus == kStays) {
      EXPECT_FALSE(press.isAccepted()) << "the window around sees it";
    }
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(g->Col(), 1);
    // The current cell stays (1, 1), and an edit in progress is committed to it.
    EXPECT_EQ(g->TextMatrix(1, 1), c.editing ? "typed" : "2");
    // The grid that holds the focus is framed in the highlight colour, and only then.
    const QImage shot = g->view()->viewport()->grab().toImage();
    const QColor highlight = g->view()->palette().color(QPalette::Active, QPalette::Highlight);
    // Pixel (1, height - 2) of the viewport lies on the frame; it is the highlight colour only
    // when the grid keeps the focus.
    EXPECT_EQ(shot.pixelColor(1, shot.height() - 2) == highlight, c.focus == kStays);
  }
}

TEST_F(GridControlTest, HundredThousandRowsFillAndSort) {
  constexpr int kRows = 100000;
  GridControl g;
  // Drawing stays off while the 100,000 rows are filled.
  g.setRedraw(false);
  g.setCols(3);
  g.setRows(kRows + 1);
  for (int r = 1; r <= kRows; ++r) {
    // 7919 shares no factor with 100,000, so the keys run through 0 to 99,999 once each, in a
    // scattered order.
    const int key = static_cast<int>((static_cast<int64_t>(r) * 7919) % kRows);
    g.setTextMatrix(r, 0, key);
    g.setTextMatrix(r, 1, QStringLiteral("name %1").arg(key % 1000));
    g.setTextMatrix(r, 2, key * 0.5);
    g.setRowData(r, r);
  }
  g.Select(1, 0);
  // Descending puts key 99,999 on row 1, so row r holds key 100,000 - r.
  g.setSort(flexSortGenericDescending);
  g.setRedraw(true);
  for (int r = 1; r <= kRows; ++r) {
    const int key = kRows - r;
    ASSERT_EQ(g.TextMatrix(r, 0), QString::number(key)) << r;
    ASSERT_EQ(g.TextMatrix(r, 1), QStringLiteral("name %1").arg(key % 1000));
    // The row data is the original row, and row * 7919 % 100,000 rebuilds its key; the product
    // stays below 2^31.
    ASSERT_EQ(g.RowData(r).toInt() * 7919 % kRows, key);
  }
  g.Select(1, 1);
  // Many names are equal, so only a non-decreasing order without case is checked.
  g.setSort(flexSortGenericAscending);
  QString previous;
  for (int r = 1; r <= kRows; ++r) {
    const QString t = g.TextMatrix(r, 1);
    ASSERT_LE(previous.compare(t, Qt::CaseInsensitive), 0) << r;
    previous = t;
  }
  // Once drawing is on, the model holds every data row.
  EXPECT_EQ(g.view()->model()->rowCount(), kRows);
}

// A named change applied alike to the held grid and the sourced grid.
struct SourceCase {
  const char* name;
  std::function<void(GridControl&)> change;  // done to both grids
};

// A grid whose data rows come from a source reads, sorts, sizes and takes edits as the
// same grid holding those cells itself.
TEST_F(GridControlTest, RowsFromASourceBehaveAsTheSameCellsHeld) {
  constexpr int kItems = 300;
  // Names (some differing in case alone), ids shown through a list, formatted numbers,
  // notes, dates (some blank or not dates), numbers (some blank); the names, ids and
  // dates also as entries.
  constexpr int kCols = 6;
  // Both grids get the same columns, list, format and date type; only the heading row is held at
  // first.
  auto setUp = [](GridControl& g) {
    g.setCols(kCols);
    g.setRows(1);
    for (int c = 0; c < kCols; ++c) g.setTextMatrix(0, c, QStringLiteral("Heading %1").arg(c));
    g.setColComboMap(1, {{1, QStringLiteral("Zeta")}, {2, QStringLiteral("alpha")}, {3, QStringLiteral("Mid length")}});
    g.setColFormat(2, QStringLiteral("#,##0.00"));
    g.setColDataType(4, flexDTDate);
  };
  // Column 0: names, every fifth in lower case; 1: ids 1 to 3 as integers; 2: multiples of 1.25
  // from -62.5 to 62.5; 3: a note on every ninth item; 5: -1.5 to 1.5 in halves, blank every
  // eleventh; 4: yyyyMMdd dates, blank every seventeenth, otherwise a non-date text every
  // twenty-ninth.
  auto value = [](int i, int c) -> QVariant {
    switch (c) {
      case 0: {
        const QString name = QStringLiteral("Name %1").arg((i * 7) % 23);
        return i % 5 == 0 ? name.toLower() : name;
      }
      case 1: return qlonglong{1 + (i * 5) % 3};
      case 2: return ((i * 37) % 101 - 50) * 1.25;
      case 3: return i % 9 == 0 ? QVariant(QStringLiteral("a note on item %1").arg(i)) : QVariant();
      case 5: return i % 11 == 0 ? QVariant() : QVariant(((i * 13) % 7 - 3) * 0.5);
      default: {
        if (i % 17 == 0) return QVariant();
        if (i % 29 == 0) return QStringLiteral("no date %1").arg(i % 3);
        return QDate(2020 + i % 4, 1 + (i * 5) % 12, 1 + (i * 11) % 28).toString(QStringLiteral("yyyyMMdd"));
      }
    }
  };
  // Selects every data row over columns c1 to c2, then sorts.
  auto sortBy = [](GridControl& g, int c1, int c2, int order) {
    g.Select(1, c1, g.Rows() - 1, c2);
    g.setSort(order);
  };
  const std::vector<SourceCase> cases = {
      {"as loaded", [](GridControl&) {}},
      {"sorted by names", [&](GridControl& g) { sortBy(g, 0, 0, flexSortGenericAscending); }},
      {"sorted by names, descending", [&](GridControl& g) { sortBy(g, 0, 0, flexSortGenericDescending); }},
      {"sorted by dates", [&](GridControl& g) { sortBy(g, 4, 4, flexSortGenericAscending); }},
      {"sorted by dates, descending", [&](GridControl& g) { sortBy(g, 4, 4, flexSortGenericDescending); }},
      {"sorted by listed ids", [&](GridControl& g) { sortBy(g, 1, 1, flexSortGenericDescending); }},
      {"sorted by numbers, blanks among them", [&](GridControl& g) { sortBy(g, 5, 5, flexSortGenericAscending); }},
      {"sorted by numbers, blanks among them, descending",
       [&](GridControl& g) { sortBy(g, 5, 5, flexSortGenericDescending); }},
      {"sorted by formatted numbers", [&](GridControl& g) { sortBy(g, 2, 2, flexSortGenericDescending); }},
      {"sorted by notes", [&](GridControl& g) { sortBy(g, 3, 3, flexSortGenericAscending); }},
      {"a number rewritten as text, then sorted by numbers",
       [&](GridControl& g) {
         // Row 30's number becomes a text, so column 5 holds a text among its numbers.
         g.setTextMatrix(30, 5, QStringLiteral("n/a"));
         sortBy(g, 5, 5, flexSortGenericAscending);
       }},
      {"part of the rows sorted by dates", [&](GridControl& g) {
         g.Select(40, 4, 200, 4);
         g.setSort(flexSortGenericAscending);
       }},
      {"a row hidden, then sorted by dates twice",
       [&](GridControl& g) {
         g.setRowHidden(7, true);
         sortBy(g, 4, 4, flexSortGenericDescending);
         sortBy(g, 0, 0, flexSortGenericAscending);
       }},
      {"sorted by the texts a list shows",
       [](GridControl& g) {
         g.Select(1, 1, g.Rows() - 1, 1);
         g.SortShown(flexSortGenericDescending);
       }},
      {"sorted by the texts a list shows, one id not listed",
       [](GridControl& g) {
         // Id 2 now has no text, and 3 shows "alpha".
         g.setColComboMap(1, {{1, QStringLiteral("Zeta")}, {3, QStringLiteral("alpha")}});
         g.Select(1, 1, g.Rows() - 1, 1);
         g.SortShown(flexSortGenericAscending);
       }},
      {"sorted by two columns", [&](GridControl& g) { sortBy(g, 1, 2, flexSortGenericAscending); }},
      {"a row rewritten, then sorted",
       [&](GridControl& g) {
         g.setTextMatrix(5, 0, QStringLiteral("A rewritten name, longer than any other"));
         g.setRowData(5, 9999);
         sortBy(g, 0, 0, flexSortGenericDescending);
       }},
      {"rows removed and added",
       [](GridControl& g) {
         g.RemoveItem(3);
         g.RemoveItems({10, 20, 21});
         // Inserted at row 4, with three of the six columns given.
         g.AddItem(QStringLiteral("Added\t2\t7.5"), 4);
       }},
      {"a totals row added and taken away again",
       [](GridControl& g) {
         g.setRows(g.Rows() + 1);
         g.setTextMatrix(g.Rows() - 1, 2, 12345.5);
         // A bold totals row, dropped and then added again, so the added row starts afresh on both
         // grids.
         g.setCell(flexcpFontBold, g.Rows() - 1, 0, g.Rows() - 1, kCols - 1, true);
         g.setRows(g.Rows() - 1);
         g.setRows(g.Rows() + 1);
         g.setTextMatrix(g.Rows() - 1, 0, QStringLiteral("Total:"));
       }},
      {"cells copied from item rows",
       [](GridControl& g) {
         // Copies row 7's cell in column 0 to row 2.
         g.CopyCell(7, 2, 0);
         // Rows 3 and 4 take shared cells read from rows 8 and 9, in columns 1 and 3.
         g.setSharedCell(3, 1, g.ShareCell(8, 1));
         g.setSharedCell(4, 3, g.ShareCell(9, 3));
       }},
      {"rows hidden and cleared",
       [](GridControl& g) {
         g.setRowHidden(2, true);
         g.Select(6, 0, 8, kCols - 1);
         g.Clear(flexClearSelection, flexClearText);
       }},
      {"rows inserted among the items, then sorted by dates",
       [&](GridControl& g) {
         g.AddItem(QStringLiteral("Inserted\t3\t1.5\t\t20210305"), 50);
         g.AddItem(QStringLiteral("Also inserted"), 250);
         sortBy(g, 4, 4, flexSortGenericAscending);
       }},
      {"rows rewritten among the items, then sorted by names and numbers",
       [&](GridControl& g) {
         g.setTextMatrix(120, 2, 0.5);
         g.setTextMatrix(121, 0, QStringLiteral("Name 3"));
         g.setTextMatrix(260, 1, 2);
         sortBy(g, 0, 2, flexSortGenericDescending);
       }},
      {"every item removed, then rows added",
       [](GridControl& g) {
         // Every data row, 1 to 300.
         std::vector<int> items(kItems);
         std::iota(items.begin(), items.end(), 1);
         g.RemoveItems(items);
         g.AddItem(QStringLiteral("First\t1\t2.5"));
         g.AddItem(QStringLiteral("Second\t3\t-1"), 1);
       }},
      {"rows removed down to a few, then grown again",
       [](GridControl& g) {
         // Rows 21 to 300 go, leaving the heading and 20 data rows; setRows(40) then adds 19 empty
         // rows.
         std::vector<int> gone(kItems - 20);
         std::iota(gone.begin(), gone.end(), 21);
         g.RemoveItems(gone);
         g.setRows(40);
       }},
      {"a row inserted at the top, cut back and a source attached",
       [](GridControl& g) {
         // Index 0 inserts before the heading row; cutting to 2 rows keeps only those two before a
         // second source is attached.
         g.AddItem(QStringLiteral("Top"), 0);
         g.setRows(2);
         std::vector<grid::CellColumn> more(1);
         more[0].Resize(2);
         more[0].SetText(1, QStringLiteral("Again"));
         // A second source of two items with ids 7 and 8, of which only item 1 has a text.
         g.setRowSource(std::make_shared<ColumnsSource>(std::move(more), std::vector<int64_t>{7, 8}, 0), 2);
       }},
      {"cut back to the heading and refilled",
       [](GridControl& g) {
         g.setRows(1);
         g.setRows(3);
         g.setTextMatrix(2, 0, QStringLiteral("after"));
       }},
  };
  for (const SourceCase& sc : cases) {
    SCOPED_TRACE(sc.name);
    GridControl held, sourced;
    setUp(held);
    setUp(sourced);
    // The same items built once as columns: cell i of each column belongs to item i.
    std::vector<grid::CellColumn> columns(kCols);
    std::vector<int64_t> ids;
    for (auto& col : columns) col.Resize(kItems);
    for (int i = 0; i < kItems; ++i) {
      const size_t at = static_cast<size_t>(i);
      ids.push_back(1000 + i);
      for (int c = 0; c < kCols; ++c) {
        const QVariant v = value(i, c);
        grid::CellColumn& col = columns[static_cast<size_t>(c)];
        // Doubles, integers and texts are set by kind; an invalid QVariant leaves the cell empty.
        if (v.typeId() == QMetaType::Double) col.SetDouble(at, v.toDouble());
        else if (v.typeId() == QMetaType::LongLong) col.SetInt(at, v.toLongLong());
        else if (v.isValid()) col.SetText(at, v.toString());
      }
    }
    // held gets the cells written row by row, with each item's id as row data.
    WriteRows(held, columns);
    for (int i = 0; i < kItems; ++i) held.setRowData(1 + i, ids[static_cast<size_t>(i)]);
    // sourced reads the same cells through a source, with column 2 sized by its extremes and
    // entries for columns 0, 1 and 4; WriteRows read columns before it is moved here.
    sourced.setRowSource(std::make_shared<ColumnsSource>(std::move(columns), ids, 2, std::set<int>{0, 1, 4}), kItems);
    sc.change(held);
    sc.change(sourced);
    // Every row must agree: row data, hidden flag, stored text, typed value, shown text and
    // alignment; then the widths measured for all columns must agree too.
    ASSERT_EQ(sourced.Rows(), held.Rows());
    for (int r = 0; r < held.Rows(); ++r) {
      EXPECT_EQ(sourced.RowData(r), held.RowData(r)) << "row " << r;
      EXPECT_EQ(sourced.RowHidden(r), held.RowHidden(r)) << "row " << r;
      for (int c = 0; c < kCols; ++c) {
        EXPECT_EQ(sourced.TextMatrix(r, c), held.TextMatrix(r, c)) << "cell " << r << "," << c;
        EXPECT_EQ(sourced.CellValue(r, c), held.CellValue(r, c)) << "cell " << r << "," << c;
        const GridCellLook a = sourced.CellLook(r, c), b = held.CellLook(r, c);
        EXPECT_EQ(a.text, b.text) << "cell " << r << "," << c;
        EXPECT_EQ(a.alignment, b.alignment) << "cell " << r << "," << c;
      }
    }
    EXPECT_EQ(sourced.ValuesWidths(), held.ValuesWidths());
  }
}

}  // namespace
}  // namespace ctl

namespace {

// CellValue gives the kind that is kept: a double, a qlonglong, a text, or an invalid QVariant for
// an empty cell.
TEST(GridControlTypedTest, CellValueGivesTheStoredKind) {
  ctl::GridControl g;
  g.setRows(2);
  g.setCols(5);
  g.setTextMatrix(1, 0, 2.5);
  g.setTextMatrix(1, 1, int64_t{-7});
  g.setTextMatrix(1, 2, QStringLiteral("text"));
  g.setTextMatrix(1, 3, QStringLiteral("12"));  // a canonical integer text is a number
  EXPECT_EQ(g.CellValue(1, 0), QVariant(2.5));
  EXPECT_EQ(g.CellValue(1, 1), QVariant::fromValue<qlonglong>(-7));
  EXPECT_EQ(g.CellValue(1, 2), QVariant(QStringLiteral("text")));
  EXPECT_EQ(g.CellValue(1, 3), QVariant::fromValue<qlonglong>(12));
  EXPECT_FALSE(g.CellValue(1, 4).isValid());
}

TEST(GridControlTypedTest, CopiedCellsKeepTheirTextWhenTheSourceChanges) {
  // Short, longer, 70,000-character, non-ASCII and empty texts.
  const QString texts[] = {QStringLiteral("ab"), QStringLiteral("a longer text"), QString(70000, u'x'),
                           QStringLiteral("Grüße"), QString()};
  for (const QString& t : texts) {
    ctl::GridControl g;
    g.setRows(4);
    g.setTextMatrix(1, 0, t);
    // Copies row 1's cell in column 0 to rows 2 and 3.
    g.CopyCell(1, 2, 0);
    g.CopyCell(1, 3, 0);
    // The source cell is rewritten many times afterwards; the copies must not change.
    g.setTextMatrix(1, 0, QStringLiteral("other"));
    for (int i = 0; i < 200; ++i) g.setTextMatrix(1, 0, QStringLiteral("churn %1").arg(i));  // compaction
    EXPECT_EQ(g.TextMatrix(2, 0), t) << t.size();
    EXPECT_EQ(g.TextMatrix(3, 0), t) << t.size();
  }
}

// A cell taking a shared cell shows the text of the cell it was read from, also when
// the column's stored texts have moved in between.
TEST(GridControlTypedTest, SharedCellsKeepTheirTextWhenStoredTextsMove) {
  const QString texts[] = {QStringLiteral("ab"), QStringLiteral("a longer text"), QString(70000, u'x'),
                           QStringLiteral("Grüße"), QString()};
  // Runs once plainly and once with heavy rewriting of row 4 between the two setSharedCell calls.
  for (const bool churn : {false, true}) {
    for (const QString& t : texts) {
      ctl::GridControl g;
      g.setRows(5);
      g.setTextMatrix(1, 0, t);
      // Read once, then given to row 2 before the churn and to row 3 after it.
      const ctl::SharedCell shared = g.ShareCell(1, 0);
      g.setSharedCell(2, 0, shared);
      if (churn) {
        // 300 texts of 5000 characters each replace one another in one cell.
        for (int i = 0; i < 300; ++i) g.setTextMatrix(4, 0, QString(5000, QChar(u'a' + i % 26)));  // compaction
      }
      g.setSharedCell(3, 0, shared);
      // Rewriting the source row afterwards leaves both takers with the shared text.
      g.setTextMatrix(1, 0, QStringLiteral("other"));
      EXPECT_EQ(g.TextMatrix(2, 0), t) << t.size() << (churn ? " after compaction" : "");
      EXPECT_EQ(g.TextMatrix(3, 0), t) << t.size() << (churn ? " after compaction" : "");
    }
  }
}

// Copies what column 0 shows into column 1 as plain text and sizes both: they must match.
void ExpectSizedLikeItsTexts(ctl::GridControl& g, const char* kind) {
  SCOPED_TRACE(kind);
  // Column 1 gets what column 0 displays, as plain text.
  for (int r = 1; r < g.Rows(); ++r) g.setTextMatrix(r, 1, g.Cell(ctl::flexcpTextDisplay, r, 0).toString());
  g.AutoSize(0, 1);
  // Column 0, sized from its values, must come out as wide as the plain texts in column 1.
  EXPECT_EQ(g.ColWidth(0), g.ColWidth(1));
  EXPECT_GT(g.ColWidth(0), 0);
  EXPECT_EQ(g.ValuesWidths(), (std::vector<int>{g.ValuesWidth(0), g.ValuesWidth(1)})) << "one pass, as column by column";
}

// A column of listed ids, or of formatted numbers (sized by measuring only its
// extremes), is as wide as the same texts written plainly.
TEST(GridControlTypedTest, ListedIdsAndFormattedNumbersSizeLikeTheirTexts) {
  ctl::GridControl ids;
  ids.setRows(41);
  ids.setCols(2);
  ids.setColComboList(0, QStringLiteral("#1;Zinc|#2;Aluminium oxide|#3;Tin"));
  // r % 4 gives ids 0 to 3 in turn.
  for (int r = 1; r < ids.Rows(); ++r) ids.setTextMatrix(r, 0, r % 4);  // 0 has no text in the list
  ExpectSizedLikeItsTexts(ids, "listed ids");
  ctl::GridControl numbers;
  // Six values, from -4321 as the smallest to 12345.5 as the largest.
  const double values[] = {1, 12345.5, -3, 0.25, 999.99, -4321};
  numbers.setRows(static_cast<int>(std::size(values)) + 1);
  numbers.setCols(2);
  numbers.setColFormat(0, QStringLiteral("$##,##0.00"));
  for (int r = 1; r < numbers.Rows(); ++r) numbers.setTextMatrix(r, 0, values[r - 1]);
  ExpectSizedLikeItsTexts(numbers, "formatted numbers");
}

}  // namespace
