// Deleting products, the look-up dialogs and the look-up command.

#include "inventory/ProductCommands.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "inventory/frmLookupByPartNo.h"
#include "inventory/frmLookupProduct.h"
#include "services/mdlRegistry.h"
#include "tests/inventory/ProdTestSupport.h"

namespace {

using prodtest::ProdTest;
using ui::test::Click;
using ui::test::SetText;
using ui::test::TextOf;

// Adds no members: AddProduct, AddReceive, Stored, prompts, runner and hub used below all come
// from ProdTest.
class ProductCommandsTest : public ProdTest {};

TEST_F(ProductCommandsTest, DeleteAsksAndDeletesTransactionsFirst) {
  const QString withTran =
      QStringLiteral("There are inventory transactions recorded for 'Bolt'\r\rTo permanently delete this product, all "
                     "transactions for this product must be deleted first. To PERMANENTLY DELETE the product AND all "
                     "its inventory transactions, press YES.");
  const QString plain = QStringLiteral("Are you sure you want to permanently delete product 'Bolt' from the database?");
  // Each case is one answer to the delete prompt. transactions says whether two receipts are
  // recorded first, which picks the long three-button question over the plain two-button one;
  // deleted is the expected outcome, and only vbYes deletes.
  struct Case {
    bool transactions;
    int answer;
    bool deleted;
  };
  const Case cases[] = {
      {true, ui::vbYes, true},  {true, ui::vbNo, false}, {true, ui::vbCancel, false},
      {false, ui::vbYes, true}, {false, ui::vbNo, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.transactions << "/" << c.answer);
    // Each round adds its own product, so the id checked below is never one an earlier round
    // deleted.
    const int32_t id = AddProduct(QStringLiteral("Bolt"), QStringLiteral("B"));
    if (c.transactions) {
      AddReceive(id, 3);
      AddReceive(id, 4);
    }
    // Clearing first makes Last() below the prompt this round raised, not one left from an earlier
    // case.
    prompts->Clear();
    prompts->Expect(c.transactions ? withTran : plain, c.answer);
    EXPECT_EQ(inventory::DeleteProduct(id, QStringLiteral("Bolt")), c.deleted);
    const ui::test::ShownPrompt& shown = prompts->Last();
    EXPECT_EQ(shown.title, c.transactions ? QStringLiteral("Permanently Delete Product") : QStringLiteral("Delete Product"));
    EXPECT_EQ(shown.buttons, c.transactions ? ui::vbYesNoCancel : ui::vbYesNo);
    // The second button, No in both Yes/No and Yes/No/Cancel, is the default.
    EXPECT_EQ(shown.defaultButton, 2);
    EXPECT_EQ(Stored(id), !c.deleted);
    // Yes removes the transactions with the product, while No and Cancel keep both, so the flag is
    // true only for a kept product that had receipts.
    EXPECT_EQ(gDB().ProductHasTransactions(id), c.transactions && !c.deleted);
  }
  // Id 0 names no product and shows no prompt: the last round left exactly one shown prompt after
  // its Clear, and the count is still one.
  EXPECT_FALSE(inventory::DeleteProduct(0, QStringLiteral("none")));
  EXPECT_EQ(prompts->Shown().size(), 1);
}

TEST_F(ProductCommandsTest, LookupByPartNoFindsTheWholeTrimmedNumber) {
  const int32_t hidden = AddProduct(QStringLiteral("Hidden"), QStringLiteral("HX-10"), true);
  AddProduct(QStringLiteral("Longer"), QStringLiteral("HX-100"));
  struct Case {
    const char* typed;
    int32_t found;  // -1: not found
  };
  const Case cases[] = {
      {"  hx-10 ", hidden},  // blanks cut, any case, hidden included
      {"HX-1", -1},          // never a prefix
      {"HX", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    frmLookupByPartNo dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Lookup Part Number"));
    EXPECT_EQ(dlg.lblPartNo->text(), QStringLiteral("Part Number:"));
    dlg.txtPartNo->setText(QLatin1String(c.typed));
    // The not-found message quotes the typed text between single quotes, e.g. 'HX-1' not found!
    if (c.found < 0) prompts->Expect(QStringLiteral("'") + QLatin1String(c.typed) + QStringLiteral("' not found!"));
    dlg.OKButton_Click();
    EXPECT_EQ(dlg.m_ProductID, c.found);
    // m_OK is set only when an id was found; a miss leaves it false and m_ProductID at -1.
    EXPECT_EQ(dlg.m_OK, c.found > 0);
    if (c.found < 0) {
      dlg.CancelButton_Click();
      EXPECT_EQ(dlg.m_ProductID, -1);
      EXPECT_FALSE(dlg.m_OK);
    }
  }
  // The hub's look-up hands back the product found, -1 when cancelled.
  runner->Then(QStringLiteral("frmLookupByPartNo"), [](QDialog& d) {
    // The lower-case text relies on the case-insensitive match checked above.
    SetText(d, QStringLiteral("txtPartNo"), QStringLiteral("hx-10"));
    Click(d, QStringLiteral("OKButton"));
  });
  // Then registers the script for the next frmLookupByPartNo the command opens, so each Then must
  // come before the call that opens the dialog.
  EXPECT_EQ(inventory::LookupProductByPartNo(), hidden);
  runner->Then(QStringLiteral("frmLookupByPartNo"), [](QDialog& d) { Click(d, QStringLiteral("CancelButton")); });
  EXPECT_EQ(inventory::LookupProductByPartNo(), -1);
}

TEST_F(ProductCommandsTest, LookupProductRemembersTheLastSearch) {
  // First opening: the name field, no text.
  {
    frmLookupProduct dlg;
    // With no search remembered yet, the dialog starts on kByName with an empty text box.
    EXPECT_EQ(gSystem().lbGetItemID(*dlg.lstSearchType), frmLookupProduct::kByName);
    EXPECT_TRUE(dlg.txtProd->text().isEmpty());
    // A blank text is refused and not remembered.
    dlg.txtProd->setText(QStringLiteral("   "));
    prompts->Expect(QStringLiteral("Enter the text to search for."));
    dlg.OKButton_Click();
    EXPECT_FALSE(dlg.m_bOK);
  }
  // The refused blank search wrote nothing to ProdSearch, which the next dialog would otherwise
  // load.
  EXPECT_TRUE(mdlRegistry::PrefGetString(QStringLiteral("ProdSearch")).isEmpty());

  runner->Then(QStringLiteral("frmLookupProduct"), [](QDialog& d) {
    auto* list = d.findChild<QListWidget*>(QStringLiteral("lstSearchType"));
    // lbSelectAtID picks the list row by its item id, not by its position, so the choice does not
    // depend on the row order.
    gSystem().lbSelectAtID(*list, frmLookupProduct::kByPartNo);
    SetText(d, QStringLiteral("txtProd"), QStringLiteral("abc"));
    Click(d, QStringLiteral("OKButton"));
  });
  inventory::LookupProduct();
  // The recorded hub call shows what the command passed on: the search type as a number, the text,
  // and a caption built from the field's label and the quoted text.
  EXPECT_EQ(hub->calls.last(), QStringLiteral("ShowFoundProductsRpt(1, abc, Part Number 'abc')"));

  {
    // Opened again: the text box has the focus, the remembered text selected.
    frmLookupProduct dlg;
    dlg.show();
    // processEvents lets the focus and selection set at show time take effect before they are
    // read.
    QApplication::processEvents();
    EXPECT_EQ(dlg.focusWidget(), dlg.txtProd);
    EXPECT_EQ(dlg.txtProd->text(), QStringLiteral("abc"));
    EXPECT_EQ(dlg.txtProd->selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(gSystem().lbGetItemID(*dlg.lstSearchType), frmLookupProduct::kByPartNo);
  }
  // An unknown field falls back to the name.
  mdlRegistry::PrefSaveLong(QStringLiteral("ProdSearchType"), 7);
  {
    frmLookupProduct dlg;
    EXPECT_EQ(gSystem().lbGetItemID(*dlg.lstSearchType), frmLookupProduct::kByName);
  }
  // Cancel reports nothing.
  const qsizetype calls = hub->calls.size();
  runner->Then(QStringLiteral("frmLookupProduct"), [](QDialog& d) { Click(d, QStringLiteral("CancelButton")); });
  inventory::LookupProduct();
  // Cancel adds no hub call, so the count is the same as before the call.
  EXPECT_EQ(hub->calls.size(), calls);
}

// The second call records no second ShowChild, and the window is registered under the PRODUCTLIST
// tag.
TEST_F(ProductCommandsTest, ShowProdListOpensOneWindow) {
  inventory::ShowProdList();
  inventory::ShowProdList();
  EXPECT_EQ(hub->calls.filter(QStringLiteral("ShowChild")), QStringList{QStringLiteral("ShowChild(frmProdList)")});
  EXPECT_TRUE(gSystem().IsFormLoaded(QStringLiteral("PRODUCTLIST")));
}

}  // namespace
