/*
 * Maintains one lookup list, whose type is given to Init, in a report-style list view. The user
 * can add numbered "Untitled" entries, rename them in place, delete the selected entry or every
 * unused one, print the list and reload it. Init must run first: it stores the list type and the
 * caption that LoadData uses, sizes the single column and fills the view. Each item's key is "N"
 * followed by the entry's database id, which IdOf reads back. Database writes go through
 * AddUpdateItem and DeleteItem, which trap and report failures, and SetUI runs after each change
 * so Delete is enabled only while an item is selected.
 */
#include "inventory/frmEditCategories.h"

#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "database/clsDB.h"
#include "inventory/ProductCommands.h"
#include "platform/ui/WaitCursor.h"
#include "platform/controls/ListViewControl.h"
#include "platform/runtime/Error.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/HelpViewer.h"
#include "platform/ui/Prompt.h"
#include "platform/ui/Screen.h"
#include "services/TrappedSlot.h"
#include "services/clsSystem.h"

namespace {

// New entries of the whole run are numbered on: "Untitled 1", "Untitled 2", ...
int32_t g_untitled = 0;

// Drops the key's first character and parses the rest, so the key "N42" gives 42. A remainder that
// is not a number gives 0, as QString::toInt does.
int32_t IdOf(const ctl::ListItem& item) { return item.Key().mid(1).toInt(); }

}  // namespace

// The single column starts as "Categories" and Init renames it. Every click and list event goes
// through a trapped connection, named so that errors can be reported.
frmEditCategories::frmEditCategories(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmEditCategories"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setWindowTitle(QStringLiteral("Lookup List"));
  lv = new ctl::ListViewControl(this);
  lv->setObjectName(QStringLiteral("lv"));
  lv->SetView(ctl::lvwReport);
  lv->SetLabelEdit(ctl::lvwAutomatic);
  lv->ColumnHeaders().Add(0, {}, QStringLiteral("Categories"));
  cmdNew = ui::NamedButton(QStringLiteral("&New"), QStringLiteral("cmdNew"), this);
  cmdDelete = ui::NamedButton(QStringLiteral("&Delete SELECTED"), QStringLiteral("cmdDelete"), this);
  cmdDeleteAll = ui::NamedButton(QStringLiteral("Delete ALL"), QStringLiteral("cmdDeleteAll"), this);
  cmdPrint = ui::NamedButton(QStringLiteral("&Print"), QStringLiteral("cmdPrint"), this);
  cmdRefresh = ui::NamedButton(QStringLiteral("R&efresh"), QStringLiteral("cmdRefresh"), this);
  cmdClose = ui::NamedButton(QStringLiteral("Close"), QStringLiteral("cmdClose"), this);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(ui::kButtonSpacing);
  // Close comes after the stretch, so it sits apart at the bottom of the button column.
  for (QPushButton* b : {cmdNew, cmdDelete, cmdDeleteAll, cmdPrint, cmdRefresh}) buttons->addWidget(b);
  buttons->addStretch();
  buttons->addWidget(cmdClose);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(lv, 1);
  layout->addLayout(buttons);
  resize(460, 360);

  ConnectClicks(this, {{cmdNew, &frmEditCategories::cmdNew_Click},
                       {cmdDelete, &frmEditCategories::cmdDelete_Click},
                       {cmdDeleteAll, &frmEditCategories::cmdDeleteAll_Click},
                       {cmdPrint, &frmEditCategories::cmdPrint_Click},
                       {cmdRefresh, &frmEditCategories::cmdRefresh_Click},
                       {cmdClose, &frmEditCategories::cmdClose_Click}});
  ConnectTrapped(lv, &ctl::ListViewControl::Click, this, &frmEditCategories::SetUI,
                 QStringLiteral("frmEditCategories_SetUI"));
  ConnectTrapped(lv, &ctl::ListViewControl::SelectionChanged, this, &frmEditCategories::SetUI,
                 QStringLiteral("frmEditCategories_SetUI"));
  // An edit that fails keeps the entry's old text.
  lv->SetAfterLabelEdit([this](const QString& typed) {
    std::optional<QString> taken;
    // If the handler fails before it assigns, taken stays empty, and the edit is refused.
    Trapped(QStringLiteral("frmEditCategories_lv_AfterLabelEdit"), [&] { taken = lv_AfterLabelEdit(typed); });
    return taken;
  });
}

void frmEditCategories::Init(const QString& sWinCaption, const QString& lvCaption, store::ListType type,
                             int32_t nHelpContextID) {
  m_sWinCaption = sWinCaption;
  m_type = type;
  // A context id of 0 or less leaves the dialog without help.
  if (nHelpContextID > 0) ui::SetHelpContext(*this, nHelpContextID);
  // Forcing the layout first makes lv->width() the real laid-out width rather than the initial
  // default.
  layout()->activate();  // the list's width as laid out
  ctl::ColumnHeader& column = lv->ColumnHeaders().Item(1);
  column.SetText(lvCaption);
  // The column is the list's width in twips less 400, clamped at zero. For example, a list 4000
  // twips wide gets a 3600-twip column.
  column.SetWidth(std::max(0.0, ui::PixelsToTwipsX(lv->width()) - 400));
  LoadData();
  SetUI();
}

void frmEditCategories::LoadData() {
  gDB().LoadListView(*lv, m_type);
  // Each reload stamps the current date and time into the title, and cmdPrint_Click prints under
  // that title.
  setWindowTitle(m_sWinCaption + QStringLiteral(" - ") + gSystem().CurrDateTimeShort());
}

bool frmEditCategories::IsItemSelected() const {
  ctl::ListItem* item = nullptr;
  // Only the found/not-found result is used; the item pointer is discarded.
  return gSystem().LvGetSelectedItem(item, *lv);
}

void frmEditCategories::SetUI() { cmdDelete->setEnabled(IsItemSelected()); }

// Returns the id of the entry written, or -1. An empty description returns -1 without touching the
// database. An nID below 1 adds a new entry and returns AddListEntry's result; otherwise the entry
// is renamed and nID is returned on success. Exceptions are trapped, reported, and give -1.
int32_t frmEditCategories::AddUpdateItem(int32_t& nID, QString& sDesc) {
  if (sDesc.isEmpty()) return -1;
  try {
    if (nID < 1) return gDB().AddListEntry(sDesc, m_type);
    return gDB().SetListEntryText(nID, sDesc) ? nID : -1;
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmEditCategories_AddUpdateItem"));
    return -1;
  }
}

void frmEditCategories::UpdateDesc(int32_t& nID, QString& sDesc) { AddUpdateItem(nID, sDesc); }

// Refuses, with a message, an entry that is still referred to. Otherwise it asks with No as the
// default button, and any answer but Yes, Cancel included, returns false. On Yes it returns
// DeleteListEntry's result; exceptions are reported and give false.
bool frmEditCategories::DeleteItem(int32_t nID, const QString& sDesc) {
  try {
    if (gDB().ListEntryInUse(nID, m_type)) {
      ui::MsgBox(QStringLiteral("'") + sDesc + QStringLiteral("' is under use and cannot be deleted!"),
                 ui::vbExclamation);
      return false;
    }
    if (ui::MsgBox(QStringLiteral("Are you sure you want to delete '") + sDesc + QStringLiteral("'?"),
                   ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2,
                   QStringLiteral("Delete Confirmation")) != ui::vbYes) {
      return false;
    }
    return gDB().DeleteListEntry(nID);
  } catch (...) {
    rt::TrapError();
    gSystem().ShowError(QStringLiteral("frmEditCategories_DeleteItem"));
    return false;
  }
}

void frmEditCategories::cmdNew_Click() {
  // The counter advances even when the add fails, so that number is not used again during the run.
  ++g_untitled;
  QString desc = (QStringLiteral("Untitled ") + QString::number(g_untitled)).left(kMaxDesc);
  int32_t id = -1;
  // An id below 1 makes AddUpdateItem add rather than rename.
  id = AddUpdateItem(id, desc);
  if (id < 1) return;
  // The key is built in the same "N<id>" form that IdOf parses.
  ctl::ListItem& item = lv->ListItems().Add(0, QStringLiteral("N%1").arg(id), desc);
  // Items are numbered from 1. Every selection is cleared so that the new item is the only one
  // selected, and the label edit that follows renames it.
  for (int i = 1; i <= lv->ListItems().Count(); ++i) lv->ListItems().Item(i).SetSelected(false);
  item.SetSelected(true);
  item.EnsureVisible();
  SetUI();
  // The label edit starts only while the list is on screen.
  if (lv->isVisible()) {
    lv->setFocus();
    lv->StartLabelEdit();
  }
}

// Trims the typed text. Empty text or no selected item refuses the edit. Otherwise the text is cut
// to kMaxDesc and checked with StoredTextFits against the column's caption. The accepted text,
// trimmed and cut, is returned and becomes the item's label.
std::optional<QString> frmEditCategories::lv_AfterLabelEdit(const QString& newString) {
  QString text = newString.trimmed();
  ctl::ListItem* item = lv->SelectedItem();
  if (text.isEmpty() || item == nullptr) return std::nullopt;
  text = text.left(kMaxDesc);
  if (!gSystem().StoredTextFits(text, lv->ColumnHeaders().Item(1).Text())) return std::nullopt;
  // The rename goes to the entry of the currently selected item.
  int32_t id = IdOf(*item);
  UpdateDesc(id, text);
  return text;
}

void frmEditCategories::cmdDelete_Click() {
  ctl::ListItem* item = nullptr;
  if (!gSystem().LvGetSelectedItem(item, *lv)) return;
  // Scrolled into view before DeleteItem asks, so the user sees the entry the question names.
  item->EnsureVisible();
  if (DeleteItem(IdOf(*item), item->Text())) {
    // The row is removed only after DeleteItem reports that the database entry is gone.
    lv->ListItems().Remove(item->Index());
    SetUI();
  }
}

void frmEditCategories::cmdDeleteAll_Click() {
  if (ui::MsgBox(QStringLiteral("Are you sure you want to delete ALL items in this list?"),
                 ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2,
                 QStringLiteral("Delete ALL Confirmation")) != ui::vbYes) {
    return;
  }
  clsSystem& sys = gSystem();
  const ui::ScopedHourglass hourglass;
  try {
    // The referring tables are read once, not once per entry; the entries nothing
    // refers to go all or none.
    std::unordered_set<int32_t> inUse;
    // If the in-use ids cannot be read, nothing is deleted.
    if (gDB().ListIdsInUse(m_type, inUse)) {
      std::vector<int32_t> unused;
      const int count = lv->ListItems().Count();
      for (int i = 1; i <= count; ++i) {
        // Any id not found in inUse is collected for the single batch delete.
        const int32_t id = IdOf(lv->ListItems().Item(i));
        if (!inUse.contains(id)) unused.push_back(id);
      }
      gDB().DeleteListEntries(unused);
    }
  } catch (...) {
    rt::TrapError();
    sys.ShowError(QStringLiteral("frmEditCategories_DeleteSingleItem"));
  }
  // Reloads whether the deletion succeeded, was skipped or threw, so the view shows what the
  // database now holds.
  LoadData();
  SetUI();
}

void frmEditCategories::cmdPrint_Click() { gSystem().ListViewPrint_GetPrinter(*lv, windowTitle()); }

void frmEditCategories::cmdRefresh_Click() {
  LoadData();
  SetUI();
}

void frmEditCategories::cmdClose_Click() { reject(); }
