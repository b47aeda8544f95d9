/*
 * Lists all products in a grid with columns for name, part number, location, group and hidden
 * flag, under a strip of buttons to add, edit, delete, print, export, refresh and close. Form_Load
 * must run first. It fixes whether the part number or the name is column 0, which sets m_nNameCol
 * and m_nPartNoCol for every later write, and then builds the headers, the widths and the rows.
 * Row 0 is the header, and each data row keeps its product id as RowData. After an edit the row is
 * rewritten from the stored product, and SetBackgroundForRows reapplies the banding and the
 * product count.
 */
#include "inventory/frmProdList.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "database/clsDB.h"
#include "database/clsProd.h"
#include "database/store/Codes.h"
#include "inventory/ProductCommands.h"
#include "platform/controls/GridControl.h"
#include "platform/controls/RowInView.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WaitCursor.h"
#include "platform/ui/WindowRegistry.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

namespace {

// An empty tip leaves the button without a tooltip.
QPushButton* StripButton(const QString& text, const QString& name, const QString& tip, QWidget* parent) {
  QPushButton* b = ui::NamedButton(text, name, parent);
  if (!tip.isEmpty()) b->setToolTip(tip);
  return b;
}

void SelectProductFirst() { ui::MsgBox(QStringLiteral("Select a Product first!"), ui::vbExclamation); }

}  // namespace

frmProdList::frmProdList(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("frmProdList"));
  setWindowTitle(QStringLiteral("Product List Maintenance"));
  ui::SetHelpContext(*this, kHelpContext);
  grd = new ctl::GridControl(this);
  grd->setObjectName(QStringLiteral("grd"));
  picTB = new QWidget(this);
  picTB->setObjectName(QStringLiteral("picTB"));
  cmdNewProduct = StripButton(QStringLiteral("&New "), QStringLiteral("cmdNewProduct"),
                              QStringLiteral("Add New Product"), picTB);
  cmdEdit = StripButton(QStringLiteral("&Edit"), QStringLiteral("cmdEdit"), QStringLiteral("Edit Selected Product"),
                        picTB);
  cmdDel = StripButton(QStringLiteral("&Delete"), QStringLiteral("cmdDel"), QStringLiteral("Delete Selected Product"),
                       picTB);
  cmdPrint = StripButton(QStringLiteral("Pr&int"), QStringLiteral("cmdPrint"), {}, picTB);
  cmdExport = StripButton(QStringLiteral("Save &As"), QStringLiteral("cmdExport"), {}, picTB);
  cmdRefresh = StripButton(QStringLiteral("Refre&sh"), QStringLiteral("cmdRefresh"), {}, picTB);
  cmdClose = StripButton(QStringLiteral("Cl&ose"), QStringLiteral("cmdClose"), {}, picTB);
  const QFont small = ui::MapFont(QStringLiteral("Small Fonts"), 7);
  lblNumProds = ui::PlainLabel(QString(), picTB);
  lblNumProds->setObjectName(QStringLiteral("lblNumProds"));
  lblNumProds->setFont(small);
  QLabel* tip = ui::PlainLabel(QStringLiteral("TIP: Click on column header to sort"), picTB);
  tip->setFont(small);
  for (QLabel* l : {lblNumProds, tip}) l->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  auto* info = new QVBoxLayout;
  info->setSpacing(0);
  info->addWidget(lblNumProds);
  info->addWidget(tip);
  ui::WrappingRow* strip = ui::WrappingButtonRow({cmdNewProduct, cmdEdit, cmdDel, cmdPrint, cmdExport, cmdRefresh}, {});
  strip->AddLayout(info);
  strip->StartEnd();
  strip->addWidget(cmdClose);
  strip->setContentsMargins(4, 4, 4, 4);
  picTB->setLayout(strip);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(grd, 1);
  layout->addWidget(picTB);
  resize(std::max(760, picTB->sizeHint().width()), 420);  // the bar on one line

  ConnectClicks(this, {{cmdNewProduct, &frmProdList::cmdNewProduct_Click},
                       {cmdEdit, &frmProdList::cmdEdit_Click},
                       {cmdDel, &frmProdList::cmdDel_Click},
                       {cmdPrint, &frmProdList::cmdPrint_Click},
                       {cmdExport, &frmProdList::cmdExport_Click},
                       {cmdRefresh, &frmProdList::cmdRefresh_Click},
                       {cmdClose, &frmProdList::cmdClose_Click}});
  ConnectTrapped(grd, &ctl::GridControl::Click, this, &frmProdList::grd_Click,
                 QStringLiteral("frmProdList_grd_Click"));
  ConnectTrapped(grd, &ctl::GridControl::DblClick, this, &frmProdList::grd_DblClick,
                 QStringLiteral("frmProdList_grd_DblClick"));
}

void frmProdList::Form_Load() {
  ui::SetTag(this, QString::fromLatin1(kTag));
  const bool partNoFirst = gDB().ProdPartNumberFirstGet();
  // With part numbers first, the part number is column 0 and the name column 1; otherwise they
  // swap. Location, group and hide use fixed columns.
  m_nPartNoCol = partNoFirst ? 0 : 1;
  m_nNameCol = partNoFirst ? 1 : 0;
  InitCtrl();
  Form_Resize();
  LoadData();
}

// Five columns and only the header row, with no fixed columns, no editing and a bold header across
// every column.
void frmProdList::InitCtrl() {
  clsDB& db = gDB();
  grd->setCols(5);
  grd->setRows(1);
  grd->setFixedRows(1);
  grd->setFixedCols(0);
  grd->setTextMatrix(0, m_nNameCol, QStringLiteral("Product Name"));
  grd->setTextMatrix(0, m_nPartNoCol, db.PartNoDesc());
  grd->setTextMatrix(0, kColLocation, db.LocationDesc());
  grd->setTextMatrix(0, kColGroup, db.ProdGroupDesc());
  grd->setTextMatrix(0, kColHide, QStringLiteral("Hide?"));
  grd->setColAlignment(m_nNameCol, ctl::flexAlignLeftCenter);
  grd->setColAlignment(m_nPartNoCol, ctl::flexAlignLeftCenter);
  grd->setColAlignment(kColHide, ctl::flexAlignCenterCenter);
  grd->setCell(ctl::flexcpFontBold, 0, 0, 0, grd->Cols() - 1, true);
  grd->setEditable(ctl::flexEDNone);
}

void frmProdList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

void frmProdList::Form_Resize() {
  // Resize events can arrive before InitCtrl has made the five columns, and then nothing is sized.
  if (grd->Cols() < 5) return;
  const auto w = static_cast<double>(gSystem().NotBelowZeroLong(
      static_cast<int32_t>(std::lround(ui::PixelsToTwipsX(grd->width())))));
  auto width = [](double twips) { return static_cast<int>(std::max(0.0, std::trunc(twips))); };
  // Widths are 30, 30, 15, 15 and 10 percent, the last less 100 twips. For example, a 10000-twip
  // grid gives 3000, 3000, 1500, 1500 and 900.
  grd->setColWidth(m_nNameCol, width(0.3 * w));
  grd->setColWidth(m_nPartNoCol, width(0.3 * w));
  grd->setColWidth(kColLocation, width(0.15 * w));
  grd->setColWidth(kColGroup, width(0.15 * w));
  grd->setColWidth(kColHide, width(0.1 * w - 100));
}

void frmProdList::LoadData() {
  clsSystem& sys = gSystem();
  try {
    ui::ScopedHourglass hourglass;
    // -1000 means nothing is selected. Otherwise the current row's product id is remembered so
    // that it can be reselected after the reload.
    m_nSelProdID = -1000;
    const int32_t row = grd->Row();
    if (row >= 1 && row <= grd->Rows() - 1) m_nSelProdID = grd->RowData(row).toInt();
    std::vector<store::ProductGridRow> products;
    // A table that cannot be opened keeps the rows shown.
    if (!gDB().LoadProductGrid(products) && products.empty()) {
      return;
    }
    // The location and group combo maps are refreshed from their lists before the rows are
    // written.
    LoadQVComboList();
    // Drawing is held off during the bulk write, and the catch turns it back on so the grid never
    // stays frozen.
    grd->setRedraw(false);
    grd->setRows(1);
    // Shrinking to the header first drops the old rows; then one row is added per product.
    grd->setRows(static_cast<int>(products.size()) + 1);
    int r = 1;
    for (const store::ProductGridRow& p : products) WriteRow(r++, p);
    SetBackgroundForRows();
    grd->setRedraw(true);
    // Reselects the remembered product by id; with none, row 1 is selected.
    if (m_nSelProdID > 0) {
      sys.GridSelectRowAtID(*grd, m_nSelProdID);
    } else {
      sys.GridSelectRow(*grd, 1);
    }
    FocusOnGrid();
  } catch (...) {
    rt::TrapError();
    grd->setRedraw(true);
    sys.ShowError(QStringLiteral("frmProdList_LoadData"));
  }
}

void frmProdList::LoadQVComboList() {
  grd->setColComboMap(kColGroup, gDB().ListComboMap(store::ListType::kProductGroup));
  grd->setColComboMap(kColLocation, gDB().ListComboMap(store::ListType::kLocation));
}

void frmProdList::UpdateRowData(const clsProd& prod, int32_t row) {
  // The header and any row past the end are ignored.
  if (row <= 0 || row >= grd->Rows()) return;
  WriteRow(row, {prod.nProdId, prod.sPartNo, prod.sProdName, prod.nLocation, prod.nGroup, prod.bHide});
}

void frmProdList::WriteRow(int32_t row, const store::ProductGridRow& p) {
  const clsSystem& sys = gSystem();
  grd->setRowData(row, p.id);
  grd->setTextMatrix(row, m_nNameCol, p.name);
  grd->setTextMatrix(row, m_nPartNoCol, p.partNo);
  grd->setTextMatrix(row, kColLocation, sys.Minus1ToZero(p.location));
  grd->setTextMatrix(row, kColGroup, sys.Minus1ToZero(p.group));
  // Hidden products show "Yes"; the others are left blank.
  grd->setTextMatrix(row, kColHide, p.hidden ? QStringLiteral("Yes") : QString());
}

void frmProdList::SetBackgroundForRows() {
  const int last = grd->Cols() - 1;
  const int rows = grd->Rows();
  if (rows > 1) {
    // Every data row is given the plain color, then rows 2, 4, 6 and so on get the band color. For
    // example, 4 products make rows 1 to 4 plain and rows 2 and 4 banded.
    grd->setCell(ctl::flexcpBackColor, 1, 0, rows - 1, last, kPlainColor);
    for (int r = 2; r < rows; r += 2) grd->setCell(ctl::flexcpBackColor, r, 0, r, last, kBandColor);
  }
  // The count leaves out the header, so an empty grid shows "0 product(s)".
  lblNumProds->setText(QString::number(rows - 1) + QStringLiteral(" product(s)"));
}

void frmProdList::FocusOnGrid() { gSystem().CtlSetFocus(grd); }

bool frmProdList::CurrentRowIsProduct() const { return grd->Row() >= 1 && grd->Row() <= grd->Rows() - 1; }

// Finds the row holding the product's id by scanning from row 1. If none is found, a row is
// appended at the end. The row is then written from prod, the banding is redone, and the row
// number is returned.
int32_t frmProdList::ShowStoredProduct(const clsProd& prod) {
  int32_t row = 1;
  while (row < grd->Rows() && grd->RowData(row).toInt() != prod.nProdId) ++row;
  if (row == grd->Rows()) grd->setRows(row + 1);
  UpdateRowData(prod, row);
  SetBackgroundForRows();
  return row;
}

void frmProdList::cmdNewProduct_Click() {
  clsProd prod;
  prod.Init();
  if (inventory::AddEditNewProduct(prod) > 0) {  // the new row is shown by then
    gSystem().GridSelectRow(*grd, ShowStoredProduct(prod));
    LoadQVComboList();
  }
  FocusOnGrid();
}

void frmProdList::cmdEdit_Click() {
  ctl::ShowRow(*grd, grd->Row());  // the user sees the product the editor opens
  if (CurrentRowIsProduct()) {
    const int row = grd->Row();
    const int32_t id = grd->RowData(row).toInt();
    if (id < 1) {
      SelectProductFirst();
    } else if (inventory::ProductAccessible(id)) {
      clsProd prod;
      prod.nProdId = id;
      const bool saved = inventory::AddEditNewProduct(prod) > 0;
      // Also after Cancel the row is shown as stored: the editor may have shown another
      // user's change.
      clsProd stored;
      // The row is rewritten only if the product is still stored and loads.
      if (inventory::ProductStored(id) && stored.LoadProduct(id, nullptr)) UpdateRowData(stored, row);
      if (saved) {
        gSystem().GridSelectRow(*grd, row);
        LoadQVComboList();
      }
    }
  }
  FocusOnGrid();
}

void frmProdList::cmdDel_Click() { DeleteProduct(); }

void frmProdList::DeleteProduct() {
  ctl::ShowRow(*grd, grd->Row());  // the user sees the product the question names
  const int row = grd->Row();
  // Row 0, a row past the end, or a row without a product id is not a product.
  if (row <= 0 || row >= grd->Rows() || grd->RowData(row).toInt() < 1) {
    SelectProductFirst();
  } else if (inventory::DeleteProduct(grd->RowData(row).toInt(), grd->TextMatrix(row, m_nNameCol))) {
    // The row goes only when inventory::DeleteProduct reports that the product was deleted; the
    // remaining rows are then rebanded.
    grd->RemoveItem(row);
    SetBackgroundForRows();
  }
  FocusOnGrid();
}

void frmProdList::grd_Click() {
  // Only a click on the header row sorts, by the column that was clicked.
  if (grd->MouseRow() == 0) SortByColumn(grd->MouseCol());
}

void frmProdList::SortByColumn(int32_t col) {
  try {
    if (col < 0 || col > grd->Cols() - 1 || grd->Rows() < 2) return;
    // The sort works on the selected column, so row 1 of that column is selected first. At least
    // one data row is needed.
    grd->Select(1, col);
    grd->setSort(ctl::flexSortGenericAscending);
    // Rows move in the sort, so the alternating colors are laid down again.
    SetBackgroundForRows();
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmProdList_grd_Click"));
  }
}

void frmProdList::grd_DblClick() {
  const int row = grd->MouseRow();
  // A double-click on a data row opens that product as Edit would.
  if (row >= 1 && row <= grd->Rows() - 1) cmdEdit_Click();
}

void frmProdList::cmdPrint_Click() {
  gSystem().GridPrint(*grd, windowTitle(), QStringLiteral("TitleProdList"), false, 0);
  FocusOnGrid();
}

void frmProdList::cmdExport_Click() {
  // Exports the whole grid, header row included.
  gSystem().SaveGrid(*grd, 0, 0, grd->Rows() - 1, grd->Cols() - 1);
  FocusOnGrid();
}

void frmProdList::cmdRefresh_Click() {
  LoadData();
  // After the reload the reselected row is scrolled into view.
  ctl::ShowRow(*grd, grd->Row());
}

void frmProdList::cmdClose_Click() { ui::UnloadLater(this); }
