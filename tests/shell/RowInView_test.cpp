// Every window with a list or grid: the row a button acts on, scrolled out of view, is
// in view again at the button's box, dialog or first change (or after it, `after`).

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QScrollBar>
#include <QTableView>
#include <optional>

#include "database/frmDBMaint.h"
#include "inventory/frmEditCategories.h"
#include "inventory/frmProdList.h"
#include "inventory/frmSelTransaction.h"
#include "platform/controls/GridControl.h"
#include "platform/controls/ListViewControl.h"
#include "reports/UCRptCols.h"
#include "reports/frmRptDlg.h"
#include "services/frmDirSel.h"
#include "shell/frmPreferences.h"
#include "tests/database/StockTestSupport.h"
#include "tests/inventory/ProdTestSupport.h"
#include "tests/support/TestEnv.h"

namespace {

using Row = std::pair<QAbstractItemView*, int>;  // a view and its model row

// Selects the row through gSystem().GridSelectRow. The grid counts its fixed rows and the model
// does not, so with one fixed row, grid row 2 is model row 1.
Row GridRow(ctl::GridControl& grid, int row) {
  gSystem().GridSelectRow(grid, row);
  return {grid.view(), row - grid.FixedRows()};
}
// A QListWidget counts rows from 0, the same as its model, so the row is passed through unchanged.
Row ListRow(QListWidget& list, int row) {
  list.setCurrentRow(row);
  return {&list, row};
}
// Returns the first visible direct child view of the control, or a null view when none is visible.
// Item indexes count from 1, so item 3 is model row 2.
Row ItemRow(ctl::ListViewControl& lv, ctl::ListItem& item) {
  item.SetSelected(true);
  for (auto* view : lv.findChildren<QAbstractItemView*>(Qt::FindDirectChildrenOnly))
    if (view->isVisible()) return {view, item.Index() - 1};
  return {};
}

using RowInViewTest = prodtest::ProdTest;

// Thirty products, groups, transactions and folders make each list longer than the 60-pixel views
// set below, so a selected row can be scrolled out of sight.
TEST_F(RowInViewTest, TheRowAButtonActsOnIsInViewFirst) {
  const int32_t bolt = AddProduct(QStringLiteral("Bolt"), QStringLiteral("B"));
  const QString root = testenv::NewTempDir(QStringLiteral("rowinview"));
  for (int i = 0; i < 30; ++i) {
    AddProduct(QStringLiteral("Item %1").arg(i), QString::number(i));
    AddCategory(QStringLiteral("Group %1").arg(i), 1);
    stocktest::AddTran(bolt, 1, "1", "2");
    QDir(root).mkdir(QString::number(i));
  }
  // Each case replaces the window, and reset deletes the one before.
  std::unique_ptr<QWidget> window;
  const auto show = [&window](auto* w) {
    window.reset(w);
    w->show();
    return w;
  };
  // Builds a fresh product list for each case that uses it, with grid row 2 selected.
  const auto prodList = [&] { auto* w = show(new frmProdList); w->Form_Load(); return GridRow(*w->grd, 2); };
  // Builds a fresh report-columns editor with every column added and the second selected column
  // chosen.
  const auto columns = [&] {
    auto* w = show(new UCRptCols);
    w->Init(1);
    w->cmdAddDisplayAllCols_Click();
    return ListRow(*w->lstSelectedColumns, 1);
  };
  // With after set, the row is judged only once the click has returned, not when the box, dialog
  // or change first appears.
  const struct {
    const char* button;
    std::function<Row()> open;
    int answer;                    // to its box, or 0
    const char* dialog = nullptr;  // cancelled
    bool after = false;
  } cases[] = {
      {"cmdRefresh", prodList, 0, nullptr, true},
      {"cmdEdit", prodList, 0, "frmProduct"},
      {"cmdDel", prodList, ui::vbNo},
      {"cmdEditSelTran", [&] { auto* w = show(new frmSelTransaction); w->Init(bolt, 1, {}); return GridRow(*w->grd, 3); }, 0},
      {"cmdDelete", [&] {
         auto* w = show(new frmEditCategories);
         w->Init(QStringLiteral("Groups"), QStringLiteral("Groups"), store::ListType::kProductGroup);
         const Row row = ItemRow(*w->lv, w->lv->ListItems().Item(2));
         w->SetUI();
         return row;
       }, ui::vbNo},
      {"IndexButton", [&] { auto* w = show(new frmDBMaint); w->Filenames(gDB().DataFilePaths()); return ListRow(*w->lstDataFiles, 0); }, ui::vbNo},
      {"cmdDelDispCol", columns, 0, nullptr, true},
      {"cmdDispColDown", columns, 0},
      {"cmdEdit", [&] { auto* w = show(new frmRptDlg); w->Form_Load(); return ItemRow(*w->lv, w->lv->ListItems().Item("N101")); }, 0, "frmReportDef"},
      {"cmdOK", [&] { auto* w = show(new frmDirSel); w->Init(root); return ListRow(*w->DirSel, w->DirSel->count() - 1); }, 0},
      {"OKButton", [&] {
         auto* w = show(new frmPreferences);
         w->grdCustom->setTextMatrix(13, 1, QStringLiteral("Konto \u2116"));  // cannot be stored
         return GridRow(*w->grdCustom, 13);
       }, ui::vbOK},
  };
  for (const auto& c : cases) {
    const auto [view, row] = c.open();
    SCOPED_TRACE(std::string(window->metaObject()->className()) + " " + c.button);
    view->setFixedHeight(60);  // fewer rows shown than listed
    QApplication::processEvents();
    QScrollBar* bar = view->verticalScrollBar();
    // Scrolls away from the row. A row in the first half of the model sends the bar to the bottom,
    // any other row to the top: in a list of 30, row 1 goes to the bottom and row 29 to the top.
    bar->setValue(2 * row < view->model()->rowCount() ? bar->maximum() : bar->minimum());
    const auto inSight = [view, row] {
      // The row counts as in sight only when its cell has height and lies wholly inside the
      // viewport. The cell is taken in the current column, or in column 0 when there is no current
      // index.
      const QRect r = view->visualRect(view->model()->index(row, std::max(view->currentIndex().column(), 0)));
      return r.height() > 0 && r.top() >= 0 && r.bottom() < view->viewport()->height();
    };
    // If the row were still visible here, the click could not show that the button brought it back
    // into view.
    ASSERT_FALSE(inSight());
    std::optional<bool> seen;
    // seen keeps only the first observation: the first box, dialog, data change or finished signal
    // fixes it. With after set, it records true so that the final check alone decides.
    const auto look = [&] { seen = seen.value_or(c.after || inSight()); };
    prompts->SetOnShown([&](const ui::test::ShownPrompt&) { look(); });
    if (c.answer) prompts->Answer(c.answer);
    if (c.dialog)
      runner->Then(QLatin1String(c.dialog), [&](QDialog& d) { look(); ui::test::Click(d, QStringLiteral("CancelButton")); });
    // The window is given as the context object, so the connection ends when reset deletes the
    // window.
    QObject::connect(view->model(), &QAbstractItemModel::dataChanged, window.get(), look);
    if (auto* dialog = qobject_cast<QDialog*>(window.get())) QObject::connect(dialog, &QDialog::finished, look);
    ASSERT_TRUE(ui::test::Click(*window, QLatin1String(c.button)));
    // With nothing observed, as for a button that only scrolls, the state after the click decides.
    EXPECT_TRUE(c.after ? inSight() : seen.value_or(inSight()));
    // The callback captures this case's locals, so it is cleared before the next case.
    prompts->SetOnShown({});
  }
}

}  // namespace
