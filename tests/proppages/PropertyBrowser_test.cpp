// The property browser as a host drives it: pages created from the page table, sited,
// given one or two list bars, activated offscreen, edited through the list and applied.

#include "proppages/PropertyBrowserPage.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <memory>

#include "platform/automation/ListBarAutomation.h"
#include "platform/com/Enum.h"
#include "platform/com/PageSite.h"
#include "platform/controls/ListBarModel.h"
#include "platform/ui/testing/TestPrompts.h"
#include "proppages/PageTable.h"
#include "tests/proppages/PageHost.h"

namespace qvp {
namespace {

using com::Ref;
using com::Variant;

// One list bar with two groups (the first with two items) and its automation face.
struct Bar {
  // Builds a model with two groups, "Files" holding the items "Open" and "Save" and then "Tools",
  // with group 1 current and one large icon. The tests read these back as CurrentGroup "1", a
  // LargeIcons count of 1 and Groups(1) captioned "Files". The optional tag goes through the
  // automation face, so it takes the same path a host's write would take.
  explicit Bar(const QString& tag = {}) {
    ctl::ListBarGroup& g = model.Groups().Add(0, QStringLiteral("g1"), QStringLiteral("Files"));
    g.ListItems().Add(0, QStringLiteral("i1"), QStringLiteral("Open"));
    g.ListItems().Add(0, QStringLiteral("i2"), QStringLiteral("Save"));
    model.Groups().Add(0, QStringLiteral("g2"), QStringLiteral("Tools"));
    model.SetCurrentGroup(1);
    model.LargeIcons().Add(QStringLiteral("k"), QImage(16, 16, QImage::Format_RGB32));
    if (!tag.isEmpty()) Put(ctl::kDispidTag, Variant::Text(tag));
  }
  // The automation object handed to the page in SetObjects; every read and write in these tests
  // goes through it.
  IDispatch* Object() const { return face.Object(); }
  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void. A failed read records the failure and returns an empty Variant.
  Variant Get(DISPID id) const {
    Variant v;
    EXPECT_EQ(com::GetProperty(Object(), id, v), S_OK);
    return v;
  }
  // A failed ASSERT here returns from Put only, so the calling test keeps running after the
  // failure is recorded.
  void Put(DISPID id, const Variant& v) const { ASSERT_EQ(com::PutProperty(Object(), id, v), S_OK); }

  // Declared before face, because members are built in declaration order and face is constructed
  // from model.
  ctl::ListBarModel model;
  ctl::ListBarAutomationHost face{model};
};

// Stands in for the list when a row is tested on its own. It counts MarkDirty calls, which the
// removal test checks, and runs a value dialog inline, reporting that it was accepted.
struct NoHost final : RowHost {
  void ExpansionChanged(CListBoxItem&) override {}
  void MarkDirty() override { ++dirty; }
  bool RunValueDialog(const std::function<void()>& run) override {
    run();
    return true;
  }
  QWidget* DialogOwner() override { return nullptr; }
  int dirty = 0;
};

// A host frame with one browser page.
class Host {
 public:
  // pageIndex picks the PageObjectTable entry: the tests use 0 for the flat list and 1 for the
  // categorized view. The site is set before any objects arrive, the order a real frame uses.
  explicit Host(int pageIndex) {
    EXPECT_EQ(PageObjectTable[pageIndex].create(nullptr, IID_IPropertyPage, page_.OutVoid()), S_OK);
    site_ = com::Create<com::FakePageSite, IPropertyPageSite>(IID_IPropertyPageSite);
    page_->SetPageSite(site_.get());
  }
  // Undoes the setup in reverse: deactivate only if Show activated the page, then drop the
  // objects, then the site.
  ~Host() {
    if (active_) page_->Deactivate();
    page_->SetObjects(0, nullptr);
    page_->SetPageSite(nullptr);
  }
  // A failed SetObjects returns at once, so the page is never activated and List() finds nothing.
  // A later Show on an active page only swaps the objects. active_ is set before Activate, so the
  // destructor still deactivates if Activate fails.
  HRESULT Show(std::vector<IUnknown*> objects) {
    const HRESULT hr = page_->SetObjects(static_cast<ULONG>(objects.size()), objects.data());
    if (FAILED(hr) || active_) return hr;
    const RECT rect{0, 0, 360, 300};
    active_ = true;
    return page_->Activate(&frame_, &rect, FALSE);
  }
  IPropertyPage* Page() const { return page_.get(); }
  // The list is found by object name among the frame's children; it is null until the page has
  // been activated.
  PropertyListView* List() { return frame_.findChild<PropertyListView*>(QStringLiteral("id1000")); }

  // Names as listed, in order.
  QStringList Names() { return test::RowNames(List()); }
  // A missing name records a non-fatal failure and returns -1. That yields an invalid model index,
  // so the caller's check fails instead of crashing the test.
  int IndexOf(const QString& name) {
    const int at = static_cast<int>(Names().indexOf(name));
    EXPECT_GE(at, 0) << name.toStdString();
    return at;
  }
  CListBoxItem* Row(const QString& name) { return List()->Model().Row(IndexOf(name)); }
  // The row's default action, as a double click on it runs it.
  void DoubleClick(const QString& name) {
    // Aims at the centre of the name column (column 0). Qt item views take mouse input on their
    // viewport, so the event goes there, with the global position mapped from the viewport.
    const QRect r = List()->visualRect(List()->Model().index(IndexOf(name), 0));
    QMouseEvent press(QEvent::MouseButtonDblClick, r.center(), List()->viewport()->mapToGlobal(r.center()),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(List()->viewport(), &press);
  }
  // Makes the value column of the row current and sends the Right key. KeyPress events go to the
  // list itself, not its viewport; the Left key collapses the row again.
  void Expand(const QString& name) {
    List()->setCurrentIndex(List()->Model().index(IndexOf(name), 1));
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QApplication::sendEvent(List(), &right);
  }
  // Types a text into the in-place editor and commits it with Enter.
  void Type(const QString& name, const QString& text) { test::EditRow(List(), name.toUtf8().constData(), text); }
  // Picks an entry of the drop-down list.
  void Pick(const QString& name, const QString& entry) {
    // Column 1 holds the value, whose editor is the drop-down named "id127".
    const QModelIndex at = List()->Model().index(IndexOf(name), 1);
    List()->setCurrentIndex(at);
    List()->edit(at);
    auto* combo = List()->findChild<QComboBox*>(QStringLiteral("id127"));
    ASSERT_NE(combo, nullptr) << name.toStdString();
    const int i = combo->findText(entry);
    ASSERT_GE(i, 0) << entry.toStdString();
    // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so the
    // signal is emitted by hand to make the row take the entry.
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    // Focus returns to the list before the editor is closed, as when a user leaves the drop-down.
    List()->setFocus();
    List()->closePersistentEditor(at);
    Settle();
  }

  // Closed editors are deleted, so the next edit finds its own.
  static void Settle() {
    QApplication::processEvents();
    // processEvents does not run the deferred deletes that deleteLater posts, so they are
    // delivered explicitly; otherwise findChild could still return a closed editor.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

 private:
  Ref<IPropertyPage> page_;
  Ref<IPropertyPageSite> site_;
  // Parent of the page's widgets while active; declared after page_, so it is destroyed before the
  // page it served.
  QWidget frame_;
  bool active_ = false;
};

// Rows come sorted by name, with each kind chosen from the property's type. Collection rows show
// no text. Tabs and SmallIcons are only checked for presence in the name list.
TEST(PropertyBrowser, OneControlListsEachReadablePropertyInItsRowKind) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  EXPECT_EQ(host.Names(), (QStringList{"Appearance", "BackColor", "CurrentGroup", "Enabled",
                                       "Groups", "LargeIcons", "Picture", "PictureFrames",
                                       "SmallIcons", "Tabs", "Tag"}));
  struct Case {
    const char* name;
    const char* kind;
    const char* value;
  };
  const Case cases[] = {
      {"Appearance", "CEnumProperty", "1 - lb3D"},   {"BackColor", "CColorProperty", "&H80000005&"},
      {"CurrentGroup", "CProperty", "1"},            {"Enabled", "CBoolProperty", "True"},
      {"Groups", "CCollectionProperty", ""},         {"Tag", "CProperty", ""},
      {"LargeIcons", "CCollectionProperty", ""},     {"Picture", "CPictureProperty", "(None)"},
      {"PictureFrames", "CProperty", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CListBoxItem* row = host.Row(QString::fromLatin1(c.name));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->ClassName(), c.kind);
    EXPECT_EQ(row->valueText, QString::fromLatin1(c.value));
  }
  // Reading the properties called no method: the image list still holds its picture.
  EXPECT_EQ(bar.model.LargeIcons().Count(), 1);
  // Right after Show, nothing counts as an edit yet.
  EXPECT_EQ(host.Page()->IsPageDirty(), S_FALSE);
}

// Covers the four ways a value changes: typing, picking from the drop-down, and a double click
// toggling a boolean. Typed "255" is shown in the colour format as &H000000FF& and written as UI4
// 0xFF.
TEST(PropertyBrowser, EditsMarkTheRowsAndApplyWritesThem) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  host.Type(QStringLiteral("Tag"), QStringLiteral("toolbox"));
  host.Type(QStringLiteral("BackColor"), QStringLiteral("255"));
  host.Pick(QStringLiteral("Appearance"), QStringLiteral("0 - lbFlat"));
  host.DoubleClick(QStringLiteral("Enabled"));
  struct Case {
    const char* name;
    const char* shown;
    DISPID id;
    Variant written;
  };
  const Case cases[] = {
      {"Tag", "toolbox", ctl::kDispidTag, Variant::Text(QStringLiteral("toolbox"))},
      {"BackColor", "&H000000FF&", ctl::kDispidBackColor, Variant::UI4(0xFF)},
      {"Appearance", "0 - lbFlat", ctl::kDispidAppearance, Variant::I4(ctl::kAppearanceFlat)},
      {"Enabled", "False", ctl::kDispidEnabled, Variant::Bool(false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(host.Row(QString::fromLatin1(c.name))->modified);
    EXPECT_EQ(host.Row(QString::fromLatin1(c.name))->valueText, QString::fromLatin1(c.shown));
    // While a row is modified, its name column shows the name followed by " *".
    EXPECT_EQ(host.List()->Model().data(host.List()->Model().index(host.IndexOf(c.name), 0),
                                        Qt::DisplayRole),
              QString::fromLatin1(c.name) + " *");
  }
  // The page is dirty before Apply and clean after it, and each row's mark clears once its value
  // has reached the control.
  EXPECT_EQ(host.Page()->IsPageDirty(), S_OK);
  EXPECT_EQ(host.Page()->Apply(), S_OK);
  EXPECT_EQ(host.Page()->IsPageDirty(), S_FALSE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(bar.Get(c.id).ToString(), c.written.ToString());
    EXPECT_FALSE(host.Row(QString::fromLatin1(c.name))->modified);
  }
  // The writes reached the model itself, which reports itself dirty.
  EXPECT_TRUE(bar.model.IsDirty());
}

// Each value typed or picked equals what is already shown: 2147483653 is 2^31 + 5, the colour
// shown as &H80000005&, and an empty Tag equals the empty shown text. None of them marks its row
// or the page.
TEST(PropertyBrowser, CommittingTheShownValueLeavesThePageClean) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  host.Type(QStringLiteral("BackColor"), QStringLiteral("2147483653"));  // &H80000005&
  host.Type(QStringLiteral("CurrentGroup"), QStringLiteral("1"));
  host.Type(QStringLiteral("Tag"), QString());
  host.Pick(QStringLiteral("Appearance"), QStringLiteral("1 - lb3D"));
  host.Pick(QStringLiteral("Enabled"), QStringLiteral("True"));
  for (const char* name : {"BackColor", "CurrentGroup", "Tag", "Appearance", "Enabled"})
    EXPECT_FALSE(host.Row(QString::fromLatin1(name))->modified) << name;
  EXPECT_EQ(host.Page()->IsPageDirty(), S_FALSE);
}

TEST(PropertyBrowser, ChangeNotificationsUpdateTheRows) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  // The row updates with no event processing in between, so this notification is handled during
  // the Put call.
  bar.Put(ctl::kDispidTag, Variant::Text(QStringLiteral("outside")));
  EXPECT_EQ(host.Row(QStringLiteral("Tag"))->valueText, "outside");
  // A collection change rebuilds the collection's rows; the open rows stay open and
  // the current row is found again.
  host.Expand(QStringLiteral("Groups"));
  host.Expand(QStringLiteral("Groups(1)"));
  host.List()->setCurrentIndex(host.List()->Model().index(host.IndexOf("Caption"), 1));
  bar.model.Groups().Item(1).SetCaption(QStringLiteral("Documents"));
  // The caption check is made only after pending events are processed.
  QApplication::processEvents();
  EXPECT_EQ(host.Row(QStringLiteral("Caption"))->valueText, "Documents");
  EXPECT_EQ(host.List()->CurrentRow()->name, "Caption");
  EXPECT_EQ(host.Page()->IsPageDirty(), S_FALSE);
}

// Levels run from Groups at 0 through Groups(1), ListItems and ListItems(2) to Text at 4. A member
// row opens into Index, Caption and ListItems, and a collection row opens into one row per member,
// named with a 1-based index.
TEST(PropertyBrowser, CollectionsExpandIntoMembersAndTheirProperties) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  const int rows = static_cast<int>(host.Names().size());
  host.Expand(QStringLiteral("Groups"));
  EXPECT_EQ(host.Names().mid(host.IndexOf("Groups") + 1, 2), (QStringList{"Groups(1)", "Groups(2)"}));
  host.Expand(QStringLiteral("Groups(1)"));
  const int member = host.IndexOf("Groups(1)");
  EXPECT_EQ(host.Names().mid(member + 1, 3), (QStringList{"Index", "Caption", "ListItems"}));
  host.Expand(QStringLiteral("ListItems"));
  EXPECT_EQ(host.Names().mid(host.IndexOf("ListItems") + 1, 2),
            (QStringList{"ListItems(1)", "ListItems(2)"}));
  host.Expand(QStringLiteral("ListItems(2)"));
  EXPECT_EQ(host.Row(QStringLiteral("Text"))->level, 4);
  auto* groups = dynamic_cast<CCollectionProperty*>(host.Row(QStringLiteral("Groups")));
  ASSERT_NE(groups, nullptr);
  // Groups(1), its 3 rows, ListItems(1), ListItems(2) and its 3 rows, Groups(2).
  EXPECT_EQ(groups->CountVisibleRows(), 10);
  // Collapsing and expanding again shows what was open before, counted afresh.
  host.List()->setCurrentIndex(host.List()->Model().index(host.IndexOf("Groups"), 1));
  // Left on the collection row collapses it, and the list returns to its first row count.
  // Expanding again adds back all 10 rows, so the nested members that were open stay open.
  QKeyEvent left(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
  QApplication::sendEvent(host.List(), &left);
  EXPECT_EQ(host.Names().size(), rows);
  host.Expand(QStringLiteral("Groups"));
  EXPECT_EQ(host.Names().size(), rows + 10);
}

// 40 extra groups make the expanded rows overflow a 200-pixel list. Expanding then scrolls so the
// Groups row is the top visible row (rowAt(0)), and it stays the current row.
TEST(PropertyBrowser, AnOpenedRowMovesUpWhenItsRowsDoNotFit) {
  Bar bar;
  for (int i = 0; i < 40; ++i) bar.model.Groups().Add(0, {}, QStringLiteral("G%1").arg(i));
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  host.List()->resize(300, 200);
  EXPECT_EQ(host.List()->rowAt(0), 0);
  host.Expand(QStringLiteral("Groups"));
  EXPECT_EQ(host.List()->rowAt(0), host.IndexOf("Groups"));
  EXPECT_EQ(host.List()->CurrentRow()->name, "Groups");
}

// The two controls hold different tags, so the shared Tag row is mixed and shows no text.
TEST(PropertyBrowser, TwoControlsShareRowsAndEachGetsTheWrites) {
  Bar first(QStringLiteral("one"));
  Bar second(QStringLiteral("two"));
  Host host(0);
  ASSERT_EQ(host.Show({first.Object(), second.Object()}), S_OK);
  auto* tag = dynamic_cast<CProperty*>(host.Row(QStringLiteral("Tag")));
  ASSERT_NE(tag, nullptr);
  EXPECT_TRUE(tag->mixed);
  EXPECT_EQ(host.List()->Model().data(host.List()->Model().index(host.IndexOf("Tag"), 1),
                                      Qt::DisplayRole),
            QString());
  // An empty editor on a mixed row changes nothing.
  host.Type(QStringLiteral("Tag"), QString());
  EXPECT_FALSE(tag->modified);
  // The Tag write is expected on both controls after Apply.
  host.Type(QStringLiteral("Tag"), QStringLiteral("both"));
  // A member row writes the member's property of the same member of each control.
  host.Expand(QStringLiteral("Groups"));
  host.Expand(QStringLiteral("Groups(2)"));
  host.Type(QStringLiteral("Caption"), QStringLiteral("Extras"));
  // Only Groups(2) of each control takes the new caption; Groups(1) and the current group are left
  // as they were.
  EXPECT_EQ(host.Page()->Apply(), S_OK);
  for (const Bar* bar : {&first, &second}) {
    EXPECT_EQ(bar->Get(ctl::kDispidTag).ToString(), "both");
    EXPECT_EQ(bar->model.Groups().Item(2).Caption(), "Extras");
    EXPECT_EQ(bar->model.Groups().Item(1).Caption(), "Files");
    EXPECT_EQ(bar->model.CurrentGroup(), 1);
  }
}

// With a single object both times, the page must tell the objects apart by identity, not by count.
TEST(PropertyBrowser, OtherObjectsOfTheSameCountAreReadAgain) {
  Bar first(QStringLiteral("one"));
  Bar second(QStringLiteral("two"));
  Host host(0);
  ASSERT_EQ(host.Show({first.Object()}), S_OK);
  EXPECT_EQ(host.Row(QStringLiteral("Tag"))->valueText, "one");
  IUnknown* other[] = {second.Object()};
  // Read again: S_FALSE; the same object once more: E_FAIL, the rows kept.
  EXPECT_EQ(host.Page()->SetObjects(1, other), S_FALSE);
  EXPECT_EQ(host.Row(QStringLiteral("Tag"))->valueText, "two");
  EXPECT_EQ(host.Page()->SetObjects(1, other), E_FAIL);
  EXPECT_EQ(host.Row(QStringLiteral("Tag"))->valueText, "two");
  // After the swap, edits go only to the object now shown; the first control keeps "one".
  host.Type(QStringLiteral("Tag"), QStringLiteral("changed"));
  EXPECT_EQ(host.Page()->Apply(), S_OK);
  EXPECT_EQ(first.Get(ctl::kDispidTag).ToString(), "one");
  EXPECT_EQ(second.Get(ctl::kDispidTag).ToString(), "changed");
}

// "9" is a number the control refuses (it has two groups); "big" is not a number at all. Each
// message is checked by its start only.
TEST(PropertyBrowser, AFailedWriteIsReportedAndTheRowReverts) {
  struct Case {
    const char* typed;
    const char* message;  // the start of it
  };
  // Refused by the control, in its own words; not a number at all.
  const Case cases[] = {{"9", "CurrentGroup : Invalid property value."},
                        {"big", "CurrentGroup : Invalid value."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Built before the Bar and the Host, so the fake prompts outlive both and catch any message
    // shown during teardown.
    ui::test::ScopedFakePrompts prompts;
    Bar bar;
    Host host(0);
    ASSERT_EQ(host.Show({bar.Object()}), S_OK);
    host.Type(QStringLiteral("CurrentGroup"), QString::fromLatin1(c.typed));
    prompts->ExpectContaining(QString::fromLatin1(c.message));
    EXPECT_EQ(host.Page()->Apply(), E_FAIL);
    EXPECT_EQ(prompts->Last().title, "Error Setting Property");
    // After the refused write, the row shows the control's value again, the model is unchanged,
    // and the page is clean.
    EXPECT_EQ(host.Row(QStringLiteral("CurrentGroup"))->valueText, "1");
    EXPECT_EQ(bar.model.CurrentGroup(), 1);
    // Nothing is left to apply.
    EXPECT_EQ(host.Page()->IsPageDirty(), S_FALSE);
  }
}

// Both controls refuse "9", so each can raise a prompt. Answering No stops after the first;
// answering Yes goes on to the second control, whose prompt asks the same question.
TEST(PropertyBrowser, AFailureWithSeveralControlsAsksWhetherToGoOn) {
  struct Case {
    const char* name;
    int answer;
    int prompts;
  };
  const Case cases[] = {{"stop after the first", ui::vbNo, 1}, {"go on", ui::vbYes, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::test::ScopedFakePrompts prompts;
    Bar first;
    Bar second;
    Host host(0);
    ASSERT_EQ(host.Show({first.Object(), second.Object()}), S_OK);
    host.Type(QStringLiteral("CurrentGroup"), QStringLiteral("9"));
    // Two answers are queued because at most two prompts can appear with two controls.
    prompts->Answer(c.answer).Answer(c.answer);
    EXPECT_EQ(host.Page()->Apply(), E_FAIL);
    ASSERT_EQ(prompts->Shown().size(), c.prompts);
    EXPECT_TRUE(prompts->Last().text.endsWith(
        "\n\nDo you wish to continue attempting to set this property for other controls?"));
    EXPECT_EQ(prompts->Last().buttons, ui::vbYesNo);
  }
}

// When dialog "107" runs, the callback double-clicks "Red" in its list "1002". The row then shows
// &H000000FF&, which is 255 once applied, and the page turns dirty from the dialog alone.
TEST(PropertyBrowser, TheButtonOfAColourRowOpensTheColourDialog) {
  ui::test::ScopedFakeModalRunner runner;
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  runner->Then(QStringLiteral("107"), [](QDialog& d) {
    auto* list = d.findChild<QListWidget*>(QStringLiteral("1002"));
    const auto red = list->findItems(QStringLiteral("Red"), Qt::MatchExactly);
    ASSERT_EQ(red.size(), 1);
    emit list->itemDoubleClicked(red[0]);
  });
  host.List()->RunButton(host.IndexOf("BackColor"));
  EXPECT_EQ(runner->Ran(), QStringList{"107"});
  EXPECT_EQ(host.Row(QStringLiteral("BackColor"))->valueText, "&H000000FF&");
  EXPECT_EQ(host.Page()->IsPageDirty(), S_OK);
  ASSERT_EQ(host.Page()->Apply(), S_OK);
  EXPECT_EQ(bar.Get(ctl::kDispidBackColor).ToString(), "255");
}

// The fake site answers none of the list bar's interfaces, so SetObjects fails with
// E_ACCESSDENIED. Show then returns before activating, and no list exists.
TEST(PropertyBrowser, ObjectsWithoutTheListBarInterfaceAreRefused) {
  auto site = com::Create<com::FakePageSite, IUnknown>(IID_IUnknown);
  Host host(0);
  EXPECT_EQ(host.Show({site.get()}), E_ACCESSDENIED);
  EXPECT_TRUE(host.Names().isEmpty());
}

// Page 1 groups rows under category headers; every list bar property falls under "Misc". Expanded,
// that gives the header plus 11 rows, 12 in all.
TEST(PropertyBrowser, CategorizedViewListsRowsUnderHeaders) {
  Bar bar;
  Host host(1);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  EXPECT_EQ(host.Names(), QStringList{"Misc"});
  host.Expand(QStringLiteral("Misc"));
  EXPECT_EQ(host.Names().size(), 12);
  EXPECT_EQ(host.Names()[1], "Appearance");
  // The left margin leaves one indent step, plus one pixel, for the header's level.
  EXPECT_EQ(host.List()->LeftMargin(), host.List()->IndentStep() + 1);
  host.Pick(QStringLiteral("Appearance"), QStringLiteral("0 - lbFlat"));
  EXPECT_EQ(host.Page()->Apply(), S_OK);
  EXPECT_EQ(bar.Get(ctl::kDispidAppearance).ToString(), "0");
  // The header stays open across the change notification's refresh.
  EXPECT_EQ(host.Names().size(), 12);
}

// Each case starts a fresh control and page. A printable key on a text row opens the editor
// "id125" seeded with that character, while Alt+letter opens nothing. On a boolean or enum row, a
// key picks the entry its text starts with, and a key matching no entry ("z") leaves the value.
// Delete on a colour row leaves its value unchanged.
TEST(PropertyBrowser, KeysOnTheList) {
  struct Case {
    const char* row;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers modifiers;
    const char* editorText;  // null: no editor opens
    const char* value;
  };
  const Case cases[] = {
      {"Tag", Qt::Key_X, "x", Qt::NoModifier, "x", ""},
      {"Tag", Qt::Key_A, "a", Qt::AltModifier, nullptr, ""},
      {"Enabled", Qt::Key_F, "f", Qt::NoModifier, nullptr, "False"},
      {"Enabled", Qt::Key_Z, "z", Qt::NoModifier, nullptr, "True"},
      {"Appearance", Qt::Key_0, "0", Qt::NoModifier, nullptr, "0 - lbFlat"},
      {"BackColor", Qt::Key_Delete, "", Qt::NoModifier, nullptr, "&H80000005&"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + c.text);
    Bar bar;
    Host host(0);
    ASSERT_EQ(host.Show({bar.Object()}), S_OK);
    host.List()->setCurrentIndex(host.List()->Model().index(host.IndexOf(c.row), 1));
    // The key text travels with the event, so "x" reaches the editor even though only Key_X is
    // named.
    QKeyEvent key(QEvent::KeyPress, c.key, c.modifiers, QString::fromLatin1(c.text));
    QApplication::sendEvent(host.List(), &key);
    auto* editor = host.List()->findChild<QLineEdit*>(QStringLiteral("id125"));
    if (c.editorText) {
      ASSERT_NE(editor, nullptr);
      EXPECT_EQ(editor->text(), QString::fromLatin1(c.editorText));
    } else {
      EXPECT_EQ(editor, nullptr);
    }
    EXPECT_EQ(host.Row(QString::fromLatin1(c.row))->valueText, QString::fromLatin1(c.value));
  }
}

TEST(PropertyBrowser, ReactivationReadsAgainAndListensAgain) {
  Bar bar;
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  // While deactivated, the page still holds its objects. The Put below happens with no list to
  // update, so the new value must be read on reactivation.
  ASSERT_EQ(host.Page()->Deactivate(), S_OK);
  bar.Put(ctl::kDispidTag, Variant::Text(QStringLiteral("meanwhile")));
  QWidget frame;
  const RECT rect{0, 0, 300, 200};
  ASSERT_EQ(host.Page()->Activate(&frame, &rect, FALSE), S_OK);
  auto* list = frame.findChild<PropertyListView*>(QStringLiteral("id1000"));
  ASSERT_NE(list, nullptr);
  // Scans the new frame's list by name, returning "(none)" if no Tag row exists.
  auto tag = [&] {
    for (int i = 0; i < list->Model().rowCount(); ++i)
      if (list->Model().Row(i)->name == "Tag") return list->Model().Row(i)->valueText;
    return QStringLiteral("(none)");
  };
  EXPECT_EQ(tag(), "meanwhile");
  // Checked with no event processing in between, so the reactivated page has subscribed to change
  // notifications again.
  bar.Put(ctl::kDispidTag, Variant::Text(QStringLiteral("heard")));
  EXPECT_EQ(tag(), "heard");
}

// An automation object whose "Children" hold one fresh object of the same kind, so the
// nesting never ends by itself.
class Node final : public com::ComObject<IDispatch> {
 public:
  STOVREL_COM_FORWARD_DISPATCH
  Node(IUnknown* outer, Ref<ITypeLib> types, bool collection)
      : ComObject(outer), types_(std::move(types)), collection_(collection) {
    // Collection objects take their type info from "Nodes" and element objects from "Node".
    dispatcher_.SetTypeInfo(com::FindTypeInfo(types_.get(), collection ? "Nodes" : "Node"));
    if (collection)
      dispatcher_.Getter(DISPID_NEWENUM, [this] {
        auto child = com::Create<Node, IDispatch>(IID_IDispatch, types_, false);
        return Variant::Unknown(com::EnumVariant::Over({Variant::Dispatch(child.get())}).get());
      });
    else
      dispatcher_.Getter(1, [this] {
        return Variant::Dispatch(com::Create<Node, IDispatch>(IID_IDispatch, types_, true).get());
      });
    // The hidden, "_"-named and indexed properties all answer reads too. When they are missing
    // from the list, that comes from the type walk, not from a failed read.
    for (DISPID id : {2, 3, 4, 6, 7})
      dispatcher_.Getter(id, [] { return Variant::Text(QStringLiteral("v")); });
    // Only property 6 has a putter, which matches the type info: "Shown" becomes an editable row
    // and "Fixed" a read-only one.
    dispatcher_.Putter(6, [](const VARIANT&) { return S_OK; });
    // Counts calls to the "Reset" method, so a test can tell whether listing the properties
    // invoked it.
    dispatcher_.On(5, INVOKE_FUNC, [this](com::Invocation&) {
      ++calls;
      return S_OK;
    });
  }
  int calls = 0;
  static Ref<ITypeLib> Types() {
    com::TypeLibBuilder b(com::MakeGuid("5A0C5B7A-61D2-4F8E-9A4B-7C2D1E6F0A35"), "Nodes", 1, 0);
    // The Node type is registered under the list bar's dispatch interface id, so the page takes an
    // element Node as a list bar.
    b.AddType(TKIND_DISPATCH, ctl::IID_DListBar, "Node")
        .Property(1, "Children", com::TypeRef::User("Nodes"), true)
        .Property(2, "_Secret", VT_BSTR)
        .Property(3, "Hidden", VT_BSTR, false, VARFLAG_FHIDDEN)
        .Function(4, "Indexed", INVOKE_PROPERTYGET, VT_BSTR, {com::Param{"i", VT_I4}})
        .Function(5, "Reset", INVOKE_FUNC, VT_VOID)
        .Function(6, "Shown", INVOKE_PROPERTYGET, VT_BSTR)
        .Function(6, "Shown", INVOKE_PROPERTYPUT, VT_VOID, {com::Param{"v", VT_BSTR}})
        .Function(7, "Fixed", INVOKE_PROPERTYGET, VT_BSTR);
    // The collection type lists only a hidden _NewEnum getter.
    b.AddType(TKIND_DISPATCH, com::MakeGuid("5A0C5B7B-61D2-4F8E-9A4B-7C2D1E6F0A35"), "Nodes")
        .Function(DISPID_NEWENUM, "_NewEnum", INVOKE_PROPERTYGET, VT_UNKNOWN, {}, FUNCFLAG_FHIDDEN);
    Ref<ITypeLib> types;
    b.Build(types.Out());
    return types;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    // Only element Nodes answer the list bar's interface id; collection objects answer IDispatch
    // alone.
    if (iid == IID_IDispatch || (!collection_ && iid == ctl::IID_DListBar)) return Face<IDispatch>();
    return nullptr;
  }

 private:
  Ref<ITypeLib> types_;
  bool collection_;
  com::Dispatcher dispatcher_;
};

TEST(PropertyBrowser, TheTypeWalkListsReadablePropertiesOnly) {
  auto root = com::Create<Node, IDispatch>(IID_IDispatch, Node::Types(), false);
  Host host(0);
  ASSERT_EQ(host.Show({root.get()}), S_OK);
  // No row for a name with "_", a hidden property, an indexed property or a method.
  EXPECT_EQ(host.Names(), (QStringList{"Children", "Fixed", "Shown"}));
  EXPECT_STREQ(host.Row(QStringLiteral("Fixed"))->ClassName(), "CPropertyRO");
  EXPECT_STREQ(host.Row(QStringLiteral("Shown"))->ClassName(), "CProperty");
  // Reading the properties called no method.
  EXPECT_EQ(static_cast<Node*>(root.get())->calls, 0);
}

// The walk follows the first member's first row at each level. Rows are sorted, so that row is
// "Children", and a level counts only when its collection holds a member. The chain of Nodes never
// ends, so the count shows the page stops at kMaxCollectionDepth.
TEST(PropertyBrowser, NestedCollectionsAreReadToABoundedDepth) {
  auto root = com::Create<Node, IDispatch>(IID_IDispatch, Node::Types(), false);
  Host host(0);
  ASSERT_EQ(host.Show({root.get()}), S_OK);
  int depth = 0;
  auto* children = dynamic_cast<CCollectionProperty*>(host.Row(QStringLiteral("Children")));
  while (children && children->MemberCount() > 0) {
    ++depth;
    const RowList& rows = children->Member(0).rows;
    children = rows.empty() ? nullptr : dynamic_cast<CCollectionProperty*>(rows[0].get());
  }
  EXPECT_EQ(depth, kMaxCollectionDepth);
}

// The container's wrapper around a control: a few extender properties kept here.
class Extender final : public com::ComObject<IDispatch> {
 public:
  STOVREL_COM_FORWARD_DISPATCH
  Extender(IUnknown* outer, Ref<ITypeLib> types) : ComObject(outer), types_(std::move(types)) {
    dispatcher_.SetTypeInfo(com::FindTypeInfo(types_.get(), "Extender"));
    // Bind runs in the constructor body, after the default member initializers have filled each
    // slot, so the first read sees these values.
    Bind(1, name);
    Bind(2, visible);
    Bind(3, top);
    Bind(4, align);
    Bind(5, index);
  }
  static Ref<ITypeLib> Types() {
    com::TypeLibBuilder b(com::MakeGuid("5A0C5B7C-61D2-4F8E-9A4B-7C2D1E6F0A35"), "Ext", 1, 0);
    b.AddType(TKIND_DISPATCH, com::MakeGuid("5A0C5B7D-61D2-4F8E-9A4B-7C2D1E6F0A35"), "Extender")
        .Property(1, "Name", VT_BSTR)
        .Property(2, "Visible", VT_BOOL)
        .Property(3, "Top", VT_I4)
        .Property(4, "Align", VT_I2)
        .Property(5, "Index", VT_I2);
    Ref<ITypeLib> types;
    b.Build(types.Out());
    return types;
  }
  // Public so the test can check what the page wrote. Index starts at -1, which the page shows as
  // an empty text.
  Variant name = Variant::Text(QStringLiteral("ListBar1"));
  Variant visible = Variant::Bool(true);
  Variant top = Variant::I4(120);
  Variant align = Variant::I2(1);
  Variant index = Variant::I2(-1);

 protected:
  void* FindInterface(REFIID iid) override {
    // Answers IDispatch and one further interface id with the same dispatch face.
    if (iid == IID_IDispatch || iid == com::MakeGuid("40A050A0-3C31-101B-A82E-08002B2B2337"))
      return Face<IDispatch>();
    return nullptr;
  }

 private:
  // The getter returns a copy of the slot, and the putter copies the incoming VARIANT into it,
  // keeping the caller's type. The lambdas hold a reference to the slot, which lives as long as
  // this object and its dispatcher.
  void Bind(DISPID id, Variant& slot) {
    dispatcher_.Getter(id, [&slot] { return slot; });
    dispatcher_.Putter(id, [&slot](const VARIANT& v) { return VariantCopy(slot.Out(), &v); });
  }
  Ref<ITypeLib> types_;
  com::Dispatcher dispatcher_;
};

// A site that hands out the extender.
class ExtenderSite final : public com::ComObject<IOleClientSite, IOleControlSite> {
 public:
  ExtenderSite(IUnknown* outer, IDispatch* extender) : ComObject(outer), extender_(extender) {}
  // Hands out the extender detached from a temporary Ref, so the caller holds its own pointer.
  HRESULT GetExtendedControl(IDispatch** out) override {
    *out = com::Ref<IDispatch>(extender_.get()).Detach();
    return S_OK;
  }

 protected:
  void* FindInterface(REFIID iid) override {
    if (iid == IID_IOleClientSite) return Face<IOleClientSite>();
    if (iid == IID_IOleControlSite) return Face<IOleControlSite>();
    return nullptr;
  }

 private:
  Ref<IDispatch> extender_;
};

// A list bar placed in a container: its own IOleObject gives the container's site; every
// other interface is the list bar's.
class Placed final : public com::ComObject<IOleObject> {
 public:
  Placed(IUnknown* outer, IDispatch* control, IOleClientSite* site)
      : ComObject(outer), control_(control), site_(site) {}
  // Only IOleObject and IUnknown are this object's own; every other query is forwarded to the list
  // bar. The page therefore sees a list bar that also answers for its container site.
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IOleObject || iid == IID_IUnknown) return ComObject::QueryInterface(iid, out);
    return control_->QueryInterface(iid, out);
  }
  // The test relies on the page reaching the extender through this site.
  HRESULT GetClientSite(IOleClientSite** out) override {
    *out = com::Ref<IOleClientSite>(site_.get()).Detach();
    return S_OK;
  }
  HRESULT DoVerb(LONG, MSG*, IUnknown*, LONG, HWND, const RECT*) override { return E_NOTIMPL; }

 protected:
  void* FindInterface(REFIID iid) override { return iid == IID_IOleObject ? Face<IOleObject>() : nullptr; }

 private:
  Ref<IDispatch> control_;
  Ref<IOleClientSite> site_;
};

// The extender's Name shows as "(Name)". Each extender row keeps its category, and an extender row
// refreshes after a write. The enum on the VT_I2 Align property is written back still as VT_I2.
TEST(PropertyBrowser, ExtenderPropertiesAreListedAndWrittenToTheExtender) {
  Bar bar;
  auto extender = com::Create<Extender, IDispatch>(IID_IDispatch, Extender::Types());
  auto site = com::Create<ExtenderSite, IOleClientSite>(IID_IOleClientSite, extender.get());
  auto placed = com::Create<Placed, IOleObject>(IID_IOleObject, bar.Object(), site.get());
  auto* ext = static_cast<Extender*>(extender.get());
  struct Case {
    const char* name;
    const char* kind;
    const char* value;
    LONG category;
  };
  const Case cases[] = {{"(Name)", "CProperty", "ListBar1", PROPCAT_Misc},
                        {"Visible", "CBoolProperty", "True", PROPCAT_Behavior},
                        {"Top", "CProperty", "120", PROPCAT_Position},
                        {"Align", "CEnumProperty", "1 - AlignTop", PROPCAT_Position},
                        {"Index", "CProperty", "", PROPCAT_Misc}};
  Host host(0);
  ASSERT_EQ(host.Show({placed.get()}), S_OK);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* row = dynamic_cast<CProperty*>(host.Row(QString::fromLatin1(c.name)));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->ClassName(), c.kind);
    EXPECT_EQ(row->valueText, QString::fromLatin1(c.value));
    EXPECT_EQ(row->GetCategory(), c.category);
    EXPECT_TRUE(row->Refreshes());
  }
  // "(Name)" sorts by its shown text.
  EXPECT_EQ(host.Names().first(), "(Name)");
  host.Type(QStringLiteral("(Name)"), QStringLiteral("Bar2"));
  host.Pick(QStringLiteral("Align"), QStringLiteral("3 - AlignLeft"));
  ASSERT_EQ(host.Page()->Apply(), S_OK);
  EXPECT_EQ(ext->name.ToString(), "Bar2");
  EXPECT_EQ(ext->align.ToString(), "3");
  EXPECT_EQ(ext->align.Type(), VT_I2);
  // The extender writes land on the extender only; the list bar's own Tag stays empty.
  EXPECT_EQ(bar.Get(ctl::kDispidTag).ToString(), "");
}

// --- rows on their own ---

TEST(PropertyRows, CustomEnumerationReadsAndWritesThroughTheControl) {
  // The strings and custom enumeration come from the control itself; the entries are built from
  // its group captions, numbered from 1.
  Bar bar;
  auto strings = com::QueryAs<ctl::IListBarPropertyStrings>(bar.Object(),
                                                           ctl::IID_IListBarPropertyStrings);
  auto enumeration = com::QueryAs<ctl::IListBarCustomEnum>(bar.Object(), ctl::IID_IListBarCustomEnum);
  CCustomEnumProperty row(ctl::kDispidCurrentGroup, 0, bar.Object(), false, strings, enumeration, 1);
  ASSERT_TRUE(row.RefreshValues());
  EXPECT_EQ(row.Entries(), (QStringList{"1 - Files", "2 - Tools"}));
  EXPECT_EQ(row.valueText, "1 - Files");
  EXPECT_TRUE(row.SetText(QStringLiteral("2 - Tools")));
  EXPECT_EQ(row.Apply(bar.Object()), S_OK);
  EXPECT_EQ(bar.model.CurrentGroup(), 2);
  // A custom enumeration row does not merge, even with itself, so it cannot be shared across
  // several controls.
  EXPECT_FALSE(row.MergeWith(row));
}

TEST(PropertyRows, ComboRowsStepThroughTheirSuggestions) {
  // The row starts empty. Each default action steps to the next suggestion and wraps from the last
  // to the first: empty, then Red, Green, Red.
  CComboProperty row(1, 0, nullptr, false, {QStringLiteral("Red"), QStringLiteral("Green")});
  row.vt = VT_BSTR;
  row.SetValue(Variant::Text(QString()).Get());
  NoHost host;
  const char* expected[] = {"Red", "Green", "Red"};
  for (const char* text : expected) {
    row.DoDefault(host);
    EXPECT_EQ(row.valueText, QString::fromLatin1(text));
  }
  EXPECT_TRUE(row.SetText(QStringLiteral("Blue")));  // free text is allowed
  EXPECT_FALSE(row.MergeWith(row));
}

// Removing index 5 of 4 members is refused. Removing member 2 marks dirty once and renumbers the
// rest: members Tabs(1..3) keep captions Tab 1, Tab 3 and Tab 4, with Index rows 1 to 3.
TEST(PropertyRows, RemovingAMemberRenumbersTheLaterOnes) {
  Bar bar;
  for (int i = 1; i <= 4; ++i) bar.model.Tabs().Add(0, {}, QStringLiteral("Tab %1").arg(i));
  Host host(0);
  ASSERT_EQ(host.Show({bar.Object()}), S_OK);
  auto* tabs = dynamic_cast<CCollectionProperty*>(host.Row(QStringLiteral("Tabs")));
  ASSERT_NE(tabs, nullptr);
  NoHost rows;
  EXPECT_FALSE(tabs->RemoveItem(rows, 5));
  ASSERT_TRUE(tabs->RemoveItem(rows, 2));
  EXPECT_EQ(rows.dirty, 1);
  EXPECT_EQ(bar.model.Tabs().Count(), 3);
  ASSERT_EQ(tabs->MemberCount(), 3);
  for (int m = 0; m < 3; ++m) {
    const CExpandableCollectionItem& member = tabs->Member(m);
    EXPECT_EQ(member.name, QStringLiteral("Tabs(%1)").arg(m + 1));
    EXPECT_EQ(member.rows[0]->name, "Index");
    EXPECT_EQ(member.rows[0]->valueText, QString::number(m + 1));
    EXPECT_EQ(member.rows[1]->valueText, QStringLiteral("Tab %1").arg(m == 0 ? 1 : m + 2));
  }
}

TEST(PropertyRows, EnumerationsFindTheirEntryByValue) {
  // The entries are sparse values 0, 4 and 8, so the row must match by value, not by position.
  CEnumProperty row(1, 0, nullptr, false,
                    {{0, QStringLiteral("0 - None")}, {4, QStringLiteral("4 - Some")},
                     {8, QStringLiteral("8 - All")}});
  row.vt = VT_I2;
  struct Step {
    const char* action;
    LONG input;
    const char* text;
    LONG written;
  };
  // Stepping from 8 wraps to 0, then moves to 4. Setting 3, which has no entry, shows and writes
  // 4. Every value read back keeps the row's VT_I2 type.
  const Step steps[] = {{"set", 8, "8 - All", 8}, {"step", 0, "0 - None", 0},
                        {"step", 0, "4 - Some", 4}, {"set", 3, "4 - Some", 4}};
  NoHost host;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(s.action) + " " + std::to_string(s.input));
    if (std::string(s.action) == "set")
      row.SetValue(Variant::I4(s.input).Get());
    else
      row.DoDefault(host);
    EXPECT_EQ(row.valueText, QString::fromLatin1(s.text));
    Variant out;
    ASSERT_EQ(row.GetValue(out), S_OK);
    EXPECT_EQ(out.Type(), VT_I2);
    EXPECT_EQ(out.Get().iVal, s.written);
  }
}

// A refused write reverts a row to what its kind shows for the remembered value.
TEST(PropertyRows, RevertShowsTheRememberedValueInTheRowsOwnKind) {
  // Reverting shows the remembered value in the row's own format. For the month, 3 is entry 1 of
  // [2, 3]; for the colour, 33023 is 0x80FF, shown as &H000080FF&.
  CEnumProperty month(1, 0, nullptr, false,
                      {{2, QStringLiteral("2 - monFebruary")}, {3, QStringLiteral("3 - monMarch")}});
  CColorProperty colour(2, 0, nullptr, false);
  CBoolProperty flag(3, 0, nullptr, false);
  struct Case {
    CProperty* row;
    Variant value;
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {{&month, Variant::I4(3), "2 - monFebruary", "3 - monMarch"},
                        {&colour, Variant::I4(33023), "&H000000FF&", "&H000080FF&"},
                        {&flag, Variant::Bool(true), "False", "True"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    c.row->SetValue(c.value.Get());
    ASSERT_TRUE(c.row->SetText(QString::fromLatin1(c.typed)));
    c.row->Revert();
    EXPECT_EQ(c.row->valueText, QString::fromLatin1(c.shown));
    EXPECT_FALSE(c.row->modified);
  }
  EXPECT_EQ(month.Current(), 1);
  EXPECT_EQ(colour.Color(), 33023u);
}

TEST(PropertyRows, TypedColoursAndIndexTexts) {
  struct ColorCase {
    const char* typed;
    bool taken;
    const char* shown;
  };
  // Decimal and "&H..&" hex are taken; 16711680 is 0xFF0000, shown as &H00FF0000&. Lower-case
  // "&h", words and empty text are refused, and the row keeps its 0.
  const ColorCase colors[] = {{"255", true, "&H000000FF&"},      {"&HFF&", true, "&H000000FF&"},
                              {"16711680", true, "&H00FF0000&"}, {"&hFF&", false, "&H00000000&"},
                              {"blue", false, "&H00000000&"},    {"", false, "&H00000000&"}};
  for (const ColorCase& c : colors) {
    SCOPED_TRACE(c.typed);
    CColorProperty row(1, 0, nullptr, false);
    row.vt = VT_I4;
    row.SetValue(Variant::I4(0).Get());
    EXPECT_EQ(row.SetText(QString::fromLatin1(c.typed)), c.taken);
    EXPECT_EQ(row.valueText, QString::fromLatin1(c.shown));
  }
  // A system colour goes back to a signed property with its bits.
  CColorProperty system(1, 0, nullptr, false);
  system.vt = VT_I4;
  system.SetValue(Variant::UI4(0x8000000F).Get());
  Variant out;
  ASSERT_EQ(system.GetValue(out), S_OK);
  EXPECT_EQ(static_cast<ULONG>(out.Get().lVal), 0x8000000Fu);

  struct IndexCase {
    const char* text;
    SHORT written;
  };
  // For a row named Index, empty or blank text writes -1, "-1" writes -2 and "3" writes 3.
  const IndexCase indexes[] = {{"", -1}, {"   ", -1}, {"-1", -2}, {"3", 3}};
  for (const IndexCase& c : indexes) {
    SCOPED_TRACE(c.text);
    CProperty row(11, 0, nullptr, false);
    row.SetName(QStringLiteral("Index"));
    row.vt = VT_I2;
    row.valueText = QString::fromLatin1(c.text);
    Variant v;
    ASSERT_EQ(row.GetValue(v), S_OK);
    EXPECT_EQ(v.Get().iVal, c.written);
  }
}

TEST(PropertyRows, TextsAreCutWithoutSplittingACharacter) {
  // One character encoded as a surrogate pair, so a cut could fall between its two halves.
  const QString clef = QString::fromUtf16(u"\U0001D11E");  // two UTF-16 units
  struct Case {
    QString text;
    int max;
    int length;
  };
  // 127 'a's plus the clef make 129 units; the 128-unit cut would split the pair, so both halves
  // go and 127 remain. With 126 'a's, all 128 units fit. A text under the limit is kept whole.
  const Case cases[] = {{QString(600, u'a'), kEditorTextMax, 512},
                        {QString(127, u'a') + clef, kDropDownTextMax, 127},
                        {QString(126, u'a') + clef, kDropDownTextMax, 128},
                        {QStringLiteral("short"), kComboTextMax, 5}};
  for (const Case& c : cases) EXPECT_EQ(CutText(c.text, c.max).size(), c.length) << c.max;
}

TEST(PropertyRows, FontValuesLeaveAsCopies) {
  FONTDESC desc;
  desc.lpstrName = u"Arial";
  // cySize is a CY, scaled by 10000, so this is 12 points, shown as "Arial, 12".
  desc.cySize.int64 = 12 * 10000;
  Ref<IDispatch> font;
  ASSERT_EQ(OleCreateFontIndirect(&desc, IID_IFontDisp, font.OutVoid()), S_OK);
  CFontProperty row(1, 0, nullptr, false);
  row.SetValue(Variant::Dispatch(font.get()).Get());
  EXPECT_EQ(row.valueText, "Arial, 12");
  Variant a;
  Variant b;
  ASSERT_EQ(row.GetValue(a), S_OK);
  ASSERT_EQ(row.GetValue(b), S_OK);
  // Each GetValue hands out a new font object, neither the source font nor the previous copy, so
  // edits to one cannot reach the others.
  EXPECT_NE(a.Get().pdispVal, font.get());
  EXPECT_NE(a.Get().pdispVal, b.Get().pdispVal);
}

TEST(PropertyRows, CategoryTableKeepsEmptySlotsLastAndDropsOverflow) {
  CategoryTable table;
  // Names are added in descending order, Custom19 down to Custom00, yet the entries read back
  // sorted case-insensitively. The first entry is "Appearance", so the table starts with entries
  // of its own.
  for (int i = 0; i < 20; ++i)
    EXPECT_TRUE(table.Add(100 + i, QStringLiteral("Custom%1").arg(19 - i, 2, 10, QLatin1Char('0'))));
  // Once 20 custom entries are in, the next Add is refused and its id is not kept.
  EXPECT_FALSE(table.Add(200, QStringLiteral("Late")));
  EXPECT_FALSE(table.Contains(200));
  const auto& e = table.Entries();
  for (size_t i = 1; i < e.size(); ++i)
    EXPECT_LE(QString::compare(e[i - 1].name, e[i].name, Qt::CaseInsensitive), 0) << i;
  EXPECT_EQ(e[0].name, "Appearance");

  CategoryTable sparse;
  ASSERT_TRUE(sparse.Add(100, QStringLiteral("Aardvark")));
  // A single custom entry is stored as "Aardvark " with a trailing space. Entry 12 still has id 0,
  // so unused slots remain after the filled ones.
  EXPECT_EQ(sparse.Entries()[0].name, "Aardvark ");
  EXPECT_EQ(sparse.Entries()[12].id, 0);
}

}  // namespace
}  // namespace qvp
