/*
 * Tests the preferences dialog against a new test database opened for each test. Some tests build
 * the dialog and read its controls directly. Others run it modally through Run, whose script
 * clicks buttons while it is shown, and then read what reached the database through Param and the
 * gDB accessors. StoreSettings seeds a distinct value for every setting, so a stored value can be
 * told apart from a default or an edited one. kFieldRows links each editable grid row to its
 * parameter key and is used both to seed the names and to check them.
 */
#include "shell/frmPreferences.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <functional>
#include <utility>

#include "platform/controls/GridControl.h"
#include "platform/controls/NumericEdit.h"
#include "platform/ui/HelpViewer.h"
#include "tests/database/DbTestSupport.h"

namespace {

using ui::test::Click;

// The ten field rows: grid row, caption and parameter key.
struct FieldRow {
  int row;
  const char* caption;
  const char* key;
};
// Rows 2 to 8 sit under the products heading in row 1 and rows 11 to 13 under the transactions
// heading in row 10. Rows 0, 1, 9 and 10 hold no field. Captions keep their two leading spaces
// because they are compared with the grid text exactly.
constexpr FieldRow kFieldRows[] = {
    {2, "  Part Number", "svlprod.dbf_partno"}, {3, "  Location", "svlprod.dbf_location"},
    {4, "  Group", "svlprod.dbf_groupid"},      {5, "  Custom 1", "svlprod.dbf_custom1"},
    {6, "  Custom 2", "svlprod.dbf_custom2"},   {7, "  Custom 3", "svlprod.dbf_custom3"},
    {8, "  Custom 4", "svlprod.dbf_custom4"},   {11, "  Notes", "svltran.dbf_notes"},
    {12, "  Category", "svltran.dbf_catid"},    {13, "  Account", "svltran.dbf_shipmethod"},
};

// Reads a stored parameter after the dialog has closed, to see what OK, Apply or a reset wrote.
QString Param(const char* key) { return gDB().GetParamValue(QString::fromLatin1(key)); }

class PreferencesTest : public dbtest::DbTest {
 protected:
  // The base setup must run before OpenNewDatabase, so each test starts from an empty database
  // where every name is blank and every default applies.
  void SetUp() override {
    DbTest::SetUp();
    OpenNewDatabase();
  }

  // Stores a recognisable value for every setting.
  static void StoreSettings() {
    for (const FieldRow& f : kFieldRows) {
      // Row 11 gets "Name 11", so each expected name can be worked out from the row number alone.
      gDB().SetParamValue(QString::fromLatin1(f.key), QStringLiteral("Name ") + QString::number(f.row));
    }
    gDB().SetParamValue(QStringLiteral("Decimals_Units"), QStringLiteral("3"));
    gDB().SetParamValue(QStringLiteral("Decimals_PerUnit"), QStringLiteral("4"));
    gDB().SetParamValue(QStringLiteral("Decimals_Amounts"), QStringLiteral("1"));
    gDB().ProdPartNumberFirstSet(true);
    gDB().ProdAssignPartNumberSet(true);
    gDB().TranCheckInventoryLevelSet(true);
    // Later checks expect QueryNextPartNumber to still return 5000 unless the dialog changed it.
    gDB().SetNextPartNumber(5000);
  }

  // Runs the dialog with `script` working it; the dialog's result.
  int Run(frmPreferences& dlg, std::function<void(frmPreferences&)> script) {
    // The script runs while the modal loop is showing the dialog, and RunModal returns the
    // dialog's result once the dialog closes.
    runner->Then(QStringLiteral("frmPreferences"),
                 [script](QDialog& d) { script(static_cast<frmPreferences&>(d)); });
    return ui::RunModal(dlg);
  }
};

TEST_F(PreferencesTest, ANewDatabaseShowsTheFieldRowsEmptyAndTheBuiltInCaptions) {
  frmPreferences dlg;
  // Updated is already true on construction, so a caller that does nothing still sees it set.
  EXPECT_TRUE(dlg.Updated);
  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Preferences"));
  EXPECT_EQ(ui::HelpContextOf(dlg), 1090);
  EXPECT_FALSE(dlg.windowIcon().isNull());
  // Header row 0 plus rows 1 to 13; column 0 holds the fixed caption and column 1 the custom name.
  ASSERT_EQ(dlg.grdCustom->Rows(), 14);
  ASSERT_EQ(dlg.grdCustom->Cols(), 2);
  EXPECT_EQ(dlg.grdCustom->TextMatrix(0, 0), QStringLiteral("Internal Name"));
  EXPECT_EQ(dlg.grdCustom->TextMatrix(0, 1), QStringLiteral("Custom Display Name"));
  EXPECT_TRUE(dlg.grdCustom->Cell(ctl::flexcpFontBold, 0, 1).toBool());
  EXPECT_EQ(dlg.grdCustom->ColWidth(1), 2300);
  EXPECT_EQ(dlg.grdCustom->TextMatrix(1, 0), QStringLiteral("Products & Inventory:"));
  EXPECT_EQ(dlg.grdCustom->TextMatrix(9, 0), QString());
  EXPECT_EQ(dlg.grdCustom->TextMatrix(10, 0), QStringLiteral("Transactions:"));
  // Only field rows carry RowData, and that is what separates them from heading and blank rows.
  for (const int section : {0, 1, 9, 10}) EXPECT_FALSE(dlg.grdCustom->RowData(section).isValid()) << section;
  for (const FieldRow& f : kFieldRows) {
    EXPECT_EQ(dlg.grdCustom->TextMatrix(f.row, 0), QString::fromLatin1(f.caption));
    EXPECT_TRUE(dlg.grdCustom->RowData(f.row).isValid());
    EXPECT_EQ(dlg.grdCustom->TextMatrix(f.row, 1), QString()) << f.key;
  }
  // The current row starts on the first section heading, not on the first editable row.
  EXPECT_EQ(dlg.grdCustom->Row(), 1);
  for (const ctl::NumericEdit* dec : {dlg.fpUnitDec, dlg.fpPerUnitDec, dlg.fpAmtDec}) {
    EXPECT_EQ(dec->Text(), QStringLiteral("0"));
  }
  EXPECT_EQ(dlg.optProductDisplay[0]->text(), QStringLiteral("Display Product Name first and then Part Number"));
  EXPECT_EQ(dlg.optProductDisplay[1]->text(), QStringLiteral("Display Part Number first and then Product Name"));
  EXPECT_TRUE(dlg.optProductDisplay[0]->isChecked());
  EXPECT_FALSE(dlg.ckAutoAssignPN->isChecked());
  EXPECT_FALSE(dlg.fpNextPartNumber->isEnabled());
  EXPECT_FALSE(dlg.LabelNextPartNumber->isEnabled());
  // The counter is shown even while auto-assign is off, with the control disabled.
  EXPECT_EQ(dlg.fpNextPartNumber->LongValue(), gDB().QueryNextPartNumber());
  EXPECT_FALSE(dlg.ckCheckInventoryLevel->isChecked());
  EXPECT_EQ(dlg.lblMsg->text(), QStringLiteral("TIP: This screen allows you to customize field names & column headings."));
  EXPECT_EQ(dlg.cmdResetNames->toolTip(), QStringLiteral("Revert to original values"));
  EXPECT_TRUE(dlg.OKButton->isDefault());
}

TEST_F(PreferencesTest, StoredSettingsAreShown) {
  StoreSettings();
  frmPreferences dlg;
  for (const FieldRow& f : kFieldRows) {
    EXPECT_EQ(dlg.grdCustom->TextMatrix(f.row, 1), QStringLiteral("Name ") + QString::number(f.row));
  }
  EXPECT_EQ(dlg.fpUnitDec->Text(), QStringLiteral("3"));
  EXPECT_EQ(dlg.fpPerUnitDec->Text(), QStringLiteral("4"));
  EXPECT_EQ(dlg.fpAmtDec->Text(), QStringLiteral("1"));
  // The second option's label uses the custom name of row 2: the stored "Name 2" takes the place
  // of "Part Number".
  EXPECT_EQ(dlg.optProductDisplay[1]->text(), QStringLiteral("Display Name 2 first and then Product Name"));
  EXPECT_TRUE(dlg.optProductDisplay[1]->isChecked());
  EXPECT_TRUE(dlg.ckAutoAssignPN->isChecked());
  EXPECT_TRUE(dlg.fpNextPartNumber->isEnabled());
  EXPECT_EQ(dlg.fpNextPartNumber->LongValue(), 5000);
  EXPECT_TRUE(dlg.ckCheckInventoryLevel->isChecked());
}

// Only the custom names of the field rows can be edited, and typing on any other cell
// changes nothing: no search moves to another row to edit it.
TEST_F(PreferencesTest, OnlyTheCustomNamesOfFieldRowsCanBeEdited) {
  StoreSettings();
  gDB().SetParamValue(QStringLiteral("svlprod.dbf_location"), QStringLiteral("Bin"));
  frmPreferences dlg;
  dlg.show();
  ctl::GridControl& grd = *dlg.grdCustom;
  QTableView& view = *grd.view();
  QStringList before;
  // Joining both columns with '|' lets one comparison catch a change to any caption or name in any
  // row.
  for (int row = 0; row < grd.Rows(); ++row) before << grd.TextMatrix(row, 0) + u'|' + grd.TextMatrix(row, 1);
  for (int row = 1; row < grd.Rows(); ++row) {
    for (int col = 0; col < 2; ++col) {
      SCOPED_TRACE(testing::Message() << row << "," << col);
      bool cancel = false;
      // The signal is emitted directly with a cancel flag. The dialog cancels every cell except
      // column 1 of a field row, so cell (9,1) is cancelled and cell (3,1) is not.
      emit grd.BeforeEdit(row, col, &cancel);
      // Matches the rows listed in kFieldRows.
      const bool fieldRow = row >= 2 && row != 9 && row != 10;
      EXPECT_EQ(cancel, !(fieldRow && col == 1));

      // Clears the view's accumulated keyboard-search text, so letters typed on the previous cell
      // don't join this cell's "Bx".
      view.keyboardSearch(QString());  // each cell's typing starts afresh, as after a pause
      grd.Select(row, col);
      QCoreApplication::sendPostedEvents(&grd);  // the view follows
      const auto editor = [&] { return view.indexWidget(view.currentIndex()); };
      // If an editor opened, the keys go to it; otherwise they go to the view, where a keyboard
      // search could jump to a row whose caption starts with the letters. The row check that
      // follows catches such a jump.
      for (const auto& [key, text] : {std::pair{Qt::Key_B, "B"}, std::pair{Qt::Key_X, "x"}}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QLatin1String(text));
        QApplication::sendEvent(editor() != nullptr ? editor() : static_cast<QWidget*>(&view), &press);
      }
      // An editor exists exactly when BeforeEdit did not cancel.
      EXPECT_EQ(editor() != nullptr, !cancel);
      EXPECT_EQ(grd.Row(), row);
      if (editor() != nullptr) {  // leave it unsaved
        // Escape closes the editor without keeping "Bx", so the snapshot still matches.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(editor(), &escape);
      }
      QStringList after;
      for (int r = 0; r < grd.Rows(); ++r) after << grd.TextMatrix(r, 0) + u'|' + grd.TextMatrix(r, 1);
      EXPECT_EQ(after, before);
    }
  }
}

// Tab from the names grid (from a cell or from a name being typed) goes on to the
// page's reset button, then to OK; Shift+Tab goes back to the tabs.
TEST_F(PreferencesTest, TabLeavesTheNamesGridForTheButtons) {
  struct Case {
    const char* what;
    bool editing;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    bool toButtons;  // else to the tabs
  };
  const Case cases[] = {
      {"Tab", false, Qt::Key_Tab, Qt::NoModifier, true},
      {"Tab while typing", true, Qt::Key_Tab, Qt::NoModifier, true},
      {"Shift+Tab", false, Qt::Key_Backtab, Qt::ShiftModifier, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frmPreferences dlg;
    dlg.show();
    // Makes the dialog the active window so that setFocus and the focus moves caused by Tab take
    // effect in it.
    QApplication::setActiveWindow(&dlg);
    QTableView& view = *dlg.grdCustom->view();
    // Selects the first editable cell; posted events are then flushed so the view's current index
    // follows before edit() uses it.
    dlg.grdCustom->Select(2, 1);
    QCoreApplication::sendPostedEvents(dlg.grdCustom);
    view.setFocus();
    QWidget* focus = &view;
    if (c.editing) {
      // Opens the editor on the current cell and gives it focus, so Tab starts from the editor
      // rather than from the view.
      view.edit(view.currentIndex());
      focus = view.indexWidget(view.currentIndex());
      ASSERT_NE(focus, nullptr);
      focus->setFocus();
    }
    // Shift+Tab is sent as Key_Backtab with the Shift modifier.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(focus, &press);
    QWidget* now = dlg.focusWidget();
    ASSERT_NE(now, nullptr);
    EXPECT_FALSE(dlg.grdCustom->isAncestorOf(now)) << now->objectName().toStdString();
    if (c.toButtons) {
      EXPECT_EQ(now, dlg.cmdResetNames);
      QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
      QApplication::sendEvent(now, &tab);
      EXPECT_EQ(dlg.focusWidget(), dlg.OKButton);
    } else {
      EXPECT_EQ(now, dlg.TabCtl->tabBar());
    }
  }
}

TEST_F(PreferencesTest, TheNumberEditsSpinWithinTheirRanges) {
  frmPreferences dlg;
  // Each decimals edit allows 0 to 4; the next part number allows 0 to 2000000000.
  const struct {
    ctl::NumericEdit* edit;
    int64_t max;
  } cases[] = {{dlg.fpUnitDec, 4}, {dlg.fpPerUnitDec, 4}, {dlg.fpAmtDec, 4}, {dlg.fpNextPartNumber, 2000000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.edit->objectName().toStdString());
    EXPECT_EQ(c.edit->Kind(), ctl::NumericKind::LongInteger);
    EXPECT_TRUE(c.edit->Spin());
    EXPECT_EQ(c.edit->MinValue(), rt::Currency(0));
    EXPECT_EQ(c.edit->MaxValue(), rt::Currency(c.max));
    // Typing past the maximum clamps: "5" in a decimals edit reads 4, and stepping up from 4 stays
    // at 4. "-1" reads 0, and stepping down from 0 stays at 0.
    c.edit->setText(QString::number(c.max + 1));
    EXPECT_EQ(c.edit->LongValue(), c.max);
    c.edit->stepBy(1);
    EXPECT_EQ(c.edit->LongValue(), c.max);
    c.edit->setText(QStringLiteral("-1"));
    EXPECT_EQ(c.edit->LongValue(), 0);
    c.edit->stepBy(-1);
    EXPECT_EQ(c.edit->LongValue(), 0);
  }
}

// What each way of closing leaves in the database, from the stored settings of
// StoreSettings and after changing the units' decimals to 2 and the first name.
TEST_F(PreferencesTest, OkAndApplyStoreEverythingAndCancelStoresNothingMore) {
  // Each case closes the dialog its own way; stored says whether the edits made before Run reach
  // the database. The Escape case gives an empty script and still expects Rejected.
  const struct {
    const char* name;
    std::function<void(frmPreferences&)> script;
    int result;
    bool stored;
  } cases[] = {
      {"OK", [](frmPreferences& d) { Click(d, QStringLiteral("OKButton")); }, QDialog::Accepted, true},
      {"a name the tables cannot hold",
       [this](frmPreferences& d) {
         // Row 3 is Location. Both OK and Apply refuse the name with the same prompt, which quotes
         // the row caption with its leading spaces; neither one stores anything or closes the
         // dialog.
         d.grdCustom->setTextMatrix(3, 1, QStringLiteral("Lieu \u2116"));
         for (const QString& button : {QStringLiteral("OKButton"), QStringLiteral("cmdApply")}) {
           // The expected message is queued before each click, because each refused save raises
           // its own prompt.
           prompts->Expect(QStringLiteral("The character \"\u2116\" in the Custom Display Name of ") +
                           d.grdCustom->TextMatrix(3, 0) + QStringLiteral(" cannot be stored. Please remove or replace it."));
           Click(d, button);
         }
         EXPECT_TRUE(d.isVisible());
         // After both refusals, Cancel leaves every stored value as StoreSettings wrote it.
         Click(d, QStringLiteral("CancelButton"));
       },
       QDialog::Rejected, false},
      {"Cancel", [](frmPreferences& d) { Click(d, QStringLiteral("CancelButton")); }, QDialog::Rejected, false},
      {"Escape", [](frmPreferences&) {}, QDialog::Rejected, false},
      {"Apply then Cancel",
       [](frmPreferences& d) {
         Click(d, QStringLiteral("cmdApply"));
         EXPECT_TRUE(d.isVisible());  // Apply keeps the dialog open
         Click(d, QStringLiteral("CancelButton"));
       },
       QDialog::Rejected, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings();
    frmPreferences dlg;
    dlg.Updated = false;  // (the caller sees True however it closes: set again by OK and Apply)
    // The edits change the unit decimals from 3 to 2 and the part-number name from "Name 2" to
    // "SKU", clear the inventory check, and switch the display back to name first.
    dlg.fpUnitDec->setText(QStringLiteral("2"));
    dlg.grdCustom->setTextMatrix(2, 1, QStringLiteral("SKU"));
    dlg.ckCheckInventoryLevel->setChecked(false);
    dlg.optProductDisplay[0]->setChecked(true);
    // "Apply then Cancel" returns Rejected, yet its values and Updated are stored because Apply
    // already saved them.
    EXPECT_EQ(Run(dlg, c.script), c.result);
    EXPECT_EQ(dlg.Updated, c.stored);
    EXPECT_EQ(Param("Decimals_Units"), c.stored ? QStringLiteral("2") : QStringLiteral("3"));
    EXPECT_EQ(Param("svlprod.dbf_partno"), c.stored ? QStringLiteral("SKU") : QStringLiteral("Name 2"));
    // StoreSettings set both flags and the dialog cleared both, so each flag is false exactly when
    // the edits were stored.
    EXPECT_EQ(gDB().TranCheckInventoryLevelGet(), !c.stored);
    EXPECT_EQ(gDB().ProdPartNumberFirstGet(), !c.stored);
    // Untouched settings are stored as they were shown.
    EXPECT_EQ(Param("Decimals_PerUnit"), QStringLiteral("4"));
    EXPECT_EQ(Param("svltran.dbf_shipmethod"), QStringLiteral("Name 13"));
    EXPECT_TRUE(gDB().ProdAssignPartNumberGet());
    // The counter is never touched, so saving leaves 5000 in place.
    EXPECT_EQ(gDB().QueryNextPartNumber(), 5000);
  }
}

// A reset button only refills its page's controls; the database changes only when OK follows.
TEST_F(PreferencesTest, ResetButtonsChangeOnlyTheControlsUntilStored) {
  const struct {
    const char* name;
    const char* reset;
    const char* close;
    bool formatStored;
    bool namesStored;
  } cases[] = {
      {"format, Cancel", "cmdResetDataFormat", "CancelButton", false, false},
      {"format, OK", "cmdResetDataFormat", "OKButton", true, false},
      {"names, Cancel", "cmdResetNames", "CancelButton", false, false},
      {"names, OK", "cmdResetNames", "OKButton", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings();
    frmPreferences dlg;
    Run(dlg, [&c](frmPreferences& d) {
      ASSERT_TRUE(Click(d, QString::fromLatin1(c.reset)));
      if (QString::fromLatin1(c.reset) == QLatin1String("cmdResetDataFormat")) {
        EXPECT_EQ(d.fpUnitDec->Text(), QStringLiteral("0"));
        EXPECT_EQ(d.fpPerUnitDec->Text(), QStringLiteral("2"));
        EXPECT_EQ(d.fpAmtDec->Text(), QStringLiteral("0"));
        EXPECT_TRUE(d.optProductDisplay[0]->isChecked());
        EXPECT_FALSE(d.ckAutoAssignPN->isChecked());
        EXPECT_FALSE(d.fpNextPartNumber->isEnabled());
        EXPECT_FALSE(d.LabelNextPartNumber->isEnabled());
        EXPECT_TRUE(d.ckCheckInventoryLevel->isChecked());  // not reset
        // The format reset leaves the counter value as shown, even though it disables the control.
        EXPECT_EQ(d.fpNextPartNumber->LongValue(), 5000);   // not reset
      } else {
        for (const FieldRow& f : kFieldRows) EXPECT_EQ(d.grdCustom->TextMatrix(f.row, 1), QString());
        EXPECT_EQ(d.grdCustom->TextMatrix(1, 0), QStringLiteral("Products & Inventory:"));
      }
      Click(d, QString::fromLatin1(c.close));
    });
    // A stored format reset gives 0/2/0; otherwise the seeded 3/4/1 remain.
    EXPECT_EQ(Param("Decimals_Units"), c.formatStored ? QStringLiteral("0") : QStringLiteral("3"));
    EXPECT_EQ(Param("Decimals_PerUnit"), c.formatStored ? QStringLiteral("2") : QStringLiteral("4"));
    EXPECT_EQ(Param("Decimals_Amounts"), c.formatStored ? QStringLiteral("0") : QStringLiteral("1"));
    EXPECT_EQ(gDB().ProdPartNumberFirstGet(), !c.formatStored);
    EXPECT_EQ(gDB().ProdAssignPartNumberGet(), !c.formatStored);
    EXPECT_TRUE(gDB().TranCheckInventoryLevelGet());
    EXPECT_EQ(gDB().QueryNextPartNumber(), 5000);
    for (const FieldRow& f : kFieldRows) {
      // After a names reset with OK, every key is stored as an empty string.
      EXPECT_EQ(Param(f.key), c.namesStored ? QString() : QStringLiteral("Name ") + QString::number(f.row));
    }
    if (c.namesStored) {
      // With the custom name empty, the part-number description falls back to the built-in
      // caption.
      EXPECT_EQ(gDB().PartNoDesc(), QStringLiteral("Part Number"));
    }
  }
}

// Another copy hands out part numbers while the dialog is open: saving without touching
// the next number must not set the counter back (the numbers since would come again).
TEST_F(PreferencesTest, TheNextPartNumberIsStoredOnlyWhenTheUserChangedIt) {
  // The dialog shows 5000. Two increments then hand out 5000 and 5001, leaving 5002. Leaving the
  // field alone, or typing 5000 back in, keeps 5002 because the field is compared with the value
  // shown, not with any edit history. Typing 7000 stores 7000.
  const struct {
    const char* name;
    int64_t typed;  // -1: left as shown
    int32_t expected;
  } cases[] = {
      {"left as shown", -1, 5002},
      {"changed", 7000, 7000},
      {"typed back to the number shown", 5000, 5002},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StoreSettings();
    frmPreferences dlg;
    ASSERT_EQ(dlg.fpNextPartNumber->LongValue(), 5000);
    // The increments stand in for another copy taking numbers while the dialog is open.
    EXPECT_EQ(gDB().IncrementNextPartNumber(), 5000);  // the other copy
    EXPECT_EQ(gDB().IncrementNextPartNumber(), 5001);
    Run(dlg, [&c](frmPreferences& d) {
      if (c.typed >= 0) d.fpNextPartNumber->setLongValue(c.typed);
      Click(d, QStringLiteral("OKButton"));
    });
    EXPECT_EQ(gDB().QueryNextPartNumber(), c.expected);
  }
  // After an Apply the number stored is the new starting point.
  StoreSettings();
  frmPreferences dlg;
  Run(dlg, [](frmPreferences& d) {
    d.fpNextPartNumber->setLongValue(6000);
    Click(d, QStringLiteral("cmdApply"));
    EXPECT_EQ(gDB().IncrementNextPartNumber(), 6000);
    Click(d, QStringLiteral("OKButton"));
  });
  EXPECT_EQ(gDB().QueryNextPartNumber(), 6001);
}

TEST_F(PreferencesTest, TheAutoAssignBoxEnablesTheNextNumber) {
  frmPreferences dlg;
  // A new database starts with the box unchecked, so three clicks turn it on, off and on again.
  for (const bool on : {true, false, true}) {
    dlg.ckAutoAssignPN->click();
    EXPECT_EQ(dlg.fpNextPartNumber->isEnabled(), on);
    EXPECT_EQ(dlg.LabelNextPartNumber->isEnabled(), on);
  }
}

TEST_F(PreferencesTest, TheTabsAreTheThreePages) {
  frmPreferences dlg;
  ASSERT_EQ(dlg.TabCtl->count(), 3);
  EXPECT_EQ(dlg.TabCtl->tabText(0), QStringLiteral("&Customize Field Names"));
  EXPECT_EQ(dlg.TabCtl->tabText(1), QStringLiteral("&Products"));
  EXPECT_EQ(dlg.TabCtl->tabText(2), QStringLiteral("&Transactions"));
  // The next-number edit lives on the Products page and the inventory check on the Transactions
  // page.
  EXPECT_TRUE(dlg.TabCtl->widget(1)->isAncestorOf(dlg.fpNextPartNumber));
  EXPECT_TRUE(dlg.TabCtl->widget(2)->isAncestorOf(dlg.ckCheckInventoryLevel));
}

}  // namespace
