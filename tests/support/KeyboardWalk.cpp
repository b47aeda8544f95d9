#include "tests/support/KeyboardWalk.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <map>
#include <vector>

namespace testenv {

namespace {

QString Name(const QWidget* w) {
  if (w == nullptr) return QStringLiteral("nothing");
  QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
  if (const auto* b = qobject_cast<const QAbstractButton*>(w); b != nullptr && !b->text().isEmpty())
    name += QStringLiteral(" \"%1\"").arg(b->text());
  // A part of a control is named with the control.
  if (w->objectName().isEmpty() && w->parentWidget() != nullptr) name = Name(w->parentWidget()) + u'/' + name;
  return name;
}

void Press(int key, Qt::KeyboardModifiers modifiers) {
  QWidget* focus = QApplication::focusWidget();
  if (focus == nullptr) return;
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(focus, &press);
  if ((focus = QApplication::focusWidget()) == nullptr) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(focus, &release);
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

// The buttons the user must reach with Tab: shown, enabled, and not a radio button of a
// group whose checked button takes the focus.
std::vector<QAbstractButton*> Buttons(QWidget& root) {
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* b : root.findChildren<QAbstractButton*>()) {
    if (!b->isVisible() || !b->isEnabled() || IsPartOfControl(root, *b)) continue;
    if (qobject_cast<QRadioButton*>(b) != nullptr && b->autoExclusive() && !b->isChecked()) continue;
    buttons.push_back(b);
  }
  return buttons;
}

// One round of Tab (`next`) or Shift+Tab from the focus: the controls it visits, the first
// one first, and the faults seen.
std::vector<QWidget*> Round(QWidget& root, bool next, QStringList& faults) {
  const QString key = next ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
  QWidget* first = QApplication::focusWidget();
  std::vector<QWidget*> visited{first};
  std::vector<QImage> focused{QImage()};  // each control's look once Tab has given it the focus
  QImage firstUnfocused;
  const auto limit = root.findChildren<QWidget*>().size() + 2;
  for (qsizetype i = 0; i < limit; ++i) {
    QWidget* from = QApplication::focusWidget();
    Press(next ? Qt::Key_Tab : Qt::Key_Backtab, next ? Qt::NoModifier : Qt::ShiftModifier);
    QWidget* to = QApplication::focusWidget();
    // What the focus looked like on the control left, against what it looks like now.
    if (from != nullptr && next) {
      const size_t at = static_cast<size_t>(std::find(visited.begin(), visited.end(), from) - visited.begin());
      const QImage unfocused = from->grab().toImage();
      if (at == 0 && i == 0) firstUnfocused = unfocused;
      if (at > 0 && at < focused.size() && focused[at] == unfocused)
        faults << QStringLiteral("the focus on %1 cannot be seen").arg(Name(from));
    }
    if (to == from && visited.size() > 1) {
      faults << QStringLiteral("%1 stays in %2").arg(key, Name(from));
      return visited;
    }
    if (to == first && visited.size() > 1) {
      // The first control's look with the focus, now that it has come back by Tab.
      if (next && first->grab().toImage() == firstUnfocused)
        faults << QStringLiteral("the focus on %1 cannot be seen").arg(Name(first));
      return visited;
    }
    if (to == first) return visited;  // the window's one control
    if (to == nullptr || to == &root || !root.isAncestorOf(to))
      faults << QStringLiteral("%1 goes to %2, outside the window's controls").arg(key, Name(to));
    else if (!to->isVisible() || !to->isEnabled())
      faults << QStringLiteral("%1 stops on %2, hidden or disabled").arg(key, Name(to));
    if (to == nullptr || std::find(visited.begin(), visited.end(), to) != visited.end()) {
      faults << QStringLiteral("%1 goes round without coming back to %2").arg(key, Name(first));
      return visited;
    }
    visited.push_back(to);
    focused.push_back(to->grab().toImage());
  }
  faults << QStringLiteral("%1 never comes back to %2").arg(key, Name(first));
  return visited;
}

// Enter on `button`, focused: it is pressed and no other button is.
void EnterPresses(QWidget& root, QAbstractButton& button, QStringList& faults) {
  std::map<QAbstractButton*, int> pressed;
  int clicked = 0;
  std::vector<QMetaObject::Connection> counters;
  for (QAbstractButton* b : root.findChildren<QAbstractButton*>())
    counters.push_back(QObject::connect(b, &QAbstractButton::pressed, [&pressed, b] { ++pressed[b]; }));
  counters.push_back(QObject::connect(&button, &QAbstractButton::clicked, [&clicked] { ++clicked; }));
  button.setFocus(Qt::TabFocusReason);
  // A menu the button opens is closed as soon as it is open.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
  });
  closer.start(0);
  Press(Qt::Key_Return, Qt::NoModifier);
  closer.stop();
  for (const QMetaObject::Connection& c : counters) QObject::disconnect(c);
  if (clicked != 1) faults << QStringLiteral("Enter on %1 does not press it").arg(Name(&button));
  for (const auto& [b, n] : pressed)
    if (b != &button && n > 0) faults << QStringLiteral("Enter on %1 presses %2").arg(Name(&button), Name(b));
}

// The rounds and the buttons' Enter from the focus, with the pages shown now.
void Walk(QWidget& root, QStringList& faults) {
  QWidget* first = QApplication::focusWidget();
  if (first == nullptr || !root.isAncestorOf(first)) {
    faults << QStringLiteral("the focus starts on %1, outside the window's controls").arg(Name(first));
    return;
  }
  const std::vector<QWidget*> forward = Round(root, true, faults);
  first->setFocus(Qt::TabFocusReason);
  const std::vector<QWidget*> backward = Round(root, false, faults);
  std::vector<QWidget*> expected{first};
  expected.insert(expected.end(), forward.rbegin(), forward.rend() - 1);
  if (backward != expected) {
    QStringList tab, shiftTab;
    for (QWidget* w : forward) tab << Name(w);
    for (QWidget* w : backward) shiftTab << Name(w);
    faults << QStringLiteral("Tab visits %1; Shift+Tab visits %2").arg(tab.join(QStringLiteral(", ")),
                                                                      shiftTab.join(QStringLiteral(", ")));
  }
  const std::vector<QAbstractButton*> buttons = Buttons(root);
  for (QAbstractButton* b : buttons)
    if (std::find(forward.begin(), forward.end(), b) == forward.end())
      faults << QStringLiteral("Tab never reaches %1").arg(Name(b));
  // Enter on each push or tool button reached, with the buttons' own work left out.
  for (QAbstractButton* b : buttons) QObject::disconnect(b, &QAbstractButton::clicked, nullptr, nullptr);
  for (QAbstractButton* b : buttons) {
    const bool pushOrTool = qobject_cast<QPushButton*>(b) != nullptr || qobject_cast<QToolButton*>(b) != nullptr;
    if (pushOrTool && b->isVisible() && b->isEnabled() && std::find(forward.begin(), forward.end(), b) != forward.end())
      EnterPresses(root, *b, faults);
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
  faults.removeDuplicates();
  return faults;
}

namespace {

// Whether `w` is shown when the pages of stacks it lies on (a tab's page) are current.
bool CanBeShown(const QWidget& root, const QWidget& w) {
  for (const QWidget* p = &w; p != nullptr && p != &root; p = p->parentWidget()) {
    const bool page = qobject_cast<const QStackedWidget*>(p->parentWidget()) != nullptr;
    if (p->isHidden() && !page) return false;
  }
  return true;
}

// The page of a stack that holds `w`, outermost first, for each stack.
std::vector<const QWidget*> Pages(const QWidget& root, const QWidget& w) {
  std::vector<const QWidget*> pages;
  for (const QWidget* p = &w; p != nullptr && p != &root; p = p->parentWidget())
    if (qobject_cast<const QStackedWidget*>(p->parentWidget()) != nullptr) pages.insert(pages.begin(), p);
  return pages;
}

// Whether `a` and `b` can be shown at once: no stack shows one's page and not the other's.
bool ShownTogether(const QWidget& root, const QWidget& a, const QWidget& b) {
  const std::vector<const QWidget*> pa = Pages(root, a), pb = Pages(root, b);
  for (size_t i = 0; i < pa.size() && i < pb.size(); ++i) {
    if (pa[i] == pb[i]) continue;
    return pa[i]->parentWidget() != pb[i]->parentWidget();
  }
  return true;
}

}  // namespace

QStringList DuplicateAccessKeys(QWidget& root) {
  struct Key {
    QKeySequence key;
    const QWidget* owner;
    QString text;
  };
  std::vector<Key> keys;
  const auto add = [&](const QWidget& owner, const QString& text) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) keys.push_back({key, &owner, text});
  };
  // A child window shares its keys with the main window's menu bar.
  if (const QMenuBar* bar = root.isWindow() ? nullptr : root.window()->findChild<QMenuBar*>())
    for (const QAction* menu : bar->actions()) add(*bar, menu->text());
  for (const QWidget* w : root.findChildren<QWidget*>()) {
    if (!CanBeShown(root, *w) || IsPartOfControl(root, *w)) continue;
    if (const auto* b = qobject_cast<const QAbstractButton*>(w)) add(*w, b->text());
    if (const auto* l = qobject_cast<const QLabel*>(w); l != nullptr && l->buddy() != nullptr) add(*w, l->text());
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) add(*w, g->title());
    if (const auto* t = qobject_cast<const QTabBar*>(w))
      for (int i = 0; i < t->count(); ++i) add(*w, t->tabText(i));
  }
  QStringList faults;
  for (size_t i = 0; i < keys.size(); ++i)
    for (size_t j = i + 1; j < keys.size(); ++j)
      if (keys[i].key == keys[j].key && (keys[i].owner == keys[j].owner ||
                                         ShownTogether(root, *keys[i].owner, *keys[j].owner)))
        faults << QStringLiteral("%1 is the key of \"%2\" and of \"%3\"")
                      .arg(keys[i].key.toString(), keys[i].text, keys[j].text);
  return faults;
}

}  // namespace testenv
