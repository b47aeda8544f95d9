/*
 * A modal dialog that lists the transactions of one type, for one product or, when the product id
 * is below 1, for every product, so the user can pick one to edit or ask for a new one. Init
 * stores the product, type and prompt, then loads. Load walks the transaction table through
 * TranWalk, fills one grid row per matching record with texts cached by their source values, and
 * then numbers and sizes the columns. A heading click sorts the rows, or reloads them for the date
 * column. The two buttons set m_SelectedOperation, m_bOK and, for an edit, m_nSelectedTranID
 * before closing the dialog.
 */
#include "inventory/frmSelTransaction.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>
#include <unordered_map>

#include "database/TranWalk.h"
#include "database/clsDB.h"
#include "database/clsProductStats.h"
#include "database/store/Codes.h"
#include "database/store/Scans.h"
#include "platform/controls/GridControl.h"
#include "platform/controls/RowInView.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Format.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WaitCursor.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

using store::TranType;

namespace {

// Grid column indexes. kCols is the column count, and kNum is the fixed row-number column.
enum Col { kNum, kDate, kType, kProduct, kUnits, kCost, kNotes, kCategory, kCols };

struct ColumnSpec {
  const char* header;
  int width;  // twips
  int alignment;
};

// Indexed by Col. Each width is also the smallest width FitColumns leaves a column.
constexpr ColumnSpec kColumns[kCols] = {
    {"", 360, ctl::flexAlignLeftCenter},         {"Date", 1100, ctl::flexAlignLeftCenter},
    {"Type", 1000, ctl::flexAlignLeftCenter},    {"Product", 2000, ctl::flexAlignLeftCenter},
    {"Units", 1000, ctl::flexAlignRightCenter},   {"Cost", 1000, ctl::flexAlignRightCenter},
    {"Notes", 1500, ctl::flexAlignLeftCenter},   {"Category", 1500, ctl::flexAlignLeftCenter},
};

}  // namespace

frmSelTransaction::frmSelTransaction(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmSelTransaction"));
  setWindowTitle(QStringLiteral("Edit Selected Transaction or Record New Transaction"));
  // Removes the title-bar help button.
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  lblMsg = ui::PlainLabel(QString(), this);
  lblMsg->setObjectName(QStringLiteral("lblMsg"));
  lblMsg->setWordWrap(true);
  grd = new ctl::GridControl(this);
  grd->setObjectName(QStringLiteral("grd"));
  grd->setMinimumHeight(260);
  cmdEditSelTran = ui::NamedButton(QStringLiteral("&Selected Transaction"), QStringLiteral("cmdEditSelTran"), this);
  cmdNewTransaction = ui::NamedButton(QStringLiteral("New &Transaction"), QStringLiteral("cmdNewTransaction"), this);
  cmdCancel = ui::NamedButton(QStringLiteral("&Cancel"), QStringLiteral("cmdCancel"), this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(lblMsg);
  layout->addWidget(grd, 1);
  layout->addLayout(ui::ButtonRow({cmdEditSelTran, cmdNewTransaction}, {cmdCancel}));
  // The grid's Click reaches grd_Click, which only acts on heading clicks.
  ConnectTrapped(grd, &ctl::GridControl::Click, this, &frmSelTransaction::grd_Click,
                 QStringLiteral("frmSelTransaction_grd_Click"));
  ConnectClicks(this, {{cmdEditSelTran, &frmSelTransaction::cmdEditSelTran_Click},
                       {cmdNewTransaction, &frmSelTransaction::cmdNewTransaction_Click},
                       {cmdCancel, &frmSelTransaction::cmdCancel_Click}});
  // Starts false, so the dialog reports not OK unless it is closed through one of its two command
  // buttons.
  m_bOK = false;
  SetupGrid();
  // The formats are read once, here, and every later Load uses them.
  m_sUnitsFormat = gDB().DecimalsUnitsFormat();
  m_sPerUnitFormat = gDB().DecimalsPerUnitFormat();
}

// One fixed heading row and one fixed number column. Headings, widths and alignments all come from
// kColumns.
void frmSelTransaction::SetupGrid() {
  grd->setCols(kCols);
  grd->setRows(1);
  grd->setFixedRows(1);
  grd->setFixedCols(1);
  for (int c = 0; c < kCols; ++c) {
    grd->setTextMatrix(0, c, QLatin1String(kColumns[c].header));
    grd->setColWidth(c, kColumns[c].width);
    grd->setColAlignment(c, kColumns[c].alignment);
  }
  // Makes every cell of heading row 0, from column 0 to the last, bold.
  grd->setCell(ctl::flexcpFontBold, 0, 0, 0, kCols - 1, true);
  // The category combo list is attached only when the database is open.
  if (gDB().IsOpen()) {
    grd->setColComboList(kCategory, gDB().ListComboStr(store::ListType::kTranCategory));
  }
}

// Only the On Order and Allocate types relabel the edit button; any other type keeps its default
// label. Call this after construction, since it loads the rows at once.
void frmSelTransaction::Init(int32_t nProductID, int32_t udTranType, const QString& sPrompt) {
  m_nProductID = nProductID;
  m_udTranType = udTranType;
  if (udTranType == store::Code(TranType::kOnOrder)) {
    cmdEditSelTran->setText(QStringLiteral("&Selected 'On Order' Transaction"));
  } else if (udTranType == store::Code(TranType::kAllocate)) {
    cmdEditSelTran->setText(QStringLiteral("&Selected 'Allocate' Transaction"));
  }
  lblMsg->setText(sPrompt);
  LoadData();
}

void frmSelTransaction::LoadData() {
  // A product id of 0 or below means every product of the type.
  if (m_nProductID < 1) {
    LoadDataForALLProducts();
  } else {
    LoadDataForAProduct();
  }
}

void frmSelTransaction::LoadDataForAProduct() { Load(false); }
void frmSelTransaction::LoadDataForALLProducts() { Load(true); }

// The grid is cut to its heading row first, so a closed database or a failed walk returns leaving
// an empty list, without numbering or fitting.
void frmSelTransaction::Load(bool allProducts) {
  const ui::ScopedHourglass hourglass;
  grd->setRows(1);
  clsDB& db = gDB();
  if (!db.IsOpen()) return;
  TranWalk walk(db);
  if (!walk.ok()) return;
  try {
    store::TranScan& scan = walk.scan();
    const store::TranView& t = scan.row();
    // Texts already made, by what they were made from: rows repeat products, dates and
    // amounts, and making each text anew would cost most of the load.
    std::unordered_map<int32_t, QString> names;
    // Dates are keyed by DateKey, and units and costs by the raw currency value, so equal amounts
    // share one formatted text.
    QHash<uint64_t, QString> dates;
    QHash<int64_t, QString> units, costs;
    // Find-or-insert. The returned reference is used at once, before the next insert into the same
    // hash.
    const auto text = [](auto& made, const auto& key, const auto& make) -> const QString& {
      auto it = made.find(key);
      if (it == made.end()) it = made.insert(key, make());
      return *it;
    };
    grd->setRedraw(false);
    QStringList unreadableValues;  // "Transaction Id: N, FIELD", named once after the load
    // Reads the scan's current record through t and appends it as a new last row.
    const auto addRow = [&] {
      const int32_t prodId = t.ProdId();
      auto name = names.find(prodId);
      if (name == names.end()) {
        QString sName, sPartNo;
        // A product name is looked up only on the first row that uses its id.
        walk.ProductName(prodId, sName, sPartNo);
        name = names.emplace(prodId, db.MakeProductName(sName, sPartNo)).first;
      }
      const int row = grd->Rows();
      grd->setRows(row + 1);
      grd->setTextMatrix(row, kProduct, name->second);
      grd->setTextMatrix(row, kDate, text(dates, t.DateKey(), [&] {
        return gSystem().DBDateToDislayDate(t.Date(), QStringLiteral("Short Date"));
      }));
      grd->setTextMatrix(row, kType, db.GetTranTypeDesc(t.Type()));
      const QString unreadable = QLatin1String(kUnreadableText);
      // An empty optional means the stored units are not a number. The cell then shows
      // kUnreadableText, and the id and field are noted for the message after the load.
      const std::optional<rt::Currency> amount = t.UnitsAmount();
      if (!amount) unreadableValues << QStringLiteral("Transaction Id: %1, UNITS").arg(t.Id());
      grd->setTextMatrix(row, kUnits, !amount ? unreadable : text(units, amount->Raw(), [&] {
        return rt::Format(QVariant::fromValue(*amount), m_sUnitsFormat);
      }));
      const std::optional<rt::Currency> cost = t.UnitPriceAmount();
      if (!cost) unreadableValues << QStringLiteral("Transaction Id: %1, UNITPRC").arg(t.Id());
      grd->setTextMatrix(row, kCost, !cost ? unreadable : text(costs, cost->Raw(), [&] {
        return gSystem().FormatNonZero(*cost, m_sPerUnitFormat);
      }));
      grd->setTextMatrix(row, kNotes, gSystem().StrTruncate(t.Notes(), 80));
      grd->setTextMatrix(row, kCategory, gSystem().Minus1ToZero(t.CatId()));
      // The row data holds the transaction id. It moves with the row when sorted, and
      // cmdEditSelTran_Click reads it.
      grd->setRowData(row, t.Id());
    };
    // Along the tag of the product or of the type; when that tag is damaged, told once,
    // every row in record order.
    using By = store::TranScan::ByNumber;
    // The scan starts at the first record keyed by the type (all products) or by the product, or
    // at the first record of all. Each record is checked again for type and product, so records
    // reached beyond the matching ones are skipped.
    const auto rows = [&](bool recordOrder) {
      bool more = recordOrder    ? scan.All()
                  : allProducts ? scan.FirstWithNumber(By::kType, m_udTranType)
                                : scan.FirstWithNumber(By::kProduct, m_nProductID);
      for (; more; more = scan.Next())
        if (t.Type() == m_udTranType && (allProducts || t.ProdId() == m_nProductID)) addRow();
    };
    // Only an index-damage error leads to the full scan. Rows added so far and their unreadable
    // notes are dropped first, so nothing shows twice. Any other error goes to the outer catch.
    try {
      rows(false);
    } catch (const rt::VbError& e) {
      if (!store::IsIndexDamage(e.number())) throw;
      rt::TrapError();
      gSystem().ShowError(QStringLiteral("frmSelTransaction_LoadData"));
      grd->setRows(1);
      unreadableValues.clear();
      rows(true);
    }
    // One message covers the whole load. For example, with 2 entries it reads "2 values of the
    // transactions shown cannot be read:", names the table file, then lists both entries, one per
    // line.
    if (!unreadableValues.isEmpty()) {
      const qsizetype n = unreadableValues.size();
      ui::MsgBox((n == 1 ? QStringLiteral("1 value of the transactions shown cannot be read")
                         : QStringLiteral("%1 values of the transactions shown cannot be read").arg(n)) +
                     QStringLiteral(": ") + QFileInfo(db.TranTable()).fileName() +
                     QStringLiteral(" holds no number there. They show as \"") + QLatin1String(kUnreadableText) +
                     QStringLiteral("\".\n\n") + unreadableValues.join(QLatin1Char('\n')),
                 ui::vbExclamation);
    }
  } catch (...) {
    // Rows added before the failure stay, and they are still numbered, fitted and redrawn below.
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmSelTransaction_LoadData"));
  }
  // The numbers follow display order, 1 for the first row under the heading.
  ShowRowNums();
  FitColumns();
  grd->setRedraw(true);
}

// The row numbers and the short columns fit their widest text, the product column too
// up to half the screen; no column gets narrower than its own width. The grid is as wide
// as its columns as far as the screen has room, and scrolls sideways beyond.
void frmSelTransaction::FitColumns() {
  // AutoSize, then clamp between the column's own width and the larger of maxTwips and that width.
  // For example, own 2000, autosized 9000 and maximum 6000 give 6000.
  const auto fit = [this](int col, int maxTwips) {
    grd->AutoSize(col);
    const int own = kColumns[col].width;
    grd->setColWidth(col, std::clamp(grd->ColWidth(col), own, std::max(maxTwips, own)));
  };
  // The short columns have no upper bound.
  for (const int col : {kNum, kDate, kType, kUnits, kCost}) fit(col, std::numeric_limits<int>::max());
  // The remaining width on screen is the limit for both the product column and the whole grid.
  constexpr int kChromePx = 80;  // the dialog's frame and margins, the grid's scroll bar
  const int roomPx = ui::AvailableScreenWidth() - kChromePx;
  fit(kProduct, static_cast<int>(ui::PixelsToTwipsX(roomPx / 2)));
  int total = 0;
  for (int col = 0; col < kCols; ++col) total += grd->ColWidth(col);
  // The grid gets 24 pixels more than its columns, capped at the room on screen. For example,
  // columns of 700 px with 1200 px of room give 724.
  grd->setMinimumWidth(std::min(static_cast<int>(ui::TwipsToPixelsX(total)) + 24, roomPx));
}

void frmSelTransaction::ShowRowNums() {
  for (int r = 1; r < grd->Rows(); ++r) grd->setTextMatrix(r, kNum, QString::number(r));
}

void frmSelTransaction::grd_Click() {
  // Acts only on a heading click, with at least one data row below.
  if (grd->Rows() < 2 || grd->MouseRow() != 0) return;
  const int col = grd->MouseCol();
  if (col < 0 || col >= kCols) return;
  // Makes this column the sort key, with row 1 as the only selected row.
  grd->Select(1, col);
  // A Date click reloads the rows in the scan's order instead of sorting the date texts.
  if (col == kDate) {
    LoadData();
    return;
  }
  // One row selected: the sort takes every row, and only the first is highlighted after.
  grd->setSort(ctl::flexSortGenericAscending);
}

void frmSelTransaction::cmdEditSelTran_Click() {
  // A data row must be current.
  if (grd->Rows() < 2 || grd->Row() < 1) {
    ui::MsgBox(QStringLiteral("Please select a transaction first!"), ui::vbExclamation);
    return;
  }
  // The topmost row of a selection that spans several rows.
  const int row = std::min(grd->Row(), grd->RowSel());
  ctl::ShowRow(*grd, row);
  // 1 marks editing the selected transaction; cmdNewTransaction_Click sets 0 for a new one.
  m_SelectedOperation = 1;
  m_bOK = true;
  m_nSelectedTranID = grd->RowData(row).toInt();
  accept();
}

void frmSelTransaction::cmdNewTransaction_Click() {
  m_SelectedOperation = 0;
  m_bOK = true;
  accept();
}

void frmSelTransaction::cmdCancel_Click() { reject(); }

// Overriding reject also clears m_bOK when the dialog is closed with Esc or from the title bar.
void frmSelTransaction::reject() {
  m_bOK = false;
  QDialog::reject();
}
