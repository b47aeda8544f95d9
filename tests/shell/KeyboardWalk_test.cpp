// Every window of the program worked with the keyboard alone: Tab and Shift+Tab go round
// the same shown controls both ways, the focus is seen on each, every button is reached,
// Enter presses the focused button (in a dialog the default one from a field), Escape
// cancels a dialog; no two controls share an access key.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <functional>
#include <memory>

#include "database/clsTran.h"
#include "database/frmDBMaint.h"
#include "exchange/frmImportPreview.h"
#include "exchange/frmImportProducts.h"
#include "exchange/frmImportTran.h"
#include "inventory/frmBatchTran.h"
#include "inventory/frmEditCategories.h"
#include "inventory/frmInvAddUpateDel.h"
#include "inventory/frmLookupByPartNo.h"
#include "inventory/frmLookupProduct.h"
#include "inventory/frmNewTran.h"
#include "inventory/frmProduct.h"
#include "inventory/frmScanNewTran.h"
#include "inventory/frmSelTransaction.h"
#include "platform/runtime/Collection.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/TabCycle.h"
#include "platform/ui/WindowRegistry.h"
#include "platform/ui/testing/TestPrinting.h"
#include "reports/ReportCommands.h"
#include "reports/frmReport.h"
#include "reports/frmReportDef.h"
#include "services/CsvFile.h"
#include "services/frmCalendar.h"
#include "services/frmDateRange.h"
#include "services/frmDirSel.h"
#include "services/frmMessage.h"
#include "services/frmPrinterSelectionDlg.h"
#include "services/frmProgress.h"
#include "services/frmRptOption.h"
#include "shell/frmPreferences.h"
#include "shell/frmSplash.h"
#include "shell/frmTip.h"
#include "shell/frmWelcome.h"
#include "tests/database/StockTestSupport.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/support/KeyboardWalk.h"

namespace {

// Adds to ShellTest a printers member of type ui::test::ScopedPrinterSource, which lives as long
// as each test.
class KeyboardWalkTest : public shelltest::ShellTest {
 protected:
  // As a fixture member it stays in place while every row of the walk below is opened, checked and
  // closed.
  ui::test::ScopedPrinterSource printers;
};

// A dialog made as its tests make it, `init` run on it.
template <class Dialog>
std::function<QWidget*()> Made(std::function<void(Dialog&)> init = {}) {
  // The factory copies init, so each call makes a fresh dialog on the heap without a parent.
  // Ownership passes to the caller, which here deletes or unloads it at the end of its row.
  return [init] {
    auto* dlg = new Dialog;
    if (init) init(*dlg);
    return dlg;
  };
}

// Walks the rows in order over one main window. For each row it opens the window, makes it active,
// checks the focus and the access keys, hands the focus walk to testenv::KeyboardFaults, and then
// closes the window before the next row.
TEST_F(KeyboardWalkTest, EveryWindowWorksByKeyboard) {
  // The product and its transaction give the forms that load or list products and transactions
  // something to work on. widget is the product id passed to frmInvAddUpateDel and frmProduct.
  frmMain& main = ShownMainOnNewDatabase({1000, 700});
  const int32_t widget = stocktest::AddProduct(QStringLiteral("W-1"), QStringLiteral("Widget"));
  stocktest::AddTran(widget, 1, "3", "2");
  const QString folder = testenv::NewTempDir(QStringLiteral("dirsel"));
  // A child window the main window's menu item opens.
  const auto child = [&main](const char* item) -> std::function<QWidget*()> {
    // Triggers the menu item and returns the widget of the MDI area's current sub-window. It
    // returns null when none is current, which the loop reports as not opened.
    return [&main, item] {
      main.MenuItem(QLatin1String(item))->trigger();
      QMdiSubWindow* sub = main.mdi->currentSubWindow();
      return sub != nullptr ? sub->widget() : nullptr;
    };
  };
  // One row per window: its name, used for SCOPED_TRACE, and how to open it.
  const struct {
    const char* window;
    std::function<QWidget*()> open;  // the window, shown by the main window when it is its child
  } rows[] = {
      {"frmScanNewTran", Made<frmScanNewTran>()},
      {"frmLookupByPartNo", Made<frmLookupByPartNo>()},
      {"frmBatchTran", Made<frmBatchTran>()},
      {"frmInvAddUpateDel", Made<frmInvAddUpateDel>([widget](frmInvAddUpateDel& d) {
         // The transaction passed to Init names the test's product; its other fields are left as
         // clsTran builds them.
         clsTran t;
         t.nProdId = widget;
         t.udTranType = 2;
         d.Init(0, t, -1);
       })},
      {"frmNewTran", Made<frmNewTran>()},
      {"frmSelTransaction", Made<frmSelTransaction>([](frmSelTransaction& d) { d.Init(-1, 1, {}); })},
      {"frmProduct", Made<frmProduct>([widget](frmProduct& d) { clsProd p = stocktest::LoadProduct(widget); d.Init(p); })},
      {"frmEditCategories", Made<frmEditCategories>([](frmEditCategories& d) {
         d.Init(QStringLiteral("Edit Product Groups"), QStringLiteral("Product Groups"),
                store::ListType::kProductGroup, 1060);
       })},
      {"frmLookupProduct", Made<frmLookupProduct>()},
      {"frmProdList", child("mnuProductsProductList")},
      {"frmImportTran", Made<frmImportTran>()},
      {"frmImportProducts", Made<frmImportProducts>()},
      {"frmImportPreview",
       Made<frmImportPreview>([](frmImportPreview& d) { d.Init(CsvFile(), rt::Collection(), {}, 10); })},
      {"frmDBMaint", Made<frmDBMaint>()},
      {"frmReportDef (inventory)",
       Made<frmReportDef>([](frmReportDef& d) { reports::CheckCreateReport(106); d.InitExisting(106); })},
      {"frmReportDef (transactions)", Made<frmReportDef>([](frmReportDef& d) { d.InitNew(2); })},
      {"frmReport", [&main] {
         // frmReport is made like a dialog and then put in the MDI area with ShowChild. The
         // returned form is therefore not a window of its own, and the loop treats it as a child.
         QWidget* form = Made<frmReport>([](frmReport& f) { f.Init(frmReport::kCurrentInventory); })();
         main.ShowChild(*form);
         return form;
       }},
      {"frmRptContainer (inventory)", child("mnuReportsQuickInventory")},
      {"frmRptContainer (transactions)", child("mnuReportTransactions")},
      {"frmRptDlg", child("mnuReportsAllReports")},
      {"frmPreferences", Made<frmPreferences>()},
      {"frmWelcome", Made<frmWelcome>()},
      {"frmTip", Made<frmTip>()},
      {"frmDateRange", Made<frmDateRange>([](frmDateRange& d) { d.Init({}, {}); })},
      {"frmCalendar", Made<frmCalendar>([](frmCalendar& d) { d.Init(QStringLiteral("3/15/2026"), QStringLiteral("OK")); })},
      {"frmMessage", Made<frmMessage>([](frmMessage& d) { d.Init(QStringLiteral("A message."), 1, 1000); })},
      {"frmProgress", Made<frmProgress>([](frmProgress& d) { d.Display(QStringLiteral("Working"), true, true); })},
      {"frmDirSel", Made<frmDirSel>([folder](frmDirSel& d) { d.Init(folder); })},
      {"frmRptOption", Made<frmRptOption>()},
      {"frmPrinterSelectionDlg", Made<frmPrinterSelectionDlg>()},
      {"message box", [] { return ui::NewMessageBox(QStringLiteral("Save?"), ui::vbYesNoCancel, {}, 0).release(); }},
      {"message box, text that scrolls",
       [] { return ui::NewMessageBox(QStringLiteral("Line\n").repeated(200), ui::vbOKCancel, {}, 0).release(); }},
      {"input box", [] { return ui::NewInputBox(QStringLiteral("Name:"), {}, {}).release(); }},
      {"help window", Made<ui::HelpViewer>([](ui::HelpViewer& help) {
         // The page name is the file name of the contents path, joined to the help folder under
         // the resources directory.
         help.ShowPage(QStringLiteral(STOVREL_RESOURCES_DIR "/help/") + QFileInfo(ui::HelpContentsPath()).fileName());
       })},
      {"frmSplash", Made<frmSplash>()},
      {"frmMain", [&main] { return &main; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.window);
    // The QPointer turns null if the window deletes itself during the walk, so the clean-up after
    // the checks does not touch a freed widget.
    QPointer<QWidget> window = row.open();
    if (window == nullptr) {
      ADD_FAILURE() << "not opened";
      continue;
    }
    // A dialog is a window of its own; a child window is in the main window.
    QWidget* active = window->isWindow() ? window.data() : &main;
    window->show();
    QApplication::setActiveWindow(active);
    // Activation arrives through events, so SettlesTo waits until the application reports the
    // window active. Without this wait, the focus checks below would run against the window that
    // was active before.
    ASSERT_TRUE(shelltest::SettlesTo([&] { return QApplication::activeWindow() == active; }));
    if (!window->isWindow()) {  // a child window opens with the keys on a control seen
      const QWidget* opened = QApplication::focusWidget();
      EXPECT_TRUE(opened != nullptr && opened->isVisible() && window->isAncestorOf(opened));
    }
    // When nothing inside the window holds the focus, the tab stop that NextTabStop gives from no
    // current widget is focused with Tab's reason. The walk then starts inside the window.
    if (QApplication::focusWidget() == nullptr || !window->isAncestorOf(QApplication::focusWidget()))
      if (QWidget* first = ui::NextTabStop(*window, nullptr, true)) first->setFocus(Qt::TabFocusReason);
    // Each check returns a list of faults. Joining the list into one string makes an empty string
    // the pass value and prints every fault at once when the check fails.
    EXPECT_EQ(testenv::DuplicateAccessKeys(*window).join(u'\n').toStdString(), "");
    EXPECT_EQ(testenv::KeyboardFaults(*window).join(u'\n').toStdString(), "");
    if (window == nullptr || window == &main) continue;  // Escape unloaded it; the fixture's
    // A dialog is deleted directly, while a child goes through ui::Unload so that it leaves the
    // MDI area before the next row opens its own.
    if (window->isWindow()) delete window; else ui::Unload(window);
  }
}

}  // namespace
