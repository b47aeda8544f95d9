// Every window with a list or grid: the row a button acts on, scrolled out of view by
// the user, is in view again when the button's box or dialog shows or its change is made.

#include <QAbstractItemModel>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <functional>
#include <memory>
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

using ui::test::Click;

// The row the action names: row `row` (from 0) of `view`.
struct Target {
  QAbstractItemView* view = nullptr;
  int row = -1;
};

// When the row must be in view: at the action's box, dialog or first change (rows
// going, moving or rewritten, the dialog closing), or once the action is done.
enum class Moment { kAtEffect, kAfter };

class RowInViewTest : public prodtest::ProdTest {
 protected:
  // Keeps the window for the rest of the case and shows it.
  template <class W>
  W& Keep(W* window, QSize size) {
    window_.reset(window);
    window->resize(size);
    window->show();
    QApplication::processEvents();
    return *window;
  }
  static Target GridRow(ctl::GridControl& grid, int row) {
    gSystem().GridSelectRow(grid, row);
    return {grid.view(), row - grid.FixedRows()};
  }
  static Target ListRow(QListWidget& list, int row) {
    list.setCurrentRow(row);
    return {&list, row};
  }
  // `count` products, for the product list.
  void AddProducts(int count) {
    for (int i = 0; i < count; ++i)
      AddProduct(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), QString::number(i));
  }

  std::unique_ptr<QWidget> window_;
  std::function<void()> look_;  // at a dialog the action runs
};

bool InSight(const Target& t) {
  if (const auto* table = qobject_cast<const QTableView*>(t.view)) {
    const int top = table->rowViewportPosition(t.row);
    return top >= 0 && top + table->rowHeight(t.row) <= table->viewport()->height();
  }
  const QRect r = t.view->visualRect(t.view->model()->index(t.row, 0));
  return r.isValid() && r.top() >= 0 && r.bottom() < t.view->viewport()->height();
}

// The user scrolls the row out of view, towards the far end of the list.
void ScrollAway(const Target& t) {
  QApplication::processEvents();
  QScrollBar* bar = t.view->verticalScrollBar();
  bar->setValue(2 * t.row < t.view->model()->rowCount() ? bar->maximum() : bar->minimum());
  QApplication::processEvents();
}

struct Window {
  const char* name;
  Moment moment;
  // Opens the window with more rows than it shows and selects the row.
  std::function<Target()> open;
  // Presses the button; a box or dialog it opens is answered No or Cancel.
  std::function<void()> act;
};

TEST_F(RowInViewTest, TheRowAButtonActsOnIsInViewFirst) {
  for (int i = 0; i < 60; ++i) {
    const QString n = QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    AddProduct(QStringLiteral("Item ") + n, n);
    AddCategory(QStringLiteral("Group ") + n, 1);
  }
  const int32_t bolt = AddProduct(QStringLiteral("Bolt"), QStringLiteral("B"));
  for (int i = 0; i < 60; ++i) stocktest::AddTran(bolt, 1, "1", "2");
  const QString root = testenv::NewTempDir(QStringLiteral("rowinview"));
  for (int i = 0; i < 60; ++i) QDir(root).mkdir(QStringLiteral("f%1").arg(i, 2, 10, QLatin1Char('0')));

  const auto press = [this](const char* button) { Click(*window_, QLatin1String(button)); };
  const auto answer = [this, press](int answer, const char* button) {
    return [this, press, answer, button] {
      prompts->Answer(answer);
      press(button);
    };
  };
  const auto cancelDialog = [this, press](const char* dialog, const char* button) {
    return [this, press, dialog, button] {
      runner->Then(QLatin1String(dialog), [this](QDialog& d) {
        if (look_) look_();
        Click(d, QStringLiteral("CancelButton"));
      });
      press(button);
    };
  };
  const auto prodList = [this] {
    auto& w = Keep(new frmProdList, {600, 200});
    w.Form_Load();
    return GridRow(*w.grd, 2);
  };
  // The report columns of an inventory report, every one of them selected or not.
  const auto columns = [this](bool allSelected, int row) {
    return [this, allSelected, row] {
      auto& w = Keep(new UCRptCols, {500, 200});
      w.Init(1);
      if (allSelected) w.cmdAddDisplayAllCols_Click();
      return ListRow(allSelected ? *w.lstSelectedColumns : *w.lstAvailableColumns, row);
    };
  };
  const auto columnsButton = [this](void (UCRptCols::*click)()) {
    return [this, click] { (static_cast<UCRptCols&>(*window_).*click)(); };
  };
  // The shown view of a list view control, and the row of its item with `key`.
  const auto listViewRow = [](ctl::ListViewControl& lv, const QString& key) {
    for (auto* v : lv.findChildren<QAbstractItemView*>())
      if (v->isVisible() && !qobject_cast<QHeaderView*>(v)) return Target{v, lv.ListItems().Item(key).Index() - 1};
    return Target{};
  };

  const Window windows[] = {
      {"Product List: Refresh", Moment::kAfter, prodList, [press] { press("cmdRefresh"); }},
      {"Product List: Edit", Moment::kAtEffect, prodList, cancelDialog("frmProduct", "cmdEdit")},
      {"Product List: Delete", Moment::kAtEffect, prodList, answer(ui::vbNo, "cmdDel")},
      {"Select Transaction: the selected transaction", Moment::kAtEffect,
       [this, bolt] {
         auto& w = Keep(new frmSelTransaction, {600, 240});
         w.Init(bolt, 1, QString());
         return GridRow(*w.grd, 3);
       },
       [press] { press("cmdEditSelTran"); }},
      {"Edit Product Groups: Delete", Moment::kAtEffect,
       [this, listViewRow] {
         auto& w = Keep(new frmEditCategories, {400, 240});
         w.Init(QStringLiteral("Edit Product Groups"), QStringLiteral("Product Groups"),
                store::ListType::kProductGroup);
         ctl::ListItem& item = w.lv->ListItems().Item(2);
         item.SetSelected(true);
         w.SetUI();
         return listViewRow(*w.lv, item.Key());
       },
       answer(ui::vbNo, "cmdDelete")},
      {"Database Maintenance: Re-Index", Moment::kAtEffect,
       [this] {
         auto& w = Keep(new frmDBMaint, {400, 300});
         w.Filenames(gDB().DataFilePaths());
         w.lstDataFiles->setFixedHeight(w.lstDataFiles->sizeHintForRow(0) * 3);  // fewer rows shown than listed
         return ListRow(*w.lstDataFiles, 0);
       },
       answer(ui::vbNo, "IndexButton")},
      {"Report columns: >>", Moment::kAfter, columns(false, 1), columnsButton(&UCRptCols::cmdAddDisplayCols_Click)},
      {"Report columns: <<", Moment::kAfter, columns(true, 1), columnsButton(&UCRptCols::cmdDelDispCol_Click)},
      {"Report columns: Down", Moment::kAtEffect, columns(true, 1), columnsButton(&UCRptCols::cmdDispColDown_Click)},
      {"Report columns: Up", Moment::kAtEffect, columns(true, 20), columnsButton(&UCRptCols::cmdDispColUp_Click)},
      {"Reports: Edit", Moment::kAtEffect,
       [this, listViewRow] {
         auto& w = Keep(new frmRptDlg, {400, 120});
         w.Form_Load();
         gSystem().LvSelectItem(*w.lv, QStringLiteral("N101"));
         return listViewRow(*w.lv, QStringLiteral("N101"));
       },
       cancelDialog("frmReportDef", "cmdEdit")},
      {"Choose Folder: OK", Moment::kAtEffect,
       [this, root] {
         auto& w = Keep(new frmDirSel, {300, 300});
         w.Init(root);
         return ListRow(*w.DirSel, w.DirSel->count() - 1);
       },
       [press] { press("cmdOK"); }},
      {"Preferences: OK with a name that cannot be stored", Moment::kAtEffect,
       [this] {
         auto& w = Keep(new frmPreferences, {500, 400});
         w.TabCtl->setCurrentIndex(0);
         w.grdCustom->setFixedHeight(w.grdCustom->view()->rowHeight(0) * 4);  // fewer rows shown than listed
         const int last = w.grdCustom->Rows() - 1;
         w.grdCustom->setTextMatrix(last, 1, QStringLiteral("Konto \u2116"));
         return GridRow(*w.grdCustom, last);
       },
       answer(ui::vbOK, "OKButton")},
  };
  for (const Window& window : windows) {
    SCOPED_TRACE(window.name);
    const Target target = window.open();
    ASSERT_NE(target.view, nullptr);
    ScrollAway(target);
    ASSERT_FALSE(InSight(target)) << "the list does not scroll";
    // The first sign of the action: a box, a dialog, a change of the rows, the window closing.
    std::optional<bool> seen;
    const auto look = [&] {
      if (!seen) seen = InSight(target);
    };
    if (window.moment == Moment::kAtEffect) look_ = look;
    QList<QMetaObject::Connection> watches;
    if (window.moment == Moment::kAtEffect) {
      prompts->SetOnShown([&](const ui::test::ShownPrompt&) { look(); });
      const QAbstractItemModel* model = target.view->model();
      watches << QObject::connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, look)
              << QObject::connect(model, &QAbstractItemModel::dataChanged, look)
              << QObject::connect(model, &QAbstractItemModel::layoutAboutToBeChanged, look);
      if (auto* dialog = qobject_cast<QDialog*>(window_.get()))
        watches << QObject::connect(dialog, &QDialog::finished, look);
    }
    window.act();
    QApplication::processEvents();
    for (const auto& watch : watches) QObject::disconnect(watch);
    prompts->SetOnShown({});
    look_ = {};
    look();
    EXPECT_TRUE(*seen);
    window_.reset();
  }
}

}  // namespace
