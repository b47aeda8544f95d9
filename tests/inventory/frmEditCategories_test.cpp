// The list editor.

#include "inventory/frmEditCategories.h"
#include "inventory/ListMgmt.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPushButton>

#include "platform/controls/ListViewControl.h"
#include "platform/ui/WindowRegistry.h"
#include "tests/inventory/ProdTestSupport.h"

namespace {

using prodtest::ProdTest;

class frmEditCategoriesTest : public ProdTest {
 protected:
  // The product groups list, checked against the products.
  void InitGroups(frmEditCategories& dlg) {
    dlg.Init(QStringLiteral("Edit Product Groups"), QStringLiteral("Product Groups"), store::ListType::kProductGroup,
             1060);
  }
  // List items are numbered from 1, as the loop bounds show, so Item(1) is the first row and
  // Count() the last.
  static QStringList Texts(const frmEditCategories& dlg) {
    QStringList texts;
    for (int i = 1; i <= dlg.lv->ListItems().Count(); ++i) texts << dlg.lv->ListItems().Item(i).Text();
    return texts;
  }
  // Selects the one item whose text matches and clears every other, then calls SetUI so the
  // buttons are recomputed for the new selection before a button handler runs.
  static void Select(frmEditCategories& dlg, const QString& text) {
    for (int i = 1; i <= dlg.lv->ListItems().Count(); ++i) {
      ctl::ListItem& item = dlg.lv->ListItems().Item(i);
      item.SetSelected(item.Text() == text);
    }
    dlg.SetUI();
  }
  // A deleted entry reads back as an empty text, which the delete tests use as their check.
  static QString StoredText(int32_t id) {
    DATA4* tb = nullptr;
    return gDB().GetCategoryDesc(id, tb);
  }
};

// Only the two entries of list type 1 show, in text order: Fasteners comes before Tools though it
// was added after, and Bins, of type 3, is left out.
TEST_F(frmEditCategoriesTest, LoadsItsListWithTheTimeInTheCaption) {
  AddCategory(QStringLiteral("Tools"), 1);
  AddCategory(QStringLiteral("Bins"), 3);
  AddCategory(QStringLiteral("Fasteners"), 1);
  frmEditCategories dlg;
  InitGroups(dlg);
  EXPECT_EQ(Texts(dlg), (QStringList{QStringLiteral("Fasteners"), QStringLiteral("Tools")}));
  // The caption is the title, " - ", and the current short date and time.
  EXPECT_EQ(dlg.windowTitle(),
            QStringLiteral("Edit Product Groups - ") + gSystem().CurrDateTimeShort());
  EXPECT_EQ(dlg.lv->ColumnHeaders().Item(1).Text(), QStringLiteral("Product Groups"));
  // With nothing selected only Delete is disabled; the other four buttons are enabled.
  EXPECT_FALSE(dlg.cmdDelete->isEnabled());
  for (QPushButton* b : {dlg.cmdNew, dlg.cmdDeleteAll, dlg.cmdPrint, dlg.cmdRefresh}) EXPECT_TRUE(b->isEnabled());
  // Choosing an entry with the keyboard enables it.
  dlg.show();
  dlg.lv->setFocus();
  QApplication::processEvents();
  // The key is sent to whatever child holds the focus, so the test stops here if nothing has it.
  ASSERT_NE(dlg.focusWidget(), nullptr);
  QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
  QApplication::sendEvent(dlg.focusWidget(), &down);
  EXPECT_NE(dlg.lv->SelectedItem(), nullptr);
  EXPECT_TRUE(dlg.cmdDelete->isEnabled());
}

TEST_F(frmEditCategoriesTest, NewEntriesAreNumberedOnForTheWholeRun) {
  frmEditCategories first;
  InitGroups(first);
  first.cmdNew_Click();
  ASSERT_EQ(first.lv->ListItems().Count(), 1);
  const ctl::ListItem& made = first.lv->ListItems().Item(1);
  EXPECT_EQ(made.Key(), QStringLiteral("N1000"));  // the counter did not exist yet
  EXPECT_TRUE(made.Selected());
  EXPECT_TRUE(first.cmdDelete->isEnabled());
  // The number after "Untitled " is read back rather than assumed, since the counter lasts for the
  // whole run; a new entry in the vendors list must then get n + 1.
  const int n = made.Text().mid(QStringLiteral("Untitled ").size()).toInt();
  ASSERT_GT(n, 0);
  EXPECT_EQ(made.Text(), QStringLiteral("Untitled %1").arg(n));
  // The new entry is stored at once under id 1000, matching its key N1000, with the text the list
  // shows.
  EXPECT_EQ(StoredText(1000), made.Text());

  frmEditCategories other;  // another list, another opening
  other.Init(QStringLiteral("Edit Product Vendors"), QStringLiteral("Product Vendors"), store::ListType::kVendor);
  other.cmdNew_Click();
  EXPECT_EQ(other.lv->ListItems().Item(1).Text(), QStringLiteral("Untitled %1").arg(n + 1));
}

TEST_F(frmEditCategoriesTest, RenameStoresTheTrimmedTextCutTo40) {
  const int32_t tools = AddCategory(QStringLiteral("Tools"), 1);
  AddCategory(QStringLiteral("Parts"), 1);
  const QString fortyFive = QStringLiteral("A") + QString(44, QLatin1Char('b'));
  struct Case {
    QString typed;
    bool cancelled;
    QString stored;
    QString refusal = {};  // the box shown, if any
  };
  // The cases run in order on one dialog and one entry, so each starts from the text the round
  // before left: blank is refused and Tools stays, "  Hand tools " stores Hand tools, the
  // 45-character text keeps "A" and 39 b's, Parts is taken though another entry has it, and the
  // refused character leaves Parts.
  const Case cases[] = {
      {QStringLiteral("   "), true, QStringLiteral("Tools")},
      {QStringLiteral("  Hand tools "), false, QStringLiteral("Hand tools")},
      {fortyFive, false, fortyFive.left(40)},
      {QStringLiteral("Parts"), false, QStringLiteral("Parts")},  // two entries may share a text
      // A character the table cannot hold: refused, the entry keeps its text.
      {QStringLiteral("\u0141\u00f3d\u017a"), true, QStringLiteral("Parts"),
       QStringLiteral("The character \"\u0141\" in Product Groups cannot be stored. Please remove or replace it.")},
  };
  frmEditCategories dlg;
  InitGroups(dlg);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    // The entry being renamed is found by its key N<id>, not by its text, because the text changes
    // each round.
    for (int i = 1; i <= dlg.lv->ListItems().Count(); ++i) {
      ctl::ListItem& item = dlg.lv->ListItems().Item(i);
      item.SetSelected(item.Key() == QStringLiteral("N%1").arg(tools));
    }
    if (!c.refusal.isEmpty()) prompts->Expect(c.refusal);
    // lv_AfterLabelEdit returns the text it stored, or no value when the edit is refused, and a
    // refusal must leave the stored text as it was.
    const std::optional<QString> taken = dlg.lv_AfterLabelEdit(c.typed);
    EXPECT_EQ(!taken, c.cancelled);
    if (taken) {
      EXPECT_EQ(*taken, c.stored);
    }
    EXPECT_EQ(StoredText(tools), c.stored);
  }
}

TEST_F(frmEditCategoriesTest, DeleteRefusesEntriesInUseAndAsksForTheOthers) {
  const int32_t tools = AddCategory(QStringLiteral("Tools"), 1);
  const int32_t parts = AddCategory(QStringLiteral("Parts"), 1);
  AddProduct(QStringLiteral("Hammer"), QStringLiteral("H"), false, -1, tools);
  frmEditCategories dlg;
  InitGroups(dlg);

  // Hammer uses Tools as its group, so Delete refuses with an exclamation box and Tools stays
  // stored.
  Select(dlg, QStringLiteral("Tools"));
  prompts->Expect(QStringLiteral("'Tools' is under use and cannot be deleted!"));
  dlg.cmdDelete_Click();
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
  EXPECT_EQ(StoredText(tools), QStringLiteral("Tools"));

  // No and Cancel run before Yes, so Parts is still there for each round until the last one
  // deletes it from both the table and the list.
  for (int answer : {ui::vbNo, ui::vbCancel, ui::vbYes}) {
    SCOPED_TRACE(answer);
    Select(dlg, QStringLiteral("Parts"));
    prompts->Expect(QStringLiteral("Are you sure you want to delete 'Parts'?"), answer);
    dlg.cmdDelete_Click();
    EXPECT_EQ(prompts->Last().title, QStringLiteral("Delete Confirmation"));
    EXPECT_EQ(prompts->Last().defaultButton, 2);
    EXPECT_EQ(StoredText(parts).isEmpty(), answer == ui::vbYes);
    EXPECT_EQ(Texts(dlg).contains(QStringLiteral("Parts")), answer != ui::vbYes);
  }
  // With its selected entry gone, Delete is disabled again.
  EXPECT_FALSE(dlg.cmdDelete->isEnabled());
}

// Delete ALL keeps the entries in use without a word; a deleted transaction that named
// an entry does not keep it. The others go all or none: one another user holds keeps
// them all, and the box names it.
TEST_F(frmEditCategoriesTest, DeleteAllRemovesWhatNothingRefersTo) {
  // Transaction categories are list type 2; Group, of type 1, belongs to another list and must
  // survive Delete ALL.
  const int32_t used = AddCategory(QStringLiteral("Used"), 2);
  const int32_t gone = AddCategory(QStringLiteral("Was used"), 2);
  const int32_t free = AddCategory(QStringLiteral("Free"), 2);
  AddCategory(QStringLiteral("Group"), 1);
  const int32_t prod = AddProduct(QStringLiteral("P"), QStringLiteral("P"));
  // Used is named by a live receipt of P; Was used is named only by Q's receipt, whose
  // transactions are deleted just below.
  AddReceive(prod, 1, used);
  const int32_t other = AddProduct(QStringLiteral("Q"), QStringLiteral("Q"));
  AddReceive(other, 1, gone);
  ASSERT_TRUE(gDB().DeleteProductTransactions(other));

  frmEditCategories dlg;
  dlg.Init(QStringLiteral("Edit Transaction Categories"), QStringLiteral("Transaction Categories"),
           store::ListType::kTranCategory);
  // Both No and Cancel leave all three entries of this list.
  for (int answer : {ui::vbNo, ui::vbCancel}) {
    prompts->Expect(QStringLiteral("Are you sure you want to delete ALL items in this list?"), answer);
    dlg.cmdDeleteAll_Click();
    EXPECT_EQ(Texts(dlg).size(), 3);
  }
  {
    // Another user (a second engine) holds the last entry.
    CODE4* other = d4init_v();
    DATA4* cat = d4open(other, QFile::encodeName(gDB().CategoryTable()).constData());
    // The second engine opens the same category table, seeks the row of Free through the rowid
    // tag, and locks that record.
    ASSERT_TRUE(cat != nullptr && d4tagSelect(cat, d4tag(cat, "rowid")) == 0 && d4seekDouble(cat, free) == 0);
    ASSERT_EQ(d4lock(cat, d4recNo(cat)), 0);
    // A single lock attempt makes the main engine give up on the held record at once.
    code4lockAttempts(gDB().CBEngine(), 1);
    prompts->Expect(QStringLiteral("Are you sure you want to delete ALL items in this list?"), ui::vbYes);
    // The box names the table and the locked id; since the deletes go all or none, Was used stays
    // as well and three rows remain.
    prompts->Expect(QStringLiteral("RECORD LOCKED: Unable to Delete from ") + gDB().CategoryTable() +
                    QStringLiteral("(id=%1) !").arg(free));
    dlg.cmdDeleteAll_Click();
    EXPECT_EQ(Texts(dlg).size(), 3) << "nothing deleted";
    // d4initUndo shuts the second engine down, which releases its lock before the final Delete
    // ALL.
    d4initUndo(other);
  }
  prompts->Expect(QStringLiteral("Are you sure you want to delete ALL items in this list?"), ui::vbYes);
  dlg.cmdDeleteAll_Click();
  EXPECT_EQ(prompts->Last().title, QStringLiteral("Delete ALL Confirmation"));
  // Only Used remains: Was used and Free are gone, and no box named Used.
  EXPECT_EQ(Texts(dlg), QStringList{QStringLiteral("Used")});
  const store::Table table = gDB().OpenTable(gDB().CategoryTable());
  DATA4* tb = table.get();
  // Group is looked up in list type 1, and an id above 0 shows that Delete ALL on type 2 left it
  // alone.
  EXPECT_EQ(gDB().CategoryIDGet(QStringLiteral("Group"), 1, tb) > 0, true);  // another list untouched
}

// The list's caption is the database's own name for it where there is one; the editor
// carries the list's tag and closes the other windows when asked.
TEST_F(frmEditCategoriesTest, ListMgmtShowsTheEditorTaggedAndCaptioned) {
  // The custom field parameter for catid in svltran.dbf gives the transaction categories list its
  // own name, so that editor's caption uses Reasons for the move.
  gDB().SetParamValue(gDB().MakeCustomFieldParamName(QStringLiteral("svltran.dbf"), QStringLiteral("catid")),
                      QStringLiteral("Reasons for the move"));
  struct Case {
    const inventory::ListDef& list;
    bool unload;
    QString title;
  };
  const Case cases[] = {
      {inventory::kProductVendors, true, QStringLiteral("Edit Product Vendors")},
      {inventory::kProductLocations, false, QStringLiteral("Edit Product Locations")},
      {inventory::kTransactionCategories, false, QStringLiteral("Edit Transaction Reasons for t")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list.tag);
    // A tagged widget plays another open window: with unload set ListMgmt closes it, otherwise it
    // stays and is unloaded here by hand.
    auto* stray = new QWidget;
    ui::SetTag(stray, QStringLiteral("STRAY"));
    QString tag, title;
    // The tag and caption are captured inside the script, while the dialog is still open, before
    // Close is clicked.
    runner->Then(QStringLiteral("frmEditCategories"), [&](QDialog& d) {
      tag = ui::Tag(&d);
      title = d.windowTitle();
      ui::test::Click(d, QStringLiteral("cmdClose"));
    });
    inventory::ListMgmt(c.list, c.unload);
    EXPECT_EQ(tag, QLatin1String(c.list.tag));
    // startsWith skips the date and time the caption ends with; for the transaction list only the
    // first 30 characters are compared.
    EXPECT_TRUE(title.startsWith(c.title)) << title.toStdString();
    EXPECT_EQ(gSystem().IsFormLoaded(QStringLiteral("STRAY")), !c.unload);
    if (!c.unload) ui::Unload(stray);
  }
}

}  // namespace
