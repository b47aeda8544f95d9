/*
 * Builds the criteria panel for a transactions report and moves a clsTranSelCriteria in and out of
 * it. The constructor only creates and lays out the widgets. Init fills the five lists from the
 * database, SetValues then selects the entries that match the criteria, and GetValues reads the
 * selections back into the criteria. m_bLoading is shared by SetValues, Reset and the list
 * handlers, and m_sDateBegin and m_sDateEnd carry the date range between the custom-range dialog,
 * SetValues and GetValues.
 */
#include "reports/UCTranSel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "database/CustomFieldLabel.h"
#include "database/clsDB.h"
#include "database/clsTranSelCriteria.h"
#include "database/store/Codes.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/ModalRunner.h"
#include "inventory/ProductCommands.h"
#include "reports/CriteriaLists.h"
#include "services/MainWindowHub.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"
#include "services/frmDateRange.h"

namespace {

using reports::Caption;
using reports::DropDown;

// Item data of the "Custom..." entry. Like 0 ("All Dates"), GetValues keeps the held dates for it
// instead of working them out again.
constexpr int32_t kCustomRange = 100;

// One date-range choice: the text shown in cboDateRange and the code stored as its item data,
// which GetValues passes to MakeDateRange and SetDate.
struct RangeEntry {
  const char* text;
  int32_t code;
};
// List order only decides what the user sees and what Reset picks: SetValues selects by code, and
// Reset's index 0 is "All Dates".
constexpr RangeEntry kRanges[] = {{"All Dates", 0},   {"This Month", 1}, {"This Year", 2},
                                  {"Last Month", 11}, {"Last Year", 12}, {"Custom...", kCustomRange}};

// A held text as the user's short date when it reads as a date; else unchanged.
QString ShortDateText(const QString& text) {
  const std::optional<QDate> d = clsTranSelCriteria::ReadDate(text);
  return d ? rt::Format(*d, QStringLiteral("Short Date")) : text;
}

// A held text in the stored form when it reads as a date; else unchanged.
QString StoredDateText(const QString& text) {
  const std::optional<QDate> d = clsTranSelCriteria::ReadDate(text);
  return d ? clsTranSelCriteria::WriteDate(*d) : text;
}

}  // namespace

// Every widget is created with this as its parent. The lists stay empty until Init.
UCTranSel::UCTranSel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("UCTranSel"));
  cboTrans = DropDown(this, QStringLiteral("cboTrans"));
  cboProducts = DropDown(this, QStringLiteral("cboProducts"));
  cmdLookupProduct = new QToolButton(this);
  cmdLookupProduct->setObjectName(QStringLiteral("cmdLookupProduct"));
  cmdLookupProduct->setIcon(ui::ProgramIcon(QStringLiteral("system-search")));
  cmdLookupProduct->setToolTip(QStringLiteral("Scan or Enter"));
  cboDateRange = DropDown(this, QStringLiteral("cboDateRange"));
  lblTranCat = Caption(this, QStringLiteral("Category:"), QStringLiteral("lblTranCat"));
  cboCategory = DropDown(this, QStringLiteral("cboCategory"));
  lblTranAcct = Caption(this, QStringLiteral("Account:"), QStringLiteral("lblTranAcct"));
  cboAccount = DropDown(this, QStringLiteral("cboAccount"));
  cmdReset = ui::NamedButton(QStringLiteral("Reset"), QStringLiteral("cmdReset"), this);

  // Captions go in column 0 and lists in column 1. Only the product row has a column 2, for the
  // look-up button, and column 1 takes any spare width.
  auto* grid = new QGridLayout;
  grid->addWidget(Caption(this, QStringLiteral("Transaction Type:"), QStringLiteral("Label1")), 0, 0);
  grid->addWidget(cboTrans, 0, 1);
  grid->addWidget(Caption(this, QStringLiteral("Product:"), QStringLiteral("Label2")), 1, 0);
  grid->addWidget(cboProducts, 1, 1);
  grid->addWidget(cmdLookupProduct, 1, 2);
  grid->addWidget(Caption(this, QStringLiteral("Date:"), QStringLiteral("Label3")), 2, 0);
  grid->addWidget(cboDateRange, 2, 1);
  grid->addWidget(lblTranCat, 3, 0);
  grid->addWidget(cboCategory, 3, 1);
  grid->addWidget(lblTranAcct, 4, 0);
  grid->addWidget(cboAccount, 4, 1);
  grid->addWidget(cmdReset, 5, 1, Qt::AlignRight);
  grid->setColumnStretch(1, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  QLabel* tip1 =
      Caption(this,
              QStringLiteral("TIP: Choose appropriate values from the drop-down boxes above to view "
                             "desired transactions"),
              QStringLiteral("Label6"));
  tip1->setWordWrap(true);
  layout->addWidget(tip1);
  layout->addWidget(
      Caption(this, QStringLiteral("TIP: Choose a type to view Total row"), QStringLiteral("Label4")));
  // The stretch holds the grid and the tips at the top of the panel.
  layout->addStretch();

  // These signals also fire when code clears or sets a list. That is why SetValues and Reset raise
  // m_bLoading first.
  ConnectClicks(this, &QComboBox::currentIndexChanged, {{cboTrans, &UCTranSel::cboTrans_Click},
                                                        {cboProducts, &UCTranSel::cboProducts_Click},
                                                        {cboCategory, &UCTranSel::cboCategory_Click},
                                                        {cboAccount, &UCTranSel::cboAccount_Click},
                                                        {cboDateRange, &UCTranSel::cboDateRange_Click}});
  ConnectClicks(this, {{cmdLookupProduct, &UCTranSel::cmdLookupProduct_Click},
                       {cmdReset, &UCTranSel::cmdReset_Click}});
}

// Fills cbo with an "all" entry of id -1 and then the list's entries. The "all" caption uses the
// list's own name, cut to 10 characters: a list named "Department Codes" gives "All Department". A
// blank name gives sDefault.
void UCTranSel::FillCategoryList(QComboBox& cbo, const QString& sDefault, store::ListType type) {
  clsDB& db = gDB();
  // Clearing first lets Init run again without doubling the entries.
  cbo.clear();
  const QString name = db.ListName(type);
  reports::AddItem(cbo, name.trimmed().isEmpty() ? sDefault : QStringLiteral("All ") + name.left(10), -1);
  db.LoadListCombo(cbo, type, false, false, -1);
}

void UCTranSel::Init() {
  m_bLoading = false;
  try {
    clsDB& db = gDB();
    SetCustomFieldLabel(*lblTranCat, store::CustomField::kTranCategory);
    SetCustomFieldLabel(*lblTranAcct, store::CustomField::kTranAccount);
    cboTrans->clear();
    // "All Types" has id 0, while the product, category and account "all" entries have -1, so
    // GetValues writes 0 for an unfiltered type.
    reports::AddItem(*cboTrans, QStringLiteral("All Types"), 0);
    db.cboTranactionTypes(*cboTrans);
    // Index -1 leaves the list blank until SetValues selects an entry.
    cboTrans->setCurrentIndex(-1);

    cboDateRange->clear();
    for (const RangeEntry& r : kRanges) reports::AddItem(*cboDateRange, QLatin1String(r.text), r.code);
    cboDateRange->setCurrentIndex(-1);

    cboProducts->clear();
    reports::AddItem(*cboProducts, QStringLiteral("All Products"), -1);
    db.cboProducts(*cboProducts);
    cboProducts->setCurrentIndex(-1);

    FillCategoryList(*cboCategory, QStringLiteral("All Categories"), store::ListType::kTranCategory);
    FillCategoryList(*cboAccount, QStringLiteral("All Accounts"), store::ListType::kTranAccount);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("UCTranSel_Init"));
  }
}

// Selects each list by the id held in c and keeps the dates as short dates, so frmDateRange and
// GetValues start from them. With the flag raised, the selections neither emit Changed nor open
// the custom-range dialog.
void UCTranSel::SetValues(const clsTranSelCriteria& c) {
  m_bLoading = true;
  try {
    clsSystem& sys = gSystem();
    sys.cboSelectAtID(*cboTrans, c.m_udTranType);
    sys.cboSelectAtID(*cboDateRange, c.m_DtRange);
    m_sDateBegin = ShortDateText(c.DateBegin());
    m_sDateEnd = ShortDateText(c.DateEnd());
    sys.cboSelectAtID(*cboProducts, c.m_nProductID);
    sys.cboSelectAtID(*cboCategory, c.m_nTranCatID);
    sys.cboSelectAtID(*cboAccount, c.m_nTranAcctID);
    // Recolours once, after all five lists are set.
    SetCboBkgnd();
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("UCTranSel_SetValues"));
  }
  // The flag is lowered outside the try, so it is also cleared after an error.
  m_bLoading = false;
}

void UCTranSel::GetValues(clsTranSelCriteria& c) {
  try {
    const clsSystem& sys = gSystem();
    c.m_udTranType = sys.cboGetItemID(*cboTrans);
    const int32_t code = sys.cboGetItemID(*cboDateRange);
    // For a relative code (1, 2, 11, 12) the held texts are passed to MakeDateRange with the code
    // before they are stored. Codes 0 and kCustomRange keep the held texts as they are.
    if (code != 0 && code != kCustomRange) sys.MakeDateRange(code, m_sDateBegin, m_sDateEnd);
    // SetDate gets the code together with both dates in the stored form.
    c.SetDate(code, StoredDateText(m_sDateBegin), StoredDateText(m_sDateEnd));
    c.m_nProductID = sys.cboGetItemID(*cboProducts);
    c.m_nTranCatID = sys.cboGetItemID(*cboCategory);
    c.m_nTranAcctID = sys.cboGetItemID(*cboAccount);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("UCTranSel_GetValues"));
  }
}

void UCTranSel::SetCboBkgnd() {
  for (QComboBox* cbo : {cboTrans, cboDateRange, cboProducts, cboCategory, cboAccount})
    reports::SetNarrowedColour(*cbo);
}

// Opens frmDateRange on the held dates. Only a confirmed dialog replaces them, as short dates.
// Cancel or an error leaves them unchanged and returns false.
bool UCTranSel::PromptCustomDateRange() {
  bool ok = false;
  try {
    frmDateRange dlg;
    dlg.Init(m_sDateBegin, m_sDateEnd);
    ui::RunModal(dlg, HubWindow());
    if (dlg.m_OK) {
      m_sDateBegin = rt::Format(dlg.m_DateBegin, QStringLiteral("Short Date"));
      m_sDateEnd = rt::Format(dlg.m_DateEnd, QStringLiteral("Short Date"));
      ok = true;
    }
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("UCTranSel_PromptCustomDateRange"));
  }
  return ok;
}

// While loading this does nothing. Otherwise it recolours the lists and reports the change.
void UCTranSel::ListChanged() {
  if (m_bLoading) return;
  SetCboBkgnd();
  emit Changed();
}

void UCTranSel::cboTrans_Click() { ListChanged(); }
void UCTranSel::cboProducts_Click() { ListChanged(); }
void UCTranSel::cboCategory_Click() { ListChanged(); }
void UCTranSel::cboAccount_Click() { ListChanged(); }

// Checks the flag itself before prompting, so SetValues choosing "Custom..." never opens the
// dialog.
void UCTranSel::cboDateRange_Click() {
  if (m_bLoading) return;
  // The prompt's result is ignored: Changed follows even after Cancel, carrying the previous held
  // dates.
  if (gSystem().cboGetItemID(*cboDateRange) == kCustomRange) PromptCustomDateRange();
  ListChanged();
}

// A found product (id above 0) is selected in cboProducts. That selection reaches
// cboProducts_Click through its connection when the index moves.
void UCTranSel::cmdLookupProduct_Click() {
  const int32_t id = inventory::LookupProductByPartNo();
  if (id > 0) gSystem().cboSelectAtID(*cboProducts, id);
}

// Puts every list on index 0, its "all" entry, and leaves the held dates as they are. The raised
// flag silences the five per-list handlers, so a single Changed is emitted at the end.
void UCTranSel::cmdReset_Click() {
  m_bLoading = true;
  for (QComboBox* cbo : {cboTrans, cboProducts, cboDateRange, cboCategory, cboAccount})
    cbo->setCurrentIndex(0);
  SetCboBkgnd();
  m_bLoading = false;
  emit Changed();
}
