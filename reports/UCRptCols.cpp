/*
 * Implements a column chooser with two lists: the report type's available columns, read from the
 * store, and the selected columns in display order. Each item keeps its column id in Qt::UserRole,
 * and moving an item between the lists carries that id along. Removing a column reloads the whole
 * available list and drops every column still selected, so the available list keeps the store's
 * order. Init has to run before SetValues, because AddToSelected only takes columns that are in
 * the available list. GetValues returns the selected ids in display order, and Validate requires
 * at least one.
 */
#include "reports/UCRptCols.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "database/clsDB.h"
#include "database/DbAccess.h"
#include "database/store/Reports.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Error.h"
#include "platform/controls/RowInView.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/Prompt.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

namespace {

QPushButton* ArrowButton(QWidget* parent, const QString& text, const QString& name, const QString& tip) {
  QPushButton* button = ui::NamedButton(text, name, parent);
  button->setToolTip(tip);
  return button;
}

QListWidget* ColumnList(QWidget* parent, const QString& name) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  // Keeps each list at least 200 wide beside the arrow buttons.
  list->setMinimumWidth(200);
  return list;
}

}  // namespace

UCRptCols::UCRptCols(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UCRptCols"));
  lblAvailable = new QLabel(QStringLiteral("Available Columns:"), this);
  lblAvailable->setObjectName(QStringLiteral("lblAvailable"));
  lstAvailableColumns = ColumnList(this, QStringLiteral("lstAvailableColumns"));
  lblSelected = new QLabel(QStringLiteral("Selected Columns:"), this);
  lblSelected->setObjectName(QStringLiteral("lblSelected"));
  lstSelectedColumns = ColumnList(this, QStringLiteral("lstSelectedColumns"));
  cmdAddDisplayCols = ArrowButton(this, QStringLiteral(">>"), QStringLiteral("cmdAddDisplayCols"),
                                  QStringLiteral("Select for Display"));
  cmdAddDisplayAllCols = ArrowButton(this, QStringLiteral(">>>>"), QStringLiteral("cmdAddDisplayAllCols"),
                                     QStringLiteral("Select All for Display"));
  cmdDelDispCol = ArrowButton(this, QStringLiteral("<<"), QStringLiteral("cmdDelDispCol"),
                              QStringLiteral("Remove from Display"));
  cmdAllDelDispCol = ArrowButton(this, QStringLiteral("<<<<"), QStringLiteral("cmdAllDelDispCol"),
                                 QStringLiteral("Remove All from Display"));
  cmdDispColUp = ArrowButton(this, QStringLiteral("Up"), QStringLiteral("cmdDispColUp"),
                             QStringLiteral("Move Up Display Order"));
  cmdDispColDown = ArrowButton(this, QStringLiteral("Down"), QStringLiteral("cmdDispColDown"),
                               QStringLiteral("Move Down in Display Order"));
  auto* tip = new QLabel(
      QStringLiteral("TIP: Display is sorted by the first column in 'Selected Columns' list box"), this);
  tip->setObjectName(QStringLiteral("Label1"));
  tip->setWordWrap(true);

  auto* middle = new QVBoxLayout;
  middle->addStretch();
  for (QPushButton* b : {cmdAddDisplayCols, cmdAddDisplayAllCols, cmdDelDispCol, cmdAllDelDispCol})
    middle->addWidget(b);
  middle->addStretch();
  auto* right = new QVBoxLayout;
  right->addStretch();
  right->addWidget(cmdDispColUp);
  right->addWidget(cmdDispColDown);
  right->addStretch();

  // Column 0 holds the available list, 1 the add and remove buttons, 2 the selected list and 3 the
  // up and down buttons; the tip spans all four columns.
  auto* grid = new QGridLayout(this);
  grid->addWidget(lblAvailable, 0, 0);
  grid->addWidget(lblSelected, 0, 2);
  grid->addWidget(lstAvailableColumns, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(lstSelectedColumns, 1, 2);
  grid->addLayout(right, 1, 3);
  grid->addWidget(tip, 2, 0, 1, 4);

  ConnectClicks(this, {{cmdAddDisplayCols, &UCRptCols::cmdAddDisplayCols_Click},
                       {cmdAddDisplayAllCols, &UCRptCols::cmdAddDisplayAllCols_Click},
                       {cmdDelDispCol, &UCRptCols::cmdDelDispCol_Click},
                       {cmdAllDelDispCol, &UCRptCols::cmdAllDelDispCol_Click},
                       {cmdDispColUp, &UCRptCols::cmdDispColUp_Click},
                       {cmdDispColDown, &UCRptCols::cmdDispColDown_Click}});
  // A double click does the same as the matching arrow button: it adds from the available list or
  // removes from the selected list.
  ConnectTrapped(lstAvailableColumns, &QListWidget::itemDoubleClicked, this, &UCRptCols::cmdAddDisplayCols_Click,
                 QStringLiteral("UCRptCols_cmdAddDisplayCols_Click"));
  ConnectTrapped(lstSelectedColumns, &QListWidget::itemDoubleClicked, this, &UCRptCols::cmdDelDispCol_Click,
                 QStringLiteral("UCRptCols_cmdDelDispCol_Click"));
}

void UCRptCols::Init(int32_t nRptType) {
  m_nRptType = nRptType;
  // Only the available list is loaded; the selected list is left as it is.
  LoadAvailableColumns(*lstAvailableColumns);
}

void UCRptCols::LoadAvailableColumns(QListWidget& list) {
  try {
    std::vector<store::ReportColumn> columns;
    const store::Status read = store::Reports(gDB().Session()).Columns(m_nRptType, columns);
    // A catalogue that does not open leaves the list as it was.
    if (read.is(store::Failure::kNotOpened)) {
      dbaccess::Report(read, "UCRptCols_LoadAvailableColumns");
      return;
    }
    // The list is cleared only once the catalogue has opened. Other statuses still fill the list
    // and are reported afterwards.
    list.clear();
    for (const store::ReportColumn& c : columns) {
      QString caption = c.name;
      // A column with a custom-name key shows that parameter's value; when the value is empty, the
      // store's name stays.
      if (!c.customNameKey.isEmpty()) {
        const QString custom = gDB().GetParamValue(c.customNameKey);
        if (!custom.isEmpty()) caption = custom;
      }
      auto* item = new QListWidgetItem(caption, &list);
      // AddToSelected, RemoveSelectedFromAvailable and GetValues read the column id back from this
      // role.
      item->setData(Qt::UserRole, c.id);
    }
    // Every status that is not an open failure is reported here, after the fill.
    dbaccess::Report(read, "UCRptCols_LoadAvailableColumns");
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("UCRptCols_LoadAvailableColumns"));
  }
}

void UCRptCols::AddToSelected(int32_t nColID) {
  clsSystem& sys = gSystem();
  // lbGetPosForID answers 0 also when no row carries the id: a column that is not
  // available is skipped rather than copied from the first row.
  const int pos = sys.lbGetPosForID(*lstAvailableColumns, nColID);
  QListWidgetItem* from = lstAvailableColumns->item(pos);
  if (from == nullptr || from->data(Qt::UserRole).toInt() != nColID) return;
  auto* item = new QListWidgetItem(from->text(), lstSelectedColumns);
  item->setData(Qt::UserRole, nColID);
  // The column is moved rather than copied: it is removed from the available list and then
  // selected in the selected list.
  sys.LBRemoveItemWithID(*lstAvailableColumns, nColID);
  sys.lbSelectAtID(*lstSelectedColumns, nColID);
}

void UCRptCols::RemoveSelectedFromAvailable() {
  // Drops each selected id from the freshly reloaded available list, so a column never shows in
  // both lists.
  for (int i = 0; i < lstSelectedColumns->count(); ++i)
    gSystem().LBRemoveItemWithID(*lstAvailableColumns,
                                 lstSelectedColumns->item(i)->data(Qt::UserRole).toInt());
}

void UCRptCols::cmdAddDisplayCols_Click() {
  if (lstAvailableColumns->currentRow() < 0) {
    ui::MsgBox(QStringLiteral("Select an 'Available Column' first!"), ui::vbExclamation);
    return;
  }
  ctl::ShowRow(*lstAvailableColumns, lstAvailableColumns->currentRow());
  AddToSelected(gSystem().lbGetItemID(*lstAvailableColumns));
}

void UCRptCols::cmdDelDispCol_Click() {
  if (lstSelectedColumns->currentRow() < 0) {
    ui::MsgBox(QStringLiteral("Select a 'Selected Column' first!"), ui::vbExclamation);
    return;
  }
  ctl::ShowRow(*lstSelectedColumns, lstSelectedColumns->currentRow());
  clsSystem& sys = gSystem();
  // The id is read before the item is removed, so the same column can be selected in the available
  // list afterwards.
  const int32_t id = sys.lbGetItemID(*lstSelectedColumns);
  sys.LBRemoveCurSelected(*lstSelectedColumns);
  // A full reload puts the column back at its store position instead of appending it. For example,
  // with {3,5} selected, removing 5 reloads all columns, 3 is dropped again, and 5 is selected.
  LoadAvailableColumns(*lstAvailableColumns);
  RemoveSelectedFromAvailable();
  sys.lbSelectAtID(*lstAvailableColumns, id);
}

void UCRptCols::cmdAddDisplayAllCols_Click() {
  lstAvailableColumns->clear();
  // The whole catalogue is loaded straight into the selected list, in store order, replacing the
  // previous selection and its order.
  LoadAvailableColumns(*lstSelectedColumns);
}

void UCRptCols::cmdAllDelDispCol_Click() {
  lstSelectedColumns->clear();
  // The available list is rebuilt with every column of the report type.
  LoadAvailableColumns(*lstAvailableColumns);
}

void UCRptCols::MoveSelected(int32_t nStep) {
  const int32_t row = lstSelectedColumns->currentRow();
  ctl::ShowRow(*lstSelectedColumns, row);
  // Swaps with the neighbour in the chosen direction; for example, Up on row 2 swaps rows 2 and 1.
  if (row >= 0) gSystem().LBSwapItems(*lstSelectedColumns, row, row + nStep);
  // Focus goes back to the list, so repeated moves act on the same item.
  gSystem().CtlSetFocus(lstSelectedColumns);
}

void UCRptCols::cmdDispColUp_Click() { MoveSelected(-1); }
void UCRptCols::cmdDispColDown_Click() { MoveSelected(1); }

bool UCRptCols::Validate() {
  if (lstSelectedColumns->count() > 0) return true;
  ui::MsgBox(QStringLiteral("At least one column must be selected for display!"), ui::vbExclamation);
  return false;
}

void UCRptCols::SetValues(const QStringList& collColumns) {
  // The order of collColumns becomes the display order. An id missing from the available list is
  // skipped by AddToSelected.
  for (const QString& id : collColumns) AddToSelected(rt::CLngStored(id));
}

void UCRptCols::GetValues(QStringList& collColumns) const {
  // Cleared first, then filled with the ids as decimal strings, top to bottom.
  collColumns.clear();
  for (int i = 0; i < lstSelectedColumns->count(); ++i)
    collColumns.append(QString::number(lstSelectedColumns->item(i)->data(Qt::UserRole).toInt()));
}
