#include "tests/support/KeyboardWalk.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace testenv {

namespace {

// The object name; a part of a control without one is named after the control.
QString Name(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("nothing");
  const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  return w->objectName().isEmpty() && w->parentWidget() != nullptr ? Name(w->parentWidget()) + u'/' + name : name;
}

// The key on the focused control, else on the active window (as the window system does).
void Press(int key, Qt::KeyboardModifiers modifiers) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QWidget* to = QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : QApplication::activeWindow();
    QKeyEvent event(type, key, modifiers);
    if (to != nullptr) QApplication::sendEvent(to, &event);
  }
}

// A part of another control (a spin box's arrows, a tab bar's scroll buttons, a calendar's
// own buttons), not a control of the window.
bool IsPartOfControl(const QWidget& root, const QWidget& w) {
  if (w.objectName().startsWith(QLatin1String("qt_"))) return true;
  for (const QWidget* p = w.parentWidget(); p != nullptr && p != &root; p = p->parentWidget()) {
    if (qobject_cast<const QAbstractSpinBox*>(p) || qobject_cast<const QComboBox*>(p) ||
        qobject_cast<const QTabBar*>(p) || qobject_cast<const QCalendarWidget*>(p) ||
        qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QScrollBar*>(p) ||
        qobject_cast<const QLineEdit*>(p))
      return true;
  }
  return false;
}

// One round of Tab (`next`) or Shift+Tab from the focus back to it: the controls visited.
std::vector<QWidget*> Round(QWidget& root, bool next, QStringList& faults) {
  QWidget* first = QApplication::focusWidget();
  std::vector<QWidget*> visited{first};
  for (auto i = root.findChildren<QWidget*>().size(); i > 0; --i) {
    Press(next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget* to = QApplication::focusWidget();
    if (to == first) return visited;
    if (to == nullptr || !root.isAncestorOf(to) || !to->isVisible() || !to->isEnabled() ||
        std::find(visited.begin(), visited.end(), to) != visited.end()) {
      faults << QStringLiteral("%1 from %2 goes to %3: no shown, enabled control of the window not yet passed")
                    .arg(next ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab"), Name(visited.back()), Name(to));
      return visited;
    }
    visited.push_back(to);
  }
  faults << QStringLiteral("Tab never comes back to %1").arg(Name(first));
  return visited;
}

// Enter on `control`, focused: `expected` is pressed (and clicked), no other button is.
void EnterOn(QWidget& root, QWidget& control, QAbstractButton& expected, QStringList& faults) {
  QStringList pressed;
  int clicked = 0;
  std::vector<QMetaObject::Connection> counters;
  for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
    counters.push_back(QObject::connect(b, &QAbstractButton::pressed, [&pressed, b] { pressed << Name(b); }));
  counters.push_back(QObject::connect(&expected, &QAbstractButton::clicked, [&clicked] { ++clicked; }));
  control.setFocus(Qt::TabFocusReason);
  // A menu the button opens is closed as soon as it is open.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  closer.start(0);
  Press(Qt::Key_Return, Qt::NoModifier);
  // The default button's click comes after a moment: the press is the one looked at.
  expected.setDown(false);
  for (const QMetaObject::Connection& c : counters) QObject::disconnect(c);
  if ((&control == &expected && clicked != 1) || pressed != QStringList{Name(&expected)})
    faults << QStringLiteral("Enter on %1 presses %2").arg(Name(&control), pressed.join(QStringLiteral(", ")));
}

// The rounds, the look of the focus and the buttons' Enter, from the focus, with the
// pages shown now.
void Walk(QWidget& root, QStringList& faults) {
  QWidget* first = QApplication::focusWidget();
  const QList<QWidget*> all = root.findChildren<QWidget*>();
  if (first == nullptr || !root.isAncestorOf(first)) {
    // None but a window without a control that Tab stops on has nothing focused.
    if (std::any_of(all.begin(), all.end(), [](QWidget* w) {
          return (w->focusPolicy() & Qt::TabFocus) && w->focusProxy() == nullptr && w->isVisible() && w->isEnabled();
        }))
      faults << QStringLiteral("the focus starts on %1, outside the window's controls").arg(Name(first));
    first = nullptr;
  }
  const std::vector<QWidget*> forward = first != nullptr ? Round(root, true, faults) : std::vector<QWidget*>();
  if (first != nullptr) first->setFocus(Qt::TabFocusReason);
  std::vector<QWidget*> backward = first != nullptr ? Round(root, false, faults) : std::vector<QWidget*>();
  if (!backward.empty()) std::reverse(backward.begin() + 1, backward.end());
  const auto names = [](const std::vector<QWidget*>& round) {
    QStringList names;
    for (QWidget* w : round) names << Name(w);
    return names.join(QStringLiteral(", "));
  };
  if (backward != forward)
    faults << QStringLiteral("Tab visits %1; Shift+Tab, reversed, %2").arg(names(forward), names(backward));
  for (size_t i = 0; i < forward.size() && forward.size() > 1; ++i) {
    forward[i]->setFocus(Qt::TabFocusReason);
    const QImage focused = forward[i]->grab().toImage();
    forward[(i + 1) % forward.size()]->setFocus(Qt::TabFocusReason);
    if (forward[i]->grab().toImage() == focused) faults << QStringLiteral("the focus on %1 cannot be seen").arg(Name(forward[i]));
  }
  // The buttons the user must reach: shown, enabled, and not an unchecked radio button
  // (its group is reached at the checked one). Enter on each push or tool button, with
  // the buttons' own work left out.
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !b->isEnabled() || IsPartOfControl(root, *b)) continue;
    if (qobject_cast<QRadioButton*>(b) != nullptr && b->autoExclusive() && !b->isChecked()) continue;
    // A tool bar's button is reached by its action's key instead.
    const auto* tool = qobject_cast<QToolButton*>(b);
    const bool keyed = qobject_cast<QToolBar*>(b->parentWidget()) != nullptr && tool != nullptr && tool->defaultAction() != nullptr &&
                       !tool->defaultAction()->shortcut().isEmpty();
    if (std::find(forward.begin(), forward.end(), b) == forward.end() && !keyed)
      faults << QStringLiteral("Tab never reaches %1").arg(Name(b));
    else
      buttons.push_back(b);
    QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
  }
  for (QAbstractButton* b : buttons)
    if (qobject_cast<QPushButton*>(b) != nullptr || qobject_cast<QToolButton*>(b) != nullptr) EnterOn(root, *b, *b, faults);
  // In a dialog, Enter on a field presses the default button.
  QPushButton* byDefault = nullptr;
  for (QPushButton* b : root.findChildren<QPushButton*>())
    if (b->isDefault() && b->isVisible() && b->isEnabled()) byDefault = b;
  for (QWidget* w : forward) {
    // A text box of many lines takes Enter for a new line.
    if ((qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) && !w->property("readOnly").toBool()) continue;
    if (byDefault != nullptr && qobject_cast<QDialog*>(&root) != nullptr && qobject_cast<QAbstractButton*>(w) == nullptr)
      EnterOn(root, *w, *byDefault, faults);
  }
}

}  // namespace

QStringList KeyboardFaults(QWidget& root) {
  QStringList faults;
  Walk(root, faults);
  // Each other page of a tab box, from its tab.
  for (QTabWidget* tabs : root.findChildren<QTabWidget*>()) {
    const int shown = tabs->currentIndex();
    for (int i = 0; i < tabs->count() && tabs->isVisible(); ++i) {
      if (i == shown || !tabs->isTabEnabled(i)) continue;
      tabs->setCurrentIndex(i);
      tabs->tabBar()->setFocus(Qt::TabFocusReason);
      Walk(root, faults);
    }
  }
  // Escape cancels a dialog: it goes, or its Cancel is pressed.
  if (qobject_cast<QDialog*>(&root) != nullptr) {
    const QPointer<QWidget> dialog(&root);
    bool pressed = false;
    for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
      QObject::connect(b, &QAbstractButton::pressed, [&pressed] { pressed = true; });
    Press(Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (dialog && dialog->isVisible() && !pressed) faults << QStringLiteral("Escape leaves the dialog open");
  }
  faults.removeDuplicates();
  return faults;
}

QStringList DuplicateAccessKeys(QWidget& root) {
  QStringList texts;
  // A child window shares the keyboard with the main window's menu bar.
  if (const QMenuBar* bar = root.isWindow() ? nullptr : root.window()->findChild<QMenuBar*>())
    for (const QAction* menu : bar->actions()) texts << menu->text();
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    // Shown, or on a page of a tab box.
    bool shown = !IsPartOfControl(root, *w);
    for (const QWidget* p = w; p != &root && shown; p = p->parentWidget())
      shown = !p->isHidden() || qobject_cast<const QStackedWidget*>(p->parentWidget()) != nullptr;
    if (!shown) continue;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) texts << b->text();
    if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && l->buddy() != nullptr) texts << l->text();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) texts << g->title();
    if (const auto* t = qobject_cast<const QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) texts << t->tabText(i);
  }
  QStringList faults;
  for (qsizetype i = 0; i < texts.size(); ++i)
    for (qsizetype j = i + 1; j < texts.size(); ++j)
      if (const QKeySequence key = QKeySequence::mnemonic(texts[i]); !key.isEmpty() && key == QKeySequence::mnemonic(texts[j]))
        faults << QStringLiteral("%1 is the key of \"%2\" and of \"%3\"").arg(key.toString(), texts[i], texts[j]);
  return faults;
}

}  // namespace testenv
