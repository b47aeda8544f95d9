/*
 * Free functions behind the product commands: adding or editing a product through frmProduct,
 * deleting one after confirmation, checking that a product still exists, and opening the lookup
 * dialogs or the single product list window. The edit and lookup dialogs run modally over the hub
 * window and are read only after they close, through their OK flag. Functions that return a
 * product id use -1 for nothing chosen.
 */
#include "inventory/ProductCommands.h"

#include <QListWidget>
#include <QRect>
#include <algorithm>
#include <QLineEdit>

#include "database/clsDB.h"
#include "database/clsProd.h"
#include "database/store/Codes.h"
#include "inventory/frmLookupByPartNo.h"
#include "inventory/frmLookupProduct.h"
#include "inventory/frmProdList.h"
#include "inventory/frmProduct.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/WindowRegistry.h"
#include "services/MainWindowHub.h"
#include "services/clsSystem.h"

namespace inventory {

// Starts from an initialised blank record and ignores the returned id.
void NewProductFromMenu() {
  clsProd prod;
  prod.Init();
  AddEditNewProduct(prod);
}

// Returns the product id when the dialog closes with OK. It returns -1 when Init fails, on cancel,
// or when anything throws; a thrown error is trapped and reported.
int32_t AddEditNewProduct(clsProd& ProdInfo) {
  int32_t result = -1;
  try {
    clsDB& db = gDB();
    // adding is decided before the dialog runs, because nProdId is read again after the save.
    const bool adding = ProdInfo.nProdId <= 0;
    const bool assign = db.ProdAssignPartNumberGet();
    if (assign) db.AssignPartNumber(ProdInfo);
    frmProduct dlg(HubWindow());
    if (!dlg.Init(ProdInfo)) return result;
    ui::RunModal(dlg, HubWindow());
    if (dlg.m_bOK) {
      result = ProdInfo.nProdId;
      // The counter moves on only if the saved part number is still the one offered. With next
      // number 1005, keeping "1005" advances it; changing it to "A-7" leaves 1005 for the next
      // product.
      if (assign && ProdInfo.sPartNo == QString::number(db.QueryNextPartNumber())) db.IncrementNextPartNumber();
      // An open product list shows a product added from anywhere in the program.
      if (adding) {
        if (auto* list = qobject_cast<frmProdList*>(ui::FindByTag(QString::fromLatin1(frmProdList::kTag))))
          list->ShowStoredProduct(ProdInfo);
      }
    }
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmMain_AddNewProduct"));
  }
  return result;
}

// Returns whether a delete ran. An id of zero or below, or any answer other than Yes, returns
// false without touching the database. A product with transactions gets a stronger Yes/No/Cancel
// warning, and Yes there removes the product together with its transactions. Both prompts default
// to No.
bool DeleteProduct(int32_t nProductID, const QString& sProductName) {
  if (nProductID <= 0) return false;
  clsDB& db = gDB();
  if (db.ProductHasTransactions(nProductID)) {
    const QString text = QStringLiteral("There are inventory transactions recorded for '") + sProductName +
                         QStringLiteral("'") + gSystem().CR(2) +
                         QStringLiteral("To permanently delete this product, all transactions for this product must be "
                                        "deleted first. To PERMANENTLY DELETE the product AND all its inventory "
                                        "transactions, press YES.");
    if (ui::MsgBox(text, ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2,
                   QStringLiteral("Permanently Delete Product")) != ui::vbYes) {
      return false;
    }
    return db.DeleteProductAndTransactions(nProductID);
  }
  const QString text = QStringLiteral("Are you sure you want to permanently delete product '") + sProductName +
                       QStringLiteral("' from the database?");
  if (ui::MsgBox(text, ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QStringLiteral("Delete Product")) !=
      ui::vbYes) {
    return false;
  }
  return db.DeleteProduct(nProductID);
}

bool ProductStored(int32_t nProdId) { return gDB().ProductStored(nProdId); }

QString ProductGoneText() { return QStringLiteral("Record cannot be accessed or it no longer exists!"); }

// When the product is gone, the shared "no longer exists" message is shown before returning false.
bool ProductAccessible(int32_t nProdId) {
  if (ProductStored(nProdId)) return true;
  ui::MsgBox(ProductGoneText(), ui::vbExclamation);
  return false;
}

// The report caption is the selected search type's text followed by the typed text in quotes, so X
// and AB1 give "X 'AB1'". With no current item the caption starts with a space. Nothing is shown
// when there is no hub.
void LookupProduct() {
  frmLookupProduct dlg(HubWindow());
  ui::RunModal(dlg, HubWindow());
  if (!dlg.m_bOK) return;
  const QString typed = dlg.txtProd->text();
  const int32_t searchType = gSystem().lbGetItemID(*dlg.lstSearchType);
  QListWidgetItem* item = dlg.lstSearchType->currentItem();
  const QString caption =
      (item == nullptr ? QString() : item->text()) + QStringLiteral(" '") + typed + QStringLiteral("'");
  if (MainWindowHubInterface* hub = MainWindowHub()) hub->ShowFoundProductsRpt(searchType, typed, caption);
}

int32_t LookupProductByPartNo() {
  frmLookupByPartNo dlg(HubWindow());
  ui::RunModal(dlg, HubWindow());
  return dlg.m_OK ? dlg.m_ProductID : -1;
}

// Only one product list window is kept; an open one is raised instead of creating another. A new
// list is created without a parent and handed to the hub. Its parent frame is then fitted to the
// main window's area before Form_Load fills it.
void ShowProdList() {
  const QString tag = QString::fromLatin1(frmProdList::kTag);
  if (gSystem().IsFormLoaded(tag)) {
    gSystem().BringFormToTop(tag, 0);
    return;
  }
  MainWindowHubInterface* hub = MainWindowHub();
  if (hub == nullptr) return;
  auto* list = new frmProdList(nullptr);
  hub->ShowChild(*list);
  // Inside the room of the main window: as tall as it, no wider.
  QWidget* frame = list->parentWidget();
  if (frame != nullptr && frame->parentWidget() != nullptr) {
    const QRect room = frame->parentWidget()->rect();
    frame->setGeometry(room.x(), room.y(), std::min(frame->width(), room.width()), room.height());
  }
  list->Form_Load();
}

}  // namespace inventory
