/*
 * Builds and runs a three-tab Preferences dialog that edits custom display names for fields,
 * product-number settings and a transaction check, all kept in the database reached through gDB().
 * The constructor lays out the widgets, wires the handlers and calls LoadData, which goes through
 * InitControls and then fills the names grid and the decimal edits. Grid rows for fields carry
 * their field code as row data, and HasKey and FieldOf read it back for loading, validating,
 * saving and edit gating. OK and Apply first run CustomNamesFit and only then SaveData; the Reset
 * buttons change only the controls, so nothing is stored until OK or Apply.
 */
#include "shell/frmPreferences.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <optional>

#include "database/clsDB.h"
#include "platform/controls/GridControl.h"
#include "platform/controls/NumericEdit.h"
#include "platform/runtime/Convert.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WaitCursor.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

namespace {

// Help topic number for this dialog.
constexpr int kHelpContext = 1090;
// Width of each grid column in twips; the constructor's minimum grid width also uses it.
constexpr int kNameColTwips = 2300;
// One header row plus the 13 caption rows of kNameRows.
constexpr int kGridRows = 14;

const QString kDecimalsUnits = QStringLiteral("Decimals_Units");
const QString kDecimalsPerUnit = QStringLiteral("Decimals_PerUnit");
const QString kDecimalsAmounts = QStringLiteral("Decimals_Amounts");

// One row of the names grid: its caption and, for a field row, the field whose display
// name it holds.
struct NameRow {
  const char* caption;
  // nullopt marks a heading or blank row; LoadData stores no row data for it, so HasKey is false
  // there.
  std::optional<store::CustomField> field;
};

// Rows 1 to 13; an empty caption leaves a row blank.
constexpr NameRow kNameRows[] = {
    {"Products & Inventory:", std::nullopt},
    {"  Part Number", store::CustomField::kPartNo},
    {"  Location", store::CustomField::kLocation},
    {"  Group", store::CustomField::kGroup},
    {"  Custom 1", store::CustomField::kCustom1},
    {"  Custom 2", store::CustomField::kCustom2},
    {"  Custom 3", store::CustomField::kCustom3},
    {"  Custom 4", store::CustomField::kCustom4},
    {"", std::nullopt},
    {"Transactions:", std::nullopt},
    {"  Notes", store::CustomField::kTranNotes},
    {"  Category", store::CustomField::kTranCategory},
    {"  Account", store::CustomField::kTranAccount},
};

// A spinning whole-number edit limited to 0..max; used for the decimal places (max 4) and for the
// next part number.
ctl::NumericEdit* WholeNumberEdit(QWidget* parent, const QString& name, int64_t max) {
  auto* edit = new ctl::NumericEdit(ctl::NumericKind::LongInteger, parent);
  edit->setObjectName(name);
  edit->setRange(0, max);
  edit->setSpin(true);
  return edit;
}

QLabel* NamedLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

QPushButton* ResetButton(const QString& name, QWidget* parent) {
  auto* button = new QPushButton(QStringLiteral("Reset"), parent);
  button->setObjectName(name);
  button->setToolTip(QStringLiteral("Revert to original values"));
  // Off so Enter in the dialog does not press Reset.
  button->setAutoDefault(false);
  return button;
}

// The numeric value of a stored parameter as a whole number; 0 when absent or not a
// number (and when it does not fit).
int64_t StoredNumber(const QString& key) {
  // Examples: "2.5" gives 2 and "3.5" gives 4 under half-even rounding; "-1" and "3e10" fall
  // outside the range and give 0.
  const double value = rt::Val(gDB().GetParamValue(key));
  return value >= 0 && value <= 2147483647.0 ? static_cast<int64_t>(rt::RoundHalfEven(value)) : 0;
}

}  // namespace

frmPreferences::frmPreferences(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmPreferences"));
  setWindowTitle(QStringLiteral("Preferences"));
  // Drops the title-bar help button; help comes from the context set near the end of the
  // constructor.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowIcon(ui::ProgramIcon(QStringLiteral("preferences-system")));

  TabCtl = new QTabWidget(this);
  TabCtl->setObjectName(QStringLiteral("TabCtl"));

  // Field names.
  auto* names = new QWidget(TabCtl);
  grdCustom = new ctl::GridControl(names);
  grdCustom->setObjectName(QStringLiteral("grdCustom"));
  cmdResetNames = ResetButton(QStringLiteral("cmdResetNames"), names);
  lblMsg = ui::PlainLabel(
      QStringLiteral("TIP: This screen allows you to customize field names & column headings."), names);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setWordWrap(true);
  auto* namesLayout = new QVBoxLayout(names);
  namesLayout->addWidget(grdCustom, 1);
  auto* namesFoot = new QHBoxLayout;
  namesFoot->addWidget(lblMsg, 1);
  namesFoot->addWidget(cmdResetNames, 0, Qt::AlignTop);
  namesLayout->addLayout(namesFoot);
  TabCtl->addTab(names, QStringLiteral("&Customize Field Names"));

  // Products.
  auto* products = new QWidget(TabCtl);
  Frame1 = new QGroupBox(QStringLiteral("Number of Decimal Places"), products);
  Frame1->setObjectName(QStringLiteral("Frame1"));
  Label4 = NamedLabel(QStringLiteral("Units:"), QStringLiteral("Label4"), Frame1);
  fpUnitDec = WholeNumberEdit(Frame1, QStringLiteral("fpUnitDec"), 4);
  Label1 = NamedLabel(QStringLiteral("Per Unit Cost/Price:"), QStringLiteral("Label1"), Frame1);
  fpPerUnitDec = WholeNumberEdit(Frame1, QStringLiteral("fpPerUnitDec"), 4);
  Label2 = NamedLabel(QStringLiteral("Amount:"), QStringLiteral("Label2"), Frame1);
  fpAmtDec = WholeNumberEdit(Frame1, QStringLiteral("fpAmtDec"), 4);
  auto* decimals = new QGridLayout(Frame1);
  const std::pair<QLabel*, ctl::NumericEdit*> decimalRows[] = {
      {Label4, fpUnitDec}, {Label1, fpPerUnitDec}, {Label2, fpAmtDec}};
  for (int r = 0; r < 3; ++r) {
    decimalRows[r].first->setBuddy(decimalRows[r].second);
    decimals->addWidget(decimalRows[r].first, r, 0);
    decimals->addWidget(decimalRows[r].second, r, 1);
  }
  // The empty third column takes the spare width, so labels and edits stay packed to the left.
  decimals->setColumnStretch(2, 1);

  Frame2 = new QGroupBox(QStringLiteral("Other Options"), products);
  Frame2->setObjectName(QStringLiteral("Frame2"));
  const QString optionTexts[] = {QStringLiteral("Product Name first"), QStringLiteral("Part Name First")};
  for (int i = 0; i < 2; ++i) {
    optProductDisplay[i] = new QRadioButton(optionTexts[i], Frame2);
    optProductDisplay[i]->setObjectName(QStringLiteral("optProductDisplay_%1").arg(i));
  }
  ckAutoAssignPN = new QCheckBox(QStringLiteral("Auto-Assign Part Numbers"), Frame2);
  ckAutoAssignPN->setObjectName(QStringLiteral("ckAutoAssignPN"));
  LabelNextPartNumber = NamedLabel(QStringLiteral("Next Part Number:"),
                                   QStringLiteral("LabelNextPartNumber"), Frame2);
  // The 2000000000 ceiling keeps the value within int32_t, the type SaveData and InitControls cast
  // it to.
  fpNextPartNumber = WholeNumberEdit(Frame2, QStringLiteral("fpNextPartNumber"), 2000000000);
  LabelNextPartNumber->setBuddy(fpNextPartNumber);
  auto* other = new QVBoxLayout(Frame2);
  other->addWidget(optProductDisplay[0]);
  other->addWidget(optProductDisplay[1]);
  other->addWidget(ckAutoAssignPN);
  auto* nextRow = new QHBoxLayout;
  nextRow->addSpacing(20);
  nextRow->addWidget(LabelNextPartNumber);
  nextRow->addWidget(fpNextPartNumber);
  nextRow->addStretch();
  other->addLayout(nextRow);

  cmdResetDataFormat = ResetButton(QStringLiteral("cmdResetDataFormat"), products);
  auto* productsLayout = new QVBoxLayout(products);
  productsLayout->addWidget(Frame1);
  productsLayout->addWidget(Frame2);
  productsLayout->addStretch();
  productsLayout->addLayout(ui::ButtonRow({}, {cmdResetDataFormat}));
  TabCtl->addTab(products, QStringLiteral("&Products"));

  // Transactions.
  auto* transactions = new QWidget(TabCtl);
  ckCheckInventoryLevel =
      new QCheckBox(QStringLiteral("Check physical inventory level before shipping product"), transactions);
  ckCheckInventoryLevel->setObjectName(QStringLiteral("ckCheckInventoryLevel"));
  auto* transactionsLayout = new QVBoxLayout(transactions);
  transactionsLayout->addWidget(ckCheckInventoryLevel);
  transactionsLayout->addStretch();
  TabCtl->addTab(transactions, QStringLiteral("&Transactions"));

  QHBoxLayout* buttons =
      ui::OkCancelRow(this, OKButton, QStringLiteral("OKButton"), CancelButton, QStringLiteral("CancelButton"));
  cmdApply = new QPushButton(QStringLiteral("Apply"), this);
  cmdApply->setObjectName(QStringLiteral("cmdApply"));
  cmdApply->setAutoDefault(false);
  // Apply goes after the OK and Cancel buttons in the same row.
  buttons->addWidget(cmdApply);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TabCtl);
  layout->addLayout(buttons);

  ConnectClicks(this, {{OKButton, &frmPreferences::OKButton_Click},
                       {cmdApply, &frmPreferences::cmdApply_Click},
                       {CancelButton, &frmPreferences::CancelButton_Click},
                       {cmdResetDataFormat, &frmPreferences::cmdResetDataFormat_Click},
                       {cmdResetNames, &frmPreferences::cmdResetNames_Click}});
  // Connected before LoadData, so a load that checks the box already enables the edit through this
  // slot.
  ConnectTrapped(ckAutoAssignPN, &QCheckBox::toggled, this, &frmPreferences::EnableNextPartNumber,
                 QStringLiteral("frmPreferences_EnableNextPartNumber"));
  ConnectTrapped(grdCustom, &ctl::GridControl::BeforeEdit, this, &frmPreferences::grdCustom_BeforeEdit,
                 QStringLiteral("frmPreferences_grdCustom_BeforeEdit"));

  ui::SetHelpContext(*this, kHelpContext);
  Updated = true;
  // Loads after all widgets and connections exist; the grid must be filled before its row heights
  // are measured below.
  LoadData();
  // The grid shows both columns and every row without scrolling.
  const int colsPx = static_cast<int>(ui::TwipsToPixelsX(2 * kNameColTwips));
  QTableView* view = grdCustom->view();
  // Header height plus 13 body rows at the default height; the frame on both sides and 2 extra
  // pixels are added to avoid scroll bars.
  const int rowsPx = view->horizontalHeader()->sizeHint().height() +
                     (kGridRows - 1) * view->verticalHeader()->defaultSectionSize();
  grdCustom->setMinimumSize(colsPx + 2 * view->frameWidth() + 2, rowsPx + 2 * view->frameWidth() + 2);
  ui::FixWindowSize(*this);
}

void frmPreferences::InitControls() {
  clsSystem& sys = gSystem();
  // Both radio captions use the current display name of the part-number field, so they follow a
  // renamed field.
  const QString partNo = ui::LiteralMnemonicText(gDB().PartNoDesc());
  optProductDisplay[0]->setText(QStringLiteral("Display Product Name first and then ") + partNo);
  optProductDisplay[1]->setText(QStringLiteral("Display ") + partNo + QStringLiteral(" first and then Product Name"));
  // Index 1 is the part-number-first button; SaveData stores the state of that same button.
  optProductDisplay[gDB().ProdPartNumberFirstGet() ? 1 : 0]->setChecked(true);
  ckAutoAssignPN->setChecked(sys.TrueFalse2ZeroOne(gDB().ProdAssignPartNumberGet()) == 1);
  ckCheckInventoryLevel->setChecked(sys.TrueFalse2ZeroOne(gDB().TranCheckInventoryLevelGet()) == 1);
  fpNextPartNumber->setLongValue(gDB().QueryNextPartNumber());
  // Read back from the edit rather than the query, so SaveData compares against exactly what the
  // control showed.
  m_nNextPartNumberShown = static_cast<int32_t>(fpNextPartNumber->LongValue());

  // Row 0 becomes the bold header row; LoadData adds the body rows.
  grdCustom->Clear();
  grdCustom->setCols(2);
  grdCustom->setEditable(ctl::flexEDKbdMouse);
  grdCustom->setTextMatrix(0, 0, QStringLiteral("Internal Name"));
  grdCustom->setTextMatrix(0, 1, QStringLiteral("Custom Display Name"));
  grdCustom->setColWidth(0, kNameColTwips);
  grdCustom->setColWidth(1, kNameColTwips);
  grdCustom->setColAlignment(1, ctl::flexAlignLeftCenter);
  grdCustom->setCell(ctl::flexcpFontBold, 0, 0, 0, grdCustom->Cols() - 1, true);
}

void frmPreferences::LoadData() {
  clsSystem& sys = gSystem();
  try {
    ui::ScopedHourglass hourglass;
    InitControls();
    int32_t row = 0;
    // The grid is sized before filling so every setTextMatrix below has a target row.
    grdCustom->setRows(kGridRows);
    // Each caption row is placed after the header, with its display name left empty for now.
    for (const NameRow& r : kNameRows) {
      sys.IncL(row);
      grdCustom->setTextMatrix(row, 0, QString::fromLatin1(r.caption));
      grdCustom->setTextMatrix(row, 1, QString());
      // Field rows store their code; an invalid QVariant marks rows that cannot be edited or
      // saved.
      grdCustom->setRowData(row, r.field ? QVariant(store::Code(*r.field)) : QVariant());
    }
    // Trims the grid to the last row written: with 13 captions after the header it has 14 rows.
    grdCustom->setRows(row + 1);
    for (int32_t r = 0; r < grdCustom->Rows(); ++r) {
      if (HasKey(r)) grdCustom->setTextMatrix(r, 1, gDB().CustomFieldName(FieldOf(r)));
    }
    // Row 1, the first field row, starts selected.
    sys.GridSelectRow(*grdCustom, 1);
    fpUnitDec->setLongValue(StoredNumber(kDecimalsUnits));
    fpPerUnitDec->setLongValue(StoredNumber(kDecimalsPerUnit));
    fpAmtDec->setLongValue(StoredNumber(kDecimalsAmounts));
    // Needed because setChecked sends no toggled signal when the box is already in that state, so
    // the edit's enabled state would not follow an unchecked box.
    EnableNextPartNumber();
  } catch (...) {
    rt::TrapError();
    sys.ShowError(QStringLiteral("frmPreferences_LoadData"));
  }
}

void frmPreferences::SaveData() {
  clsSystem& sys = gSystem();
  try {
    ui::ScopedHourglass hourglass;
    for (int32_t r = 0; r < grdCustom->Rows(); ++r) {
      if (HasKey(r)) gDB().SetCustomFieldName(FieldOf(r), grdCustom->TextMatrix(r, 1));
    }
    // The decimal settings are stored as the edits' text, and StoredNumber parses them back to
    // numbers on the next load.
    gDB().SetParamValue(kDecimalsUnits, fpUnitDec->Text());
    gDB().SetParamValue(kDecimalsPerUnit, fpPerUnitDec->Text());
    gDB().SetParamValue(kDecimalsAmounts, fpAmtDec->Text());
    gDB().ProdPartNumberFirstSet(optProductDisplay[1]->isChecked());
    gDB().ProdAssignPartNumberSet(sys.CK2TrueFalse(*ckAutoAssignPN));
    // Writing back the number as loaded would set back a counter that another copy
    // advanced meanwhile, and part numbers would be handed out twice.
    const auto next = static_cast<int32_t>(fpNextPartNumber->LongValue());
    // Example: the dialog showed 500 and the user kept 500, so nothing is written even if another
    // copy has since moved the counter to 510.
    if (next != m_nNextPartNumberShown) {
      gDB().SetNextPartNumber(next);
      m_nNextPartNumberShown = next;
    }
    // Errors are reported by ShowError and not rethrown, so callers go on as if the save finished.
    gDB().TranCheckInventoryLevelSet(sys.CK2TrueFalse(*ckCheckInventoryLevel));
  } catch (...) {
    rt::TrapError();
    sys.ShowError(QStringLiteral("frmPreferences_SaveData"));
  }
}

void frmPreferences::EnableNextPartNumber() {
  // A partially checked box also counts as on.
  const bool on = ckAutoAssignPN->checkState() != Qt::Unchecked;
  fpNextPartNumber->setEnabled(on);
  LabelNextPartNumber->setEnabled(on);
}

// Checks every field row's display name with UnstorableText, which gives an empty string for text
// that can be stored and otherwise a message built from the row's caption.
bool frmPreferences::CustomNamesFit() {
  clsSystem& sys = gSystem();
  for (int32_t r = 0; r < grdCustom->Rows(); ++r) {
    if (!HasKey(r)) continue;
    const QString why = sys.UnstorableText(grdCustom->TextMatrix(r, 1),
                                           QStringLiteral("the Custom Display Name of ") + grdCustom->TextMatrix(r, 0));
    if (!why.isEmpty()) {
      sys.GridSelectRow(*grdCustom, r);  // the message names the row in view
      ui::MsgBox(why, ui::vbExclamation);
      // Stops at the first bad row, so later rows are not checked until this one is corrected.
      return false;
    }
  }
  return true;
}

void frmPreferences::OKButton_Click() {
  // Nothing is saved and the dialog stays open while any name cannot be stored.
  if (!CustomNamesFit()) return;
  SaveData();
  Updated = true;
  accept();
}

void frmPreferences::cmdApply_Click() {
  // Same check as OK, but the dialog stays open after saving.
  if (!CustomNamesFit()) return;
  Updated = true;
  SaveData();
}

void frmPreferences::CancelButton_Click() { reject(); }

void frmPreferences::cmdResetDataFormat_Click() {
  const ui::ScopedHourglass hourglass;
  fpUnitDec->setLongValue(0);
  // Defaults: 0 decimals for units and amounts and 2 for per-unit cost or price; the next part
  // number and the inventory check are left as they are.
  fpPerUnitDec->setLongValue(2);
  fpAmtDec->setLongValue(0);
  optProductDisplay[0]->setChecked(true);
  // Unchecking sends toggled, so EnableNextPartNumber disables the next-number edit when the box
  // was checked.
  ckAutoAssignPN->setChecked(false);
}

void frmPreferences::cmdResetNames_Click() {
  const ui::ScopedHourglass hourglass;
  for (int32_t r = 0; r < grdCustom->Rows(); ++r) {
    // Only field rows are cleared; captions and heading rows stay.
    if (HasKey(r)) grdCustom->setTextMatrix(r, 1, QString());
  }
}

void frmPreferences::grdCustom_BeforeEdit(int row, int col, bool* cancel) {
  // Edits are allowed only in the display-name column of field rows; captions, headings and the
  // blank row cannot be edited.
  if (col == 0 || !HasKey(row)) *cancel = true;
}

// True only for rows to which LoadData gave a field code.
bool frmPreferences::HasKey(int row) const { return grdCustom->RowData(row).isValid(); }

store::CustomField frmPreferences::FieldOf(int row) const {
  // Call only where HasKey(row) is true, as every caller here does; otherwise toInt of the invalid
  // value would be cast into a field.
  return static_cast<store::CustomField>(grdCustom->RowData(row).toInt());
}
