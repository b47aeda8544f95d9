/*
 * Tests a list bar split into a model and a widget. The model keeps 1-based collections of groups,
 * each with its own list items, plus tabs and two image lists; every change is reported to
 * subscribed listeners and marks the model dirty. The widget shows one checkable header button per
 * group and one list widget for the current group's items. The fixture finds these by object name,
 * clicks them, records the ItemClick and GroupClick signals by key, and checks that the widget
 * redraws from the model's reports.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QToolButton>
#include <functional>

#include "platform/controls/ListBarControl.h"
#include "platform/controls/ListBarModel.h"
#include "platform/runtime/Error.h"
#include "tests/platform/controls/ListViewTestSupport.h"

namespace ctl {
namespace {

using lvtest::ErrorOf;

// A solid one-colour square, so a single sampled pixel shows which image an icon came from.
QImage Square(Qt::GlobalColor color, int size) {
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(color);
  return image;
}

// Keys of a collection in order, checking that every entry knows its position.
template <class C>
QStringList Keys(const C& collection) {
  // Loops from 1 to Count because the collections are 1-based; each entry's Index() must equal its
  // slot, which catches a renumbering missed after an insert or remove.
  QStringList out;
  for (int i = 1; i <= collection.Count(); ++i) {
    EXPECT_EQ(collection.Item(i).Index(), i);
    out << collection.Item(i).Key();
  }
  return out;
}

// The main window's two groups, shortened.
void AddMainGroups(ListBarModel& bar) {
  // Item icons index the image lists from 1: Product uses image 1 and the other two MAIN items
  // image 2; the CONFIGURE items are added without an icon.
  ListBarGroup& main = bar.Groups().Add(0, QStringLiteral("MAIN"), QStringLiteral("Main"));
  main.ListItems().Add(0, QStringLiteral("LOOKUPPRODUCT"), QStringLiteral("Product"), 1);
  main.ListItems().Add(0, QStringLiteral("INVENTORY"), QStringLiteral("Inventory Detail"), 2);
  main.ListItems().Add(0, QStringLiteral("REPORTS"), QStringLiteral("All Reports"), 2);
  ListBarGroup& conf =
      bar.Groups().Add(0, QStringLiteral("CONFIGURE"), QStringLiteral("Configure"));
  conf.ListItems().Add(0, QStringLiteral("PRODUCTCATEGORIES"), QStringLiteral("Product Groups"));
  conf.ListItems().Add(0, QStringLiteral("CUSTOMIZATIONS"), QStringLiteral("Preferences"));
}

TEST(ListBarModel, InsertionPutsEntriesAtOneBasedPositions) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, QString>> adds;  // position, key
    QStringList expected;
  };
  // Position 0 appends, and n inserts before the entry now at n; n may be one past the end, as in
  // the last case, where each add lands at Count + 1. In "at the front", b goes before a, then c
  // before b, giving c, b, a.
  const std::vector<Case> cases = {
      {"appending", {{0, "a"}, {0, "b"}, {0, "c"}}, {"a", "b", "c"}},
      {"at the front", {{0, "a"}, {1, "b"}, {1, "c"}}, {"c", "b", "a"}},
      {"in the middle", {{0, "a"}, {0, "c"}, {2, "b"}}, {"a", "b", "c"}},
      {"just past the end", {{1, "a"}, {2, "b"}, {3, "c"}}, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBarModel bar;
    // The same adds run on groups, on tabs and on the items of group 1, which all share this
    // position rule.
    for (const auto& [at, key] : c.adds) bar.Groups().Add(at, key, key.toUpper());
    EXPECT_EQ(Keys(bar.Groups()), c.expected);
    ListBarModel tabs;
    for (const auto& [at, key] : c.adds) tabs.Tabs().Add(at, key);
    EXPECT_EQ(Keys(tabs.Tabs()), c.expected);
    ListBarGroup& group = bar.Groups().Item(1);
    for (const auto& [at, key] : c.adds) group.ListItems().Add(at, key + "_item");
    QStringList itemKeys;
    for (const QString& k : c.expected) itemKeys << k + "_item";
    EXPECT_EQ(Keys(group.ListItems()), itemKeys);
  }
}

TEST(ListBarModel, RemovalRenumbersAndFreesKeys) {
  ListBarModel bar;
  AddMainGroups(bar);
  ListBarItems& items = bar.Groups().Item(1).ListItems();
  // Remove takes a position or a key; removing position 1 shifts INVENTORY to 1 and REPORTS to 2.
  items.Remove(1);
  EXPECT_EQ(Keys(items), (QStringList{"INVENTORY", "REPORTS"}));
  items.Remove(QStringLiteral("REPORTS"));
  EXPECT_EQ(Keys(items), QStringList{"INVENTORY"});
  // A removed key may be used again, also in another group.
  bar.Groups().Item(2).ListItems().Add(1, QStringLiteral("LOOKUPPRODUCT"));
  // FindItem searches the items of every group, so the reused key is found in CONFIGURE, at the
  // front.
  EXPECT_EQ(bar.FindItem(QStringLiteral("LOOKUPPRODUCT"))->Index(), 1);
  // The add at 1 pushed PRODUCTCATEGORIES to 2 and CUSTOMIZATIONS from 2 to 3.
  EXPECT_EQ(bar.Groups().Item(2).ListItems().Item(3).Key(), QStringLiteral("CUSTOMIZATIONS"));
  // Removing a group takes its items and their keys with it.
  bar.Groups().Remove(1);
  EXPECT_EQ(Keys(bar.Groups()), QStringList{"CONFIGURE"});
  EXPECT_EQ(bar.FindItem(QStringLiteral("INVENTORY")), nullptr);
  // ErrorOf returns 0 when the call raises nothing, so INVENTORY's key was freed along with its
  // group.
  EXPECT_EQ(ErrorOf([&] { bar.Groups().Item(1).ListItems().Add(0, "INVENTORY"); }), 0);
}

TEST(ListBarModel, ErrorsOfPositionsKeysAndValues) {
  struct Case {
    const char* name;
    std::function<void(ListBarModel&)> op;
    int error;
  };
  // Each case starts from AddMainGroups: two groups, three items in MAIN, two in CONFIGURE, no
  // tabs and empty image lists. Cases with the same kind of fault in their names share a code, and
  // the cases expecting 0 show what is allowed. MAIN's Add(4) fails because only positions up to
  // Count + 1 = 3 are accepted.
  const std::vector<Case> cases = {
      {"add past the end", [](ListBarModel& b) { b.Groups().Add(4); }, 35600},
      {"add at a negative position", [](ListBarModel& b) { b.Tabs().Add(-1); }, 35600},
      {"item 0", [](ListBarModel& b) { b.Groups().Item(0); }, 35600},
      {"item past the end", [](ListBarModel& b) { b.Groups().Item(1).ListItems().Item(4); }, 35600},
      {"remove past the end", [](ListBarModel& b) { b.Groups().Remove(3); }, 35600},
      {"unknown key", [](ListBarModel& b) { b.Groups().Item("NOPE"); }, 35601},
      {"empty key", [](ListBarModel& b) { b.Groups().Item(QString()); }, 35601},
      {"remove unknown key", [](ListBarModel& b) { b.Tabs().Remove("NOPE"); }, 35601},
      {"group key twice", [](ListBarModel& b) { b.Groups().Add(0, "MAIN"); }, 35602},
      {"item key of another group",
       [](ListBarModel& b) { b.Groups().Item(2).ListItems().Add(0, "REPORTS"); }, 35602},
      {"tab key twice",
       [](ListBarModel& b) {
         // Only the second add of "T" fails; the first is valid on a bar without tabs.
         b.Tabs().Add(0, "T");
         b.Tabs().Add(0, "T");
       },
       35602},
      {"image key twice",
       [](ListBarModel& b) {
         // Image keys are checked like entry keys; an empty image is accepted.
         b.LargeIcons().Add("box", {});
         b.LargeIcons().Add("box", {});
       },
       35602},
      {"image past the end", [](ListBarModel& b) { b.SmallIcons().Picture(1); }, 35600},
      {"empty keys may repeat",
       [](ListBarModel& b) {
         // Groups and tabs with no key, and images with an empty key, may be added any number of
         // times; only non-empty keys have to be unique.
         b.Groups().Add();
         b.Groups().Add();
         b.Tabs().Add();
         b.Tabs().Add();
         b.LargeIcons().Add({}, {});
         b.LargeIcons().Add({}, {});
       },
       0},
      {"keys are case-sensitive", [](ListBarModel& b) { b.Groups().Add(0, "main"); }, 0},
      {"same key for a group and an item", [](ListBarModel& b) { b.Groups().Add(0, "REPORTS"); },
       0},
      {"current group 0", [](ListBarModel& b) { b.SetCurrentGroup(0); }, 380},
      {"current group past the end", [](ListBarModel& b) { b.SetCurrentGroup(3); }, 380},
      {"current tab without tabs", [](ListBarModel& b) { b.SetCurrentTab(1); }, 380},
      {"image size 0", [](ListBarModel& b) { b.LargeIcons().SetImageSize(0, 32); }, 380},
      {"negative icon", [](ListBarModel& b) { b.FindItem("REPORTS")->SetIcon(-1); }, 380},
  };
  // A fresh bar for each case, so a case that fails part way cannot affect the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBarModel bar;
    AddMainGroups(bar);
    EXPECT_EQ(ErrorOf([&] { c.op(bar); }), c.error);
  }
}

TEST(ListBarModel, CurrentGroupAndTabStayOnTheirEntry) {
  struct Case {
    const char* name;
    std::function<void(ListBarCollection<ListBarEntry>&, ListBarModel&)> op;
    int expected;  // current position afterwards
  };
  // Before each case: entries a, b, c with b current.
  const std::vector<Case> cases = {
      {"insert before", [](auto&, ListBarModel& b) { b.Tabs().Add(1, "x"); }, 3},
      {"insert at its place", [](auto&, ListBarModel& b) { b.Tabs().Add(2, "x"); }, 3},
      {"insert after", [](auto&, ListBarModel& b) { b.Tabs().Add(3, "x"); }, 2},
      {"remove before", [](auto& c, ListBarModel&) { c.Remove(1); }, 1},
      {"remove after", [](auto& c, ListBarModel&) { c.Remove(3); }, 2},
      {"remove it: the next takes its place", [](auto& c, ListBarModel&) { c.Remove(2); }, 2},
      {"remove it and the last",
       [](auto& c, ListBarModel&) {
         // Removing the last entry first leaves b last; removing b then leaves only a, so the
         // current position falls back to 1.
         c.Remove(3);
         c.Remove(2);
       },
       1},
      {"clear", [](auto& c, ListBarModel&) { c.Clear(); }, 0},
      {"move it", [](auto& c, ListBarModel&) { c.Move(2, 3); }, 3},
      {"move one from before to after it", [](auto& c, ListBarModel&) { c.Move(1, 3); }, 1},
      {"move one from after to before it", [](auto& c, ListBarModel&) { c.Move(3, 1); }, 3},
      {"move past the end: refused", [](auto& c, ListBarModel&) {
         // A refused move leaves the order unchanged and the current tab on b, at 2.
         EXPECT_THROW(c.Move(1, 4), rt::VbError);
         EXPECT_EQ(c.Item(1).Key(), "a");
       }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBarModel bar;
    // A move takes the entry out and puts it at the new position: Move(1, 3) turns a, b, c into b,
    // c, a, so b goes to 1; Move(3, 1) gives c, a, b, so b goes to 3.
    for (const char* key : {"a", "b", "c"}) bar.Tabs().Add(0, key);
    // The first tab added becomes current without a call to SetCurrentTab.
    EXPECT_EQ(bar.CurrentTab(), 1);  // the first one added
    bar.SetCurrentTab(2);
    // Tabs() is passed as the collection, so the removes, clears and moves act on the same tabs
    // whose current position is then checked.
    c.op(bar.Tabs(), bar);
    EXPECT_EQ(bar.CurrentTab(), c.expected);
  }
  // Groups follow the same rule.
  ListBarModel bar;
  AddMainGroups(bar);
  bar.SetCurrentGroup(2);
  // Inserting NEW at 1 pushes CONFIGURE from 2 to 3, and the current group follows it.
  bar.Groups().Add(1, "NEW");
  EXPECT_EQ(bar.Groups().Item(bar.CurrentGroup()).Key(), QStringLiteral("CONFIGURE"));
  bar.Groups().Remove("CONFIGURE");
  // With CONFIGURE gone and nothing after it, the current group falls on the new last group, MAIN
  // at 2.
  EXPECT_EQ(bar.CurrentGroup(), 2);
  bar.Groups().Clear();
  // With no groups left there is no current group, shown as 0.
  EXPECT_EQ(bar.CurrentGroup(), 0);
}

TEST(ListBarModel, EveryChangeIsReportedAndMarksTheBarDirty) {
  using P = ListBarProperty;
  struct Case {
    const char* name;
    std::function<void(ListBarModel&)> op;
    std::vector<P> expected;
    bool empty = false;  // start without the main window's groups
  };
  const std::vector<Case> cases = {
      {"first group also becomes current", [](ListBarModel& b) { b.Groups().Add(); },
       {P::Groups, P::CurrentGroup}, true},
      {"group added after the current one", [](ListBarModel& b) { b.Groups().Add(); },
       {P::Groups}},
      {"group caption", [](ListBarModel& b) { b.Groups().Item(1).SetCaption("Stock"); },
       {P::Groups}},
      {"group view", [](ListBarModel& b) { b.Groups().Item(1).SetView(ListBarView::SmallIcons); },
       {P::Groups}},
      {"item caption", [](ListBarModel& b) { b.FindItem("REPORTS")->SetCaption("Reports"); },
       {P::ListItems}},
      {"item text and icon",
       [](ListBarModel& b) {
         // Each property set reports once, so two sets give two ListItems reports.
         b.FindItem("REPORTS")->SetText("Every report");
         b.FindItem("REPORTS")->SetIcon(1);
       },
       {P::ListItems, P::ListItems}},
      {"item removed", [](ListBarModel& b) { b.Groups().Item(2).ListItems().Remove(1); },
       {P::ListItems}},
      {"current group", [](ListBarModel& b) { b.SetCurrentGroup(2); }, {P::CurrentGroup}},
      {"current tab", [](ListBarModel& b) { b.Tabs().Add(); b.Tabs().Add(); b.SetCurrentTab(2); },
       {P::Tabs, P::CurrentTab, P::Tabs, P::CurrentTab}},
      {"images", [](ListBarModel& b) { b.LargeIcons().Add({}, {}); b.SmallIcons().Clear(); },
       {P::LargeIcons, P::SmallIcons}},
      {"image-list attributes",
       [](ListBarModel& b) {
         b.SmallIcons().SetFixedSize(false);
         b.SmallIcons().SetImageSize(24, 24);
         b.SmallIcons().SetBackColor(0xFFFFFF);
       },
       {P::SmallIcons, P::SmallIcons, P::SmallIcons}},
      {"unchanged values report nothing",
       [](ListBarModel& b) {
         // Each value set here is already in place, so nothing is reported and the bar stays
         // clean.
         b.Groups().Item(1).SetCaption("Main");
         b.SetCurrentGroup(1);
         b.FindItem("REPORTS")->SetIcon(2);
         b.LargeIcons().SetImageSize(32, 32);
       },
       {}},
      {"removing the current group renumbers it",
       [](ListBarModel& b) { b.SetCurrentGroup(2); b.Groups().Remove(1); },
       {P::CurrentGroup, P::Groups, P::CurrentGroup}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListBarModel bar;
    if (!c.empty) AddMainGroups(bar);
    // Marked clean after setup, so only the case's own changes can make the bar dirty.
    bar.SetDirty(false);
    std::vector<P> seen;
    // In "current tab", the first Add reports Tabs and CurrentTab (the first tab becomes current),
    // the second Add only Tabs, and SetCurrentTab(2) reports CurrentTab. In "removing the current
    // group", SetCurrentGroup(2) reports CurrentGroup, and the removal reports Groups and then
    // CurrentGroup as 2 is renumbered to 1.
    bar.Subscribe([&](P p) { seen.push_back(p); });
    c.op(bar);
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(bar.IsDirty(), !c.expected.empty());
  }
}

TEST(ListBarModel, ListenersMayUnsubscribeWhileCalled) {
  ListBarModel bar;
  int first = 0;
  int second = 0;
  int secondCookie = 0;
  // The first listener runs first on each report and removes the second before it is ever called;
  // the second is skipped even for the report already being dispatched.
  const int firstCookie = bar.Subscribe([&](ListBarProperty) {
    ++first;
    // secondCookie is captured by reference, so the lambda reads the cookie assigned below, not
    // the 0 it held at subscription.
    bar.Unsubscribe(secondCookie);
  });
  secondCookie = bar.Subscribe([&](ListBarProperty) { ++second; });
  // Two reports, so first counts 2.
  bar.Tabs().Add(0, "T");  // Tabs, then CurrentTab
  EXPECT_EQ(first, 2);
  EXPECT_EQ(second, 0);
  bar.Unsubscribe(firstCookie);
  // With both listeners gone, this add reaches no one, and first stays at 2.
  bar.Tabs().Add();
  EXPECT_EQ(first, 2);
}

class ListBarControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bar.resize(160, 400);
    // Large image 1 is dark green and image 2 dark blue, matching the icon numbers AddMainGroups
    // gives.
    bar.Model().LargeIcons().Add("box", Square(Qt::darkGreen, 32));
    bar.Model().LargeIcons().Add("sheet", Square(Qt::darkBlue, 32));
    AddMainGroups(bar.Model());
    connect();
  }
  void connect() {
    // Clicks are recorded as "item:KEY" or "group:KEY", in the order the signals arrive.
    QObject::connect(&bar, &ListBarControl::ItemClick,
                     [this](const QString& key) { clicks << "item:" + key; });
    QObject::connect(&bar, &ListBarControl::GroupClick,
                     [this](const QString& key) { clicks << "group:" + key; });
  }
  // Children are looked up by object name on every call, so a rebuilt list or header is still
  // found.
  QListWidget* List() { return bar.findChild<QListWidget*>(QStringLiteral("itemList")); }
  QToolButton* Header(int n) {
    return bar.findChild<QToolButton*>(QStringLiteral("groupHeader%1").arg(n));
  }
  QStringList Shown() {
    QStringList out;
    for (int i = 0; i < List()->count(); ++i) out << List()->item(i)->text();
    return out;
  }
  void ClickItem(int row) {
    // Clicks the centre of the row's visual rectangle, in viewport coordinates, as a mouse would.
    lvtest::Click(List()->viewport(), List()->visualItemRect(List()->item(row)).center());
  }

  ListBarControl bar;
  QStringList clicks;
};

TEST_F(ListBarControlTest, ClicksRaiseTheKeys) {
  ASSERT_NE(List(), nullptr);
  ASSERT_NE(Header(2), nullptr);
  EXPECT_EQ(Shown(), (QStringList{"Product", "Inventory Detail", "All Reports"}));
  // Row 1 of MAIN is INVENTORY.
  ClickItem(1);
  // Clicking header 2 opens CONFIGURE and makes it the model's current group.
  Header(2)->click();
  EXPECT_EQ(bar.Model().CurrentGroup(), 2);
  EXPECT_EQ(Shown(), (QStringList{"Product Groups", "Preferences"}));
  ClickItem(1);
  Header(2)->click();  // the open header again: stays open
  EXPECT_TRUE(Header(2)->isChecked());
  EXPECT_FALSE(Header(1)->isChecked());
  // Tab goes down the bar; Enter on the current item is its click.
  EXPECT_EQ(Header(2)->nextInFocusChain(), List());
  List()->setCurrentRow(0);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  // Row 0 of CONFIGURE is PRODUCTCATEGORIES, which Return reports as an item click.
  QApplication::sendEvent(List(), &enter);
  EXPECT_EQ(clicks, (QStringList{"item:INVENTORY", "group:CONFIGURE", "item:CUSTOMIZATIONS",
                                 "group:CONFIGURE", "item:PRODUCTCATEGORIES"}));
}

TEST_F(ListBarControlTest, FollowsTheModel) {
  ListBarModel& model = bar.Model();
  // A caption changed from inside a click (the main window relabels so) shows at once.
  QObject::connect(&bar, &ListBarControl::ItemClick, [&](const QString& key) {
    model.FindItem(key)->SetCaption(QStringLiteral("Product Reasons"));
  });
  bar.Model().SetCurrentGroup(2);
  // Row 0 of CONFIGURE is PRODUCTCATEGORIES, whose caption the handler above replaces.
  ClickItem(0);
  EXPECT_EQ(Shown(), (QStringList{"Product Reasons", "Preferences"}));
  // CONFIGURE's items have no icon; MAIN's Product uses image 1, so its icon is not null.
  EXPECT_EQ(List()->item(0)->icon().isNull(), true);

  model.SetCurrentGroup(1);
  EXPECT_FALSE(List()->item(0)->icon().isNull());
  // Adding at 2 puts the new item between Product and Inventory Detail, and the list shows it at
  // once because group 1 is current.
  model.Groups().Item(1).ListItems().Add(2, "NEWPRODUCT", "New Product");
  EXPECT_EQ(Shown(), (QStringList{"Product", "New Product", "Inventory Detail", "All Reports"}));
  ClickItem(1);
  EXPECT_EQ(clicks.last(), QStringLiteral("item:NEWPRODUCT"));

  model.Groups().Item(2).SetCaption(QStringLiteral("Setup"));
  EXPECT_EQ(Header(2)->text(), QStringLiteral("Setup"));
  model.Groups().Remove(1);
  // Removing group 1 renumbers CONFIGURE to 1; its header moves to the first slot and its items
  // are shown.
  EXPECT_EQ(Header(1)->text(), QStringLiteral("Setup"));
  EXPECT_EQ(Shown(), (QStringList{"Product Reasons", "Preferences"}));
  model.Groups().Clear();
  // With no groups left, the list is hidden and emptied.
  EXPECT_FALSE(List()->isVisibleTo(&bar));
  EXPECT_EQ(List()->count(), 0);
}

TEST_F(ListBarControlTest, SmallIconsUseTheSmallListOrFallBackToTheLargeOne) {
  // The small list holds only "box", at 1. Product (icon 1) takes the red small image. Inventory
  // Detail (icon 2) has no small image 2, so it shows large image 2, dark blue.
  bar.Model().SmallIcons().Add("box", Square(Qt::red, 16));
  bar.Model().Groups().Item(1).SetView(ListBarView::SmallIcons);
  // The small-icons view switches the list to list mode with 16-pixel icons, the size of the small
  // image.
  EXPECT_EQ(List()->viewMode(), QListView::ListMode);
  EXPECT_EQ(List()->iconSize(), QSize(16, 16));
  const QImage small = List()->item(0)->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(small.pixelColor(8, 8), QColor(Qt::red));
  const QImage fallback = List()->item(1)->icon().pixmap(16, 16).toImage();
  EXPECT_EQ(fallback.pixelColor(8, 8), QColor(Qt::darkBlue));
  // The image add and the view change both go through the model, which marks the bar dirty.
  EXPECT_TRUE(bar.IsDirty());
}

}  // namespace
}  // namespace ctl
