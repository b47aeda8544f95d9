/*
 * Tests how help topic numbers map to page files, the contents page, the single viewer window, how
 * that window is parented under a modal dialog, its Back, Forward, Home and Escape keys, F1 from
 * message boxes and from windows given a help context, and the warning shown when no pages exist.
 * Before each test the fixture points the help folder at the resources' help directory. After each
 * test it closes any viewer, clears the folder and fails on any prompt that was not expected.
 * Prompts go through ScopedFakePrompts, so a warning is recorded and not shown.
 */
#include "platform/ui/HelpViewer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QTextDocument>
#include <QAction>
#include <QPointer>
#include <QPushButton>
#include <QTextBrowser>

#include "platform/ui/Prompt.h"
#include "platform/ui/testing/TestPrompts.h"
#include "tests/support/TestEnv.h"

namespace {

using ::testing::EndsWith;
using ::testing::IsEmpty;

// Sends a lone key press, with no release, straight to the target; the tests below expect each
// effect from the press alone.
void Press(QWidget& target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(&target, &press);
}

class HelpViewerTest : public ::testing::Test {
 protected:
  // The folder is set again before every test because TearDown clears it and one test points it at
  // an empty folder.
  void SetUp() override { ui::SetHelpFolder(QStringLiteral(STOVREL_RESOURCES_DIR "/help")); }
  void TearDown() override {
    // Closing the viewer here means the next test's ShowHelp and OpenHelpViewer start with no
    // window left over from this one.
    ui::CloseHelpViewer();
    ui::SetHelpFolder({});
    EXPECT_THAT(prompts->Unexpected(), IsEmpty());
  }
  ui::test::ScopedFakePrompts prompts;
};

TEST_F(HelpViewerTest, EveryTopicTheProgramUsesHasItsOwnPage) {
  // This list of topics must match the ones checked against the contents page and the page-wording
  // test below.
  for (const int topic : {1000, 1060, 1080, 1090, 1610, 1641, 2000, 2017}) {
    const QString page = ui::HelpPagePath(topic);
    EXPECT_THAT(page.toStdString(), EndsWith("/help/" + std::to_string(topic) + ".html"));
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic;
    EXPECT_TRUE(file.readAll().contains("<h1>")) << topic;
  }
}

TEST_F(HelpViewerTest, UnknownAndMissingTopicsFallBackToTheContents) {
  // Zero, a negative number, 1 and an unknown number all have no page of their own, so each
  // resolves to the contents page.
  for (const int topic : {0, -1, 1, 4242}) {
    EXPECT_THAT(ui::HelpPagePath(topic).toStdString(), EndsWith("/help/index.html")) << topic;
  }
  EXPECT_THAT(ui::HelpContentsPath().toStdString(), EndsWith("/help/index.html"));
}

TEST_F(HelpViewerTest, OneWindowIsReusedForEveryTopic) {
  // ShowHelp hands back the viewer. A second call, even for topic 0, returns the same pointer and
  // switches it to the contents page. Once the viewer is closed, OpenHelpViewer reports none and
  // ShowHelp builds a new one.
  ui::HelpViewer* first = ui::ShowHelp(1610);
  ASSERT_NE(first, nullptr);
  EXPECT_THAT(first->CurrentPage().toStdString(), EndsWith("/help/1610.html"));
  // Checks the loaded text as well as the path, so a page that resolves but fails to load is
  // caught.
  EXPECT_TRUE(first->txtHelp->toPlainText().contains(QStringLiteral("svluser.fpt")));
  EXPECT_EQ(ui::ShowHelp(0), first);
  EXPECT_THAT(first->CurrentPage().toStdString(), EndsWith("/help/index.html"));
  ui::CloseHelpViewer();
  EXPECT_EQ(ui::OpenHelpViewer(), nullptr);
  EXPECT_NE(ui::ShowHelp(1000), nullptr);
}

TEST_F(HelpViewerTest, TheContentsLinksToEveryTopicPage) {
  QFile index(ui::HelpContentsPath());
  ASSERT_TRUE(index.open(QIODevice::ReadOnly));
  const QByteArray html = index.readAll();
  for (const char* page : {"1000.html", "1060.html", "1080.html", "1090.html", "1610.html",
                           "1641.html", "2000.html", "2017.html"}) {
    EXPECT_TRUE(html.contains(QByteArray("href=\"") + page + "\"")) << page;
  }
}

TEST_F(HelpViewerTest, WithoutPagesItWarnsAndOpensNothing) {
  // The folder is new and empty, so the expected warning names its index.html: topic 1000 falls
  // back to the contents page before the failure is reported.
  const QString empty = testenv::NewTempDir(QStringLiteral("nohelp"));
  ui::SetHelpFolder(empty);
  prompts->Expect(QStringLiteral("Unable to launch '") + empty +
                  QStringLiteral("/index.html'! No application may be associated with this file "
                                 "type."));
  EXPECT_EQ(ui::ShowHelp(1000), nullptr);
  EXPECT_EQ(ui::OpenHelpViewer(), nullptr);
  // Exactly one prompt is shown: the second call, OpenHelpViewer, warns about nothing.
  ASSERT_EQ(prompts->Shown().size(), 1);
  EXPECT_EQ(prompts->Last().icon, ui::vbExclamation);
}

TEST_F(HelpViewerTest, HelpAskedForFromAModalDialogBelongsToIt) {
  auto* dialog = new QDialog;
  dialog->setModal(true);
  dialog->show();
  ASSERT_EQ(QApplication::activeModalWidget(), dialog);
  // The QPointer turns null when the viewer is deleted. The check after deleting the dialog uses
  // this to show that the viewer went with the dialog that owned it.
  QPointer<ui::HelpViewer> viewer = ui::ShowHelp(1090);
  ASSERT_FALSE(viewer.isNull());
  EXPECT_EQ(viewer->parentWidget(), dialog);
  EXPECT_TRUE(viewer->isWindow());
  delete dialog;
  EXPECT_TRUE(viewer.isNull());
  // The dialog is gone and no modal widget is left, so this viewer gets no parent.
  viewer = ui::ShowHelp(1090);  // a new, top-level window
  ASSERT_FALSE(viewer.isNull());
  EXPECT_EQ(viewer->parentWidget(), nullptr);
}

TEST_F(HelpViewerTest, BackForwardHomeAndEscape) {
  QPointer<ui::HelpViewer> viewer = ui::ShowHelp(1610);
  ASSERT_FALSE(viewer.isNull());
  EXPECT_FALSE(viewer->actBack->isEnabled());
  viewer->ShowPage(ui::HelpPagePath(2000));
  struct Step {
    QAction* action;
    const char* page;
    bool back;
    bool forward;
  };
  // The history holds 1610 and then 2000. Back goes to 1610 (only Forward enabled), Forward
  // returns to 2000, Home opens index.html and clears Forward, and Back then returns to 2000 with
  // both enabled.
  const Step steps[] = {{viewer->actBack, "/help/1610.html", false, true},
                        {viewer->actForward, "/help/2000.html", true, false},
                        {viewer->actHome, "/help/index.html", true, false},
                        {viewer->actBack, "/help/2000.html", true, true}};
  viewer->show();
  QApplication::setActiveWindow(viewer);
  for (const Step& step : steps) {
    // The action's key, from the text.
    const QKeyCombination key = step.action->shortcut()[0];
    Press(*viewer->txtHelp, key.key(), key.keyboardModifiers());
    EXPECT_THAT(viewer->CurrentPage().toStdString(), EndsWith(step.page));
    EXPECT_EQ(viewer->actBack->isEnabled(), step.back) << step.page;
    EXPECT_EQ(viewer->actForward->isEnabled(), step.forward) << step.page;
  }
  EXPECT_GT(viewer->txtHelp->document()->documentMargin(), 4);
  Press(*viewer->txtHelp, Qt::Key_Escape);
  // Escape may hide the viewer or delete it; either outcome passes.
  EXPECT_TRUE(viewer.isNull() || !viewer->isVisible());
}

TEST_F(HelpViewerTest, EveryPageSaysWhatItsWindowIsForAndHowToUseIt) {
  for (const int topic : {1000, 1060, 1080, 1090, 1610, 1641, 2000, 2017}) {
    QFile file(ui::HelpPagePath(topic));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << topic;
    const QString html = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(html.contains(QStringLiteral("<h2>How to"))) << topic;
    EXPECT_TRUE(html.contains(QStringLiteral("href=\"index.html\""))) << topic;
  }
}

TEST_F(HelpViewerTest, F1InAMessageBoxOpensItsTopic) {
  struct Case {
    int helpContext;
    const char* page;  // nullptr: no help window
  };
  // Help contexts of 0 and below must open no window on F1.
  const Case cases[] = {{1090, "/help/1090.html"}, {0, nullptr}, {-3, nullptr}};
  for (const Case& c : cases) {
    const std::unique_ptr<QDialog> box =
        ui::NewMessageBox(QStringLiteral("Error # 53"), ui::vbCritical, QStringLiteral("Error"), c.helpContext);
    box->show();
    // F1 goes to the box's first push button, and the box must stay open while the help shows.
    Press(*box->findChild<QPushButton*>(), Qt::Key_F1);
    if (c.page == nullptr) {
      EXPECT_EQ(ui::OpenHelpViewer(), nullptr) << c.helpContext;
    } else {
      ASSERT_NE(ui::OpenHelpViewer(), nullptr) << c.helpContext;
      EXPECT_THAT(ui::OpenHelpViewer()->CurrentPage().toStdString(), EndsWith(c.page));
      EXPECT_TRUE(box->isVisible());
    }
    // Closed between cases, so a viewer left by one case cannot satisfy the next case's check for
    // none.
    ui::CloseHelpViewer();
  }
}

TEST_F(HelpViewerTest, AWindowsContextCanChangeAndIsWiredOnce) {
  QDialog dialog;
  auto* child = new QPushButton(QStringLiteral("OK"), &dialog);
  // The second call replaces the context. Finding only one child named helpKeyFilter shows that
  // calling again adds no second filter.
  ui::SetHelpContext(dialog, 1000);
  ui::SetHelpContext(dialog, 2017);
  EXPECT_EQ(ui::HelpContextOf(dialog), 2017);
  EXPECT_EQ(dialog.findChildren<QObject*>(QStringLiteral("helpKeyFilter")).size(), 1);
  dialog.show();
  // F1 on a child button reaches the dialog's context, 2017.
  Press(*child, Qt::Key_F1);
  ASSERT_NE(ui::OpenHelpViewer(), nullptr);
  EXPECT_THAT(ui::OpenHelpViewer()->CurrentPage().toStdString(), EndsWith("/help/2017.html"));
}

TEST_F(HelpViewerTest, TheDefaultFolderIsBesideTheProgram) {
  // With the folder cleared, HelpFolder falls back to a default that ends in /help.
  ui::SetHelpFolder({});
  EXPECT_THAT(ui::HelpFolder().toStdString(), EndsWith("/help"));
}

}  // namespace
