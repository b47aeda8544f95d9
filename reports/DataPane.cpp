/*
 * Implements the report pane shared by the inventory and transaction panes: a grid, with a button
 * bar to its right inside a scroll area. The constructor routes the grid's refresh, properties,
 * print and header-click signals, and the bar's button presses, to the pane's handlers. Init
 * stores the report definition and runs the first load. Load re-reads the column definitions, lets
 * the derived pane fill the grid, restores the column widths saved under the report id, shows the
 * criteria and lays out the grid and bar. Refresh and the definition editor save the widths before
 * reloading and keep the current record selected.
 */
#include "reports/DataPane.h"

#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

#include "database/clsRptDef.h"
#include "platform/controls/GridControl.h"
#include "platform/controls/RowInView.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WindowRegistry.h"
#include "reports/PaneButtons.h"
#include "reports/frmReportDef.h"
#include "reports/mdlGrid.h"
#include "services/MainWindowHub.h"
#include "services/TrappedSlot.h"
#include "services/UCGrid.h"
#include "services/clsSystem.h"

namespace reports {

DataPane::DataPane(PaneButtons* bar, QWidget* parent)
    : ReportPane(parent), ctlGrid(new UCGrid(this)), m_bar(bar), m_barArea(new QScrollArea(this)) {
  ctlGrid->setObjectName(QStringLiteral("ctlGrid"));
  m_barArea->setFrameShape(QFrame::NoFrame);
  m_barArea->setFocusPolicy(Qt::NoFocus);  // its buttons are the stops
  m_barArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  m_barArea->setWidgetResizable(true);
  m_barArea->setWidget(m_bar);
  // Stays hidden until Load shows it, and then only when the definition allows data editing.
  m_barArea->setVisible(false);
  setFocusProxy(ctlGrid);
  // The grid takes the focus back, unless the button opened a window now in front.
  ConnectTrapped(
      m_bar, &PaneButtons::ButtonPressed, ctlGrid,
      [this] {
        if (ui::IsInFront(*this)) ctlGrid->FocusOnGrid();
      },
      QStringLiteral("DataPane_m_bar_ButtonPressed"));
  // Goes through Guarded, so a refresh clicked while another pane command runs is ignored.
  ConnectCommand(ctlGrid, &UCGrid::RefreshClick, [this] { RefreshGrid(); }, "DataPane_ctlGrid_RefreshClick");
  ConnectCommand(ctlGrid, &UCGrid::PropertiesClick, [this] { EditDefinition(); }, "DataPane_ctlGrid_PropertiesClick");
  // The title and orientation are filled in by reference; before Init the grid's own values are
  // left as they were.
  ctlGrid->SetPrintSettings([this](QString& sTitle, int32_t& nOrientation) {
    Trapped(QStringLiteral("DataPane_ctlGrid_BeforePrint"), [&] {
      if (m_RptDef == nullptr) return;
      sTitle = m_RptDef->RptName();
      nOrientation = m_RptDef->m_udRptOptions.m_udPageOrientation;
    });
  });
  ConnectTrapped(
      ctlGrid, &UCGrid::HeaderClick, this,
      [this](int32_t col) {
        if (m_RptDef == nullptr) return;
        // The sort is guarded like a command, so a header click during a load or an open dialog
        // does nothing.
        Guarded([this, col] {
          SortGridByColumn(ctlGrid->grid(), col, 0);
          AfterSort();
        });
      },
      QStringLiteral("DataPane_ctlGrid_HeaderClick"));
}

// Saves the widths so a later pane on the same report id can restore them; before Init this does
// nothing.
DataPane::~DataPane() { SaveColumnWidths(); }

void DataPane::Init(clsRptDef& RptDef) {
  m_RptDef = &RptDef;
  ctlGrid->setVisible(true);
  ctlGrid->ShowPropertiesButton(RptDef.AllowEditRptDef());
  SetUpGrid();
  // -1 selects no particular record after the fill.
  LoadData(-1);
}

void DataPane::SetHelpContextID(int32_t nID) { ctlGrid->SetHelpContextID(nID); }

void DataPane::ResizeControl() {
  if (m_RptDef == nullptr) return;
  if (m_RptDef->m_udRptOptions.m_bAllowDataEdit) {
    // Buttons keep their height: a pane shorter than the bar scrolls it.
    const bool scrolls = height() < m_bar->minimumSizeHint().height();
    // With a bar 120 wide and a scroll bar hint of 17, a pane shorter than the bar gets a bar area
    // 137 wide.
    const int barWidth = m_bar->width() + (scrolls ? m_barArea->verticalScrollBar()->sizeHint().width() : 0);
    // The grid takes the rest; for example, a pane 600 wide with a bar area of 137 leaves 463.
    const int left = gSystem().NotBelowZeroLong(width() - barWidth);
    ctlGrid->setGeometry(0, 0, left, height());
    m_barArea->setGeometry(left, 0, barWidth, height());
  } else {
    ctlGrid->setGeometry(0, 0, width(), height());
  }
}

void DataPane::SaveColumnWidths() {
  if (m_RptDef != nullptr) ctlGrid->SaveColumnWidths(m_RptDef->RptID());
}

void DataPane::RestoreColumnWidths() {
  if (m_RptDef != nullptr) ctlGrid->RestoreColumnWidths(m_RptDef->RptID());
}

void DataPane::LoadData(int32_t nSelRowID) {
  Guarded([this, nSelRowID] { Load(nSelRowID); });
}

void DataPane::Load(int32_t nSelRowID) {
  if (m_RptDef == nullptr) return;
  ctl::GridControl& grd = ctlGrid->grid();
  // Redraw stays off for the whole fill and is turned back on after the catch, so it is restored
  // even when the load throws.
  grd.setRedraw(false);
  try {
    // Set on every load, because the definition editor may have changed the option.
    m_barArea->setVisible(m_RptDef->m_udRptOptions.m_bAllowDataEdit);
    m_RptDef->ReadColDefs();
    if (FillGrid(nSelRowID)) {
      ctlGrid->UpdateStatusBarNumSel();
    } else {
      ctlGrid->UpdateStatusBarNotLoaded();
    }
    // Restored after the fill, so the widths apply to the columns the fill just built.
    RestoreColumnWidths();
    ctlGrid->Panel2Msg({});
    ctlGrid->Label1Msg({});
    ctlGrid->Label2Msg({});
    ShowCriteria();
    // Laid out last, because the bar's visibility may have changed above.
    ResizeControl();
  } catch (...) {
    rt::TrapError();
  }
  grd.setRedraw(true);
}

void DataPane::RefreshGrid() {
  // The id is read before the reload, which rebuilds the rows, so Load can select the same record
  // again.
  const int32_t id = ctlGrid->GetCurrentRowID();
  // Load restores the widths from the saved store, so saving first keeps the user's resizing.
  SaveColumnWidths();
  Load(id);
}

void DataPane::ShowCurrentRow() {
  ctl::GridControl& grd = ctlGrid->grid();
  ctl::ShowRow(grd, grd.Row());
}

void DataPane::EditDefinition() {
  if (m_RptDef == nullptr) return;
  const int32_t id = m_RptDef->RptID();
  bool ok = false;
  {
    // The scope destroys the dialog before the grid reloads.
    frmReportDef dlg(HubWindow());
    dlg.cmdDelete->setVisible(false);
    if (!dlg.InitExisting(id)) return;
    ui::RunModal(dlg, HubWindow());
    ok = dlg.m_OK;
  }
  if (!ok) return;
  // The definition is reloaded only after OK, and before the refresh reads its columns.
  m_RptDef->LoadExisting(id);
  RefreshGrid();
  // Other columns or rows: the view starts again at the first column.
  ctlGrid->grid().view()->horizontalScrollBar()->setValue(0);
  emit ReportDefChanged();
}

QSize DataPane::minimumSizeHint() const {
  QSize least = ctlGrid->minimumSizeHint();
  if (m_RptDef != nullptr && m_RptDef->m_udRptOptions.m_bAllowDataEdit)
    least.rwidth() += m_bar->width() + m_barArea->verticalScrollBar()->sizeHint().width();
  return least;
}

void DataPane::resizeEvent(QResizeEvent* event) {
  ReportPane::resizeEvent(event);
  ResizeControl();
}

}  // namespace reports
