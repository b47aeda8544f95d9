/*
 * Walks a widget's focus chain to list the tab stops inside it, finds the stop that holds the
 * focus, and steps to its neighbour, wrapping round at either end. TabCycleSubWindow routes Tab
 * and Shift+Tab through NextTabStop, and falls back to the base class when it has no widget or
 * finds no stop. When its widget is shown while the focus sits on a hidden control, it moves the
 * focus to the first visible, enabled control that takes it.
 */
#include "platform/ui/TabCycle.h"

#include <QApplication>
#include <QEvent>
#include <algorithm>
#include <vector>

namespace ui {

namespace {

bool IsTabStop(const QWidget& root, const QWidget& w) {
  return &w != &root && root.isAncestorOf(&w) && w.focusProxy() == nullptr && (w.focusPolicy() & Qt::TabFocus) &&
         w.isVisibleTo(&root) && w.isEnabled();
}

}  // namespace

QWidget* NextTabStop(QWidget& root, QWidget* from, bool next) {
  std::vector<QWidget*> stops;
  QWidget* w = &root;
  // One pass round the chain ends back at `root`; the cap of 10000 stops also ends a chain that
  // never returns there.
  do {
    w = w->nextInFocusChain();
    if (IsTabStop(root, *w)) stops.push_back(w);
  } while (w != &root && stops.size() < 10000);
  if (stops.empty()) return nullptr;
  while (from != nullptr && from->focusProxy() != nullptr) from = from->focusProxy();
  // The stop that holds the focus (a control inside a stop counts as the stop).
  auto at = std::find_if(stops.begin(), stops.end(),
                         [from](QWidget* s) { return from != nullptr && (s == from || s->isAncestorOf(from)); });
  // No stop holds the focus, so Tab starts at the first stop and Shift+Tab at the last.
  if (at == stops.end()) return next ? stops.front() : stops.back();
  const auto i = static_cast<size_t>(at - stops.begin());
  // Adding the size keeps the unsigned index from wrapping below zero. With 3 stops and the focus
  // at 0, Shift+Tab gives (0+3-1)%3 = 2, the last stop.
  return stops[next ? (i + 1) % stops.size() : (i + stops.size() - 1) % stops.size()];
}

bool TabCycleSubWindow::focusNextPrevChild(bool next) {
  QWidget* content = widget();
  if (content == nullptr) return QMdiSubWindow::focusNextPrevChild(next);
  QWidget* to = NextTabStop(*content, QApplication::focusWidget(), next);
  if (to == nullptr) return QMdiSubWindow::focusNextPrevChild(next);
  to->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

bool TabCycleSubWindow::eventFilter(QObject* watched, QEvent* event) {
  // The base filter always runs first, and its answer is passed on unchanged.
  const bool filtered = QMdiSubWindow::eventFilter(watched, event);
  QWidget* content = widget();
  if (watched != content || event->type() != QEvent::Show) return filtered;
  const QWidget* focus = content->focusWidget();
  if (focus == nullptr || focus->isVisible()) return filtered;
  for (QWidget* w = content->nextInFocusChain(); w != content; w = w->nextInFocusChain()) {
    if (content->isAncestorOf(w) && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus) {
      w->setFocus();
      break;
    }
  }
  return filtered;
}

}  // namespace ui
