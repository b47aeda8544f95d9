/*
 * Shows the transactions of a report definition in a grid pane whose button bar can edit or delete
 * the current transaction. FillGrid loads the grid from m_RptDef and then bands its rows. The edit
 * and delete buttons both go through EditOrDelete. It opens the inventory dialog on the stored
 * transaction and then either removes the row or reloads it from storage. Totals and banding are
 * redone afterwards.
 */
#include "reports/UCTrans.h"

#include "database/clsDB.h"
#include "database/clsRptDef.h"
#include "database/clsTran.h"
#include "database/store/Codes.h"
#include "inventory/frmInvAddUpateDel.h"
#include "platform/controls/GridControl.h"
#include "platform/ui/ModalRunner.h"
#include "reports/PaneButtons.h"
#include "reports/mdlGrid.h"
#include "reports/mdlTranGrid.h"
#include "services/MainWindowHub.h"
#include "services/UCGrid.h"

namespace reports {

UCTrans::UCTrans(QWidget* parent) : DataPane(new UCTranButtons, parent) {
  // The button bar is handed to the DataPane base, so it is found again among the children in
  // order to connect it.
  ctlTranButtons = findChild<UCTranButtons*>();
  ConnectCommand(ctlTranButtons, &UCTranButtons::BtnTranEdit,
                 [this] { EditOrDelete(store::Code(store::SaveOper::kUpdate)); },
                 "UCTrans_ctlTranButtons_BtnTranEdit");
  ConnectCommand(ctlTranButtons, &UCTranButtons::BtnTranDelete,
                 [this] { EditOrDelete(store::Code(store::SaveOper::kDelete)); },
                 "UCTrans_ctlTranButtons_BtnTranDelete");
}

void UCTrans::SetUpGrid() {
  ctlGrid->MultipleSelAllowed(false);
  ctlGrid->grid().setColHidden(0, true);
}

bool UCTrans::FillGrid(int32_t nSelRowID) {
  const bool opened = LoadTranGrid(ctlGrid->grid(), *m_RptDef, nSelRowID);
  SetBackgroundForRows();
  return opened;
}

void UCTrans::ShowCriteria() { ctlGrid->TextMsg(m_RptDef->m_udTranSelCriteria.Desc()); }

void UCTrans::SetBackgroundForRows() {
  ctl::GridControl& grd = ctlGrid->grid();
  // Fewer than three rows (the header plus two) get no banding.
  if (grd.Rows() < 3) return;
  int32_t last = grd.Rows() - 1;
  // A last row without a positive id, such as a totals row, is left out of the bands. With 10 rows
  // and row 9 holding 0, rows 1 to 8 are banded.
  if (grd.RowData(last).toLongLong() < 1) --last;
  grd.setBackColorBands(1, 0, last, grd.Cols() - 1, kTranEvenRowColor, kTranOddRowColor);
}

// Nothing happens without a report definition, without a positive id on the current row, or when
// the transaction cannot be read.
void UCTrans::EditOrDelete(int32_t udOper) {
  const int32_t row = ctlGrid->GetCurrentRow();
  const int32_t id = ctlGrid->GetCurrentRowID();
  if (m_RptDef == nullptr || id <= 0) return;
  clsTran tran;
  if (!gDB().GetTran(id, tran, true)) return;
  ShowCurrentRow();
  bool saved = false;
  {
    // The block ends the dialog before the grid is touched again.
    frmInvAddUpateDel dlg(HubWindow());
    dlg.Init(udOper, tran, -1);
    ui::RunModal(dlg, HubWindow());
    saved = dlg.m_bOK;
  }
  // Also after Cancel the row is shown as stored: the dialog may have shown another
  // user's change.
  ctl::GridControl& grd = ctlGrid->grid();
  // Only a confirmed delete removes the row. Any other outcome reloads it, after refreshing the
  // grid's lists.
  if (saved && udOper == store::Code(store::SaveOper::kDelete)) {
    grd.RemoveItem(row);
    ctlGrid->UpdateStatusBarNumSel();
  } else {
    LoadGridComboLists(grd, *m_RptDef);
    ReloadTranRow(grd, *m_RptDef, row, id);
  }
  ShowGridTotals(grd, *m_RptDef);
  SetBackgroundForRows();
}

}  // namespace reports
