/*
 * Shows the stored report definitions in a list with Title and Type columns and lets the user run,
 * edit, copy or create inventory and transaction reports from a button bar. ShowAllReports keeps a
 * single window per tag: it brings an open one to the top, or builds a new one, runs Form_Load
 * (columns, then the list) and hands it to the main window hub. Each action reads the selected
 * report's id from its list item key, then either shows the report or runs the definition dialog
 * modally. It then reloads the list so that the affected report is selected.
 */
#include "reports/frmRptDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "database/clsDB.h"
#include "database/clsRptDef.h"
#include "database/store/Codes.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/ListViewControl.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"
#include "reports/ReportCommands.h"
#include "reports/frmReportDef.h"
#include "services/MainWindowHub.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

namespace {

// The window tag that ShowAllReports looks up to find an open instance; the constructor sets it
// with ui::SetTag.
const QString kTag = QStringLiteral("REPORTS");

// Makes a named button on the bar. The tooltip is set only when one is given, so Refresh and Close
// have none.
QPushButton* BarButton(QWidget* bar, const QString& text, const QString& name, const QString& tip = {}) {
  QPushButton* button = ui::NamedButton(text, name, bar);
  if (!tip.isEmpty()) button->setToolTip(tip);
  return button;
}

}  // namespace

namespace reports {

// Opens the reports window, or raises the one already loaded. Nothing is shown when there is no
// main window hub.
void ShowAllReports() {
  clsSystem& sys = gSystem();
  if (sys.IsFormLoaded(kTag)) {
    sys.BringFormToTop(kTag, 0);
    return;
  }
  MainWindowHubInterface* hub = MainWindowHub();
  if (hub == nullptr) return;
  // Form_Load runs before the hub shows the window, so the list is filled when it first appears.
  auto* dlg = new frmRptDlg;
  dlg->Form_Load();
  hub->ShowChild(*dlg);
}

}  // namespace reports

frmRptDlg::frmRptDlg(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmRptDlg"));
  setWindowTitle(QStringLiteral("Reports"));
  ui::SetTag(this, kTag);

  lv = new ctl::ListViewControl(this);
  lv->setObjectName(QStringLiteral("lv"));
  lv->SetView(ctl::lvwReport);
  // The type icons of the list: 1 inventory, 2 transactions reports.
  auto* images = new ctl::ImageList(this);
  images->setObjectName(QStringLiteral("ImgLst"));
  images->Add(QStringLiteral("INVENTORY"), ui::ProgramIcon(QStringLiteral("x-office-spreadsheet")));
  images->Add(QStringLiteral("TRANSACTIONS"), ui::ProgramIcon(QStringLiteral("x-office-calendar")));
  lv->SetIcons(images);
  lv->SetSmallIcons(images);
  BtnBar = new QWidget(this);
  BtnBar->setObjectName(QStringLiteral("BtnBar"));
  cmdView = BarButton(BtnBar, QStringLiteral("R&un Report"), QStringLiteral("cmdView"),
                      QStringLiteral("View report"));
  cmdEdit = BarButton(BtnBar, QStringLiteral("&Edit Report"), QStringLiteral("cmdEdit"),
                      QStringLiteral("Edit report properties"));
  cmdCopy = BarButton(BtnBar, QStringLiteral("C&opy Report"), QStringLiteral("cmdCopy"),
                      QStringLiteral("Make a copy of report "));
  Label1 = new QLabel(QStringLiteral("New:"), BtnBar);
  Label1->setObjectName(QStringLiteral("Label1"));
  cmdNewInvRpt = BarButton(BtnBar, QStringLiteral("&Inventory Report"), QStringLiteral("cmdNewInvRpt"),
                           QStringLiteral("Create new report"));
  cmdNewTranRpt = BarButton(BtnBar, QStringLiteral("Tra&nsaction Report"), QStringLiteral("cmdNewTranRpt"),
                            QStringLiteral("Create new report"));
  cmdRefresh = BarButton(BtnBar, QStringLiteral("Refre&sh"), QStringLiteral("cmdRefresh"));
  CancelButton = BarButton(BtnBar, QStringLiteral("Close"), QStringLiteral("CancelButton"));

  Label1->setContentsMargins(ui::kButtonSpacing, 0, 0, 0);  // set apart from the buttons before it
  // The report actions and the "New:" label form the first group; Refresh and Close form the
  // second.
  BtnBar->setLayout(ui::WrappingButtonRow({cmdView, cmdEdit, cmdCopy, Label1, cmdNewInvRpt, cmdNewTranRpt},
                                          {cmdRefresh, CancelButton}));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(lv, 1);
  layout->addWidget(BtnBar);
  resize(760, 420);

  // A double-click on a list item runs the same handler as Run Report. It is trapped under its own
  // error label.
  ConnectTrapped(lv, &ctl::ListViewControl::DblClick, this, &frmRptDlg::cmdView_Click,
                 QStringLiteral("frmRptDlg_cmdView_Click"));
  ConnectClicks(this, {{cmdView, &frmRptDlg::cmdView_Click},
                       {cmdEdit, &frmRptDlg::cmdEdit_Click},
                       {cmdCopy, &frmRptDlg::cmdCopy_Click},
                       {cmdNewInvRpt, &frmRptDlg::cmdNewInvRpt_Click},
                       {cmdNewTranRpt, &frmRptDlg::cmdNewTranRpt_Click},
                       {cmdRefresh, &frmRptDlg::cmdRefresh_Click},
                       {CancelButton, &frmRptDlg::CancelButton_Click}});
  // A header click sorts the list by that column; a null header does nothing.
  ConnectTrapped(
      lv, &ctl::ListViewControl::ColumnClick, this,
      [this](ctl::ColumnHeader* column) {
        if (column != nullptr) gSystem().LVSort(*lv, *column);
      },
      QStringLiteral("frmRptDlg_lv_ColumnClick"));
}

// The columns must exist before the list is filled. -1 names no report, so LoadData selects the
// first item.
void frmRptDlg::Form_Load() {
  InitCtrls();
  LoadData(-1);
}

void frmRptDlg::InitCtrls() {
  lv->ColumnHeaders().Clear();
  // Title is column 1 and Type is column 2; resizeEvent sizes exactly these two.
  lv->ColumnHeaders().Add(0, {}, QStringLiteral("Title"));
  lv->ColumnHeaders().Add(0, {}, QStringLiteral("Type"));
}

// An item key is "N" followed by the id, as 12 gives "N12". An id of 0 or below gives an empty
// key, which selects nothing.
QString frmRptDlg::MakeItemKey(int32_t nRptID) {
  return nRptID > 0 ? QStringLiteral("N") + QString::number(nRptID) : QString();
}

void frmRptDlg::LoadData(int32_t nSelRptID) {
  try {
    gDB().LvLoadReports(*lv, MakeItemKey(nSelRptID), true, true);
    // The report to select may be gone (deleted meanwhile): the first one then.
    if (!gSystem().LvIsItemSelected(*lv)) gSystem().LvSelectFirstItem(*lv);
  } catch (...) {
    // A load error is trapped and shown; it does not propagate to the caller.
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmRptDlg_LoadData"));
  }
}

// Shows the warning itself when nothing is selected, so callers just return on false.
bool frmRptDlg::SelectedID(int32_t& nRptID) const {
  ctl::ListItem* item = nullptr;
  if (!gSystem().LvGetSelectedItem(item, *lv)) {
    ui::MsgBox(QStringLiteral("Please select a report!"), ui::vbExclamation);
    return false;
  }
  item->EnsureVisible();  // the report acted on is in view
  // Drops the "N" that MakeItemKey put in front, so the key "N12" gives 12.
  nRptID = rt::CLng(item->Key().mid(1));
  return true;
}

void frmRptDlg::cmdView_Click() {
  int32_t id = 0;
  if (!SelectedID(id)) return;
  reports::ShowCustomReport(id);
}

void frmRptDlg::cmdEdit_Click() {
  int32_t id = 0;
  if (!SelectedID(id)) return;
  {
    // The dialog is destroyed at the end of the block, before the list reloads.
    frmReportDef dlg;
    // The dialog runs only when the report's definition could be loaded.
    if (dlg.InitExisting(id)) ui::RunModal(dlg, HubWindow());
  }
  // Reloads whether or not the dialog ran or saved, and selects the edited report again.
  LoadData(id);
}

void frmRptDlg::NewReport(int32_t eRptType) {
  // The id stays -1 unless the dialog's definition reports one.
  int32_t id = -1;
  {
    frmReportDef dlg;
    dlg.InitNew(eRptType);
    ui::RunModal(dlg, HubWindow());
    id = dlg.m_udRptDef.RptID();
  }
  // Only a report with an id of 1 or more is reloaded and selected, so nothing is reloaded when no
  // report was given an id.
  if (id >= 1) LoadData(id);
}

// The report type code that the definition dialog starts a new report with.
void frmRptDlg::cmdNewInvRpt_Click() { NewReport(store::Code(store::ReportType::kInventory)); }
void frmRptDlg::cmdNewTranRpt_Click() { NewReport(store::Code(store::ReportType::kTransactions)); }

void frmRptDlg::cmdCopy_Click() {
  int32_t id = 0;
  if (!SelectedID(id)) return;
  clsRptDef def;
  if (!def.LoadExisting(id)) {
    ui::MsgBox(QStringLiteral("Unable to make copy of the report!"), ui::vbExclamation);
    return;
  }
  QString newName;
  // Reloads the list and selects the copy, using the id that MakeCopy returns.
  LoadData(def.MakeCopy(newName));
}

void frmRptDlg::cmdRefresh_Click() { LoadData(-1); }

// Closes the window through UnloadLater rather than at once.
void frmRptDlg::CancelButton_Click() { ui::UnloadLater(this); }

void frmRptDlg::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Before InitCtrls has added both columns there is nothing to size.
  if (lv->ColumnHeaders().Count() < 2) return;
  const clsSystem& sys = gSystem();
  // Column widths are in twips, so the list's pixel width is converted first.
  const double width = ui::PixelsToTwipsX(lv->width());
  // Title takes 80% and Type takes 20% less 100, never below zero. At 10000 twips this gives 8000
  // and 1900.
  lv->ColumnHeaders().Item(1).SetWidth(width * 0.8);
  lv->ColumnHeaders().Item(2).SetWidth(sys.NotBelowZeroLong(static_cast<int32_t>(width * 0.2 - 100)));
}
