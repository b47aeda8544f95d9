// Enter on a focused button presses it, in windows that are not dialogs as in dialogs.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace {

// Every case builds a new window, so clicks and focus from one case cannot carry into the next;
// the Enter keys are tried in plain windows and in dialogs.
TEST(ButtonKeys, EnterPressesTheFocusedButton) {
  enum Kind { kPush, kTool };
  struct Case {
    const char* what;
    bool dialog;
    Kind kind;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    // In dialog cases the other button is the default button, so zero clicks on it show that Enter
    // did not go to the default.
    int focusedClicks, otherClicks;  // the other: a dialog's default button, a window's other button
  };
  const Case cases[] = {
      {"push button, Return", false, kPush, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"push button, keypad Enter", false, kPush, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
      {"tool button, Return", false, kTool, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"push button, Ctrl+Return", false, kPush, Qt::Key_Return, Qt::ControlModifier, 0, 0},
      {"dialog: the focused push button, not the default", true, kPush, Qt::Key_Return, Qt::NoModifier, 1, 0},
      {"dialog: the focused tool button, not the default", true, kTool, Qt::Key_Enter, Qt::KeypadModifier, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The unique_ptr owns the window, and the layout and buttons are its children, so all of them
    // are deleted at the end of the iteration.
    std::unique_ptr<QWidget> window(c.dialog ? new QDialog : new QWidget);
    auto* layout = new QVBoxLayout(window.get());
    auto* other = new QPushButton(QStringLiteral("OK"), window.get());
    QAbstractButton* focused = nullptr;
    if (c.kind == kPush) {
      focused = new QPushButton(QStringLiteral("Refresh"), window.get());
    } else {
      focused = new QToolButton(window.get());
      // StrongFocus lets the tool button take the focus as a push button does, so the same
      // hasFocus assertion holds for both kinds.
      focused->setFocusPolicy(Qt::StrongFocus);
    }
    layout->addWidget(other);
    layout->addWidget(focused);
    // Only dialogs get a default button, which is where Enter could go other than to the focused
    // button.
    if (c.dialog) other->setDefault(true);
    int focusedClicks = 0, otherClicks = 0;
    QObject::connect(focused, &QAbstractButton::clicked, [&] { ++focusedClicks; });
    QObject::connect(other, &QAbstractButton::clicked, [&] { ++otherClicks; });
    window->show();
    // The window is made active first because hasFocus is true only for the focus widget of the
    // active window.
    QApplication::setActiveWindow(window.get());
    focused->setFocus();
    ASSERT_TRUE(focused->hasFocus());
    // Press and release are both sent straight to the focused button, with the case's modifiers.
    // Ctrl+Return expects no click at all.
    QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers);
    QApplication::sendEvent(focused, &press);
    QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers);
    QApplication::sendEvent(focused, &release);
    EXPECT_EQ(focusedClicks, c.focusedClicks);
    EXPECT_EQ(otherClicks, c.otherClicks);
  }
}

}  // namespace
