#pragma once
// Tab and Shift+Tab inside one child window of a multiple-document area: the focus goes
// round the window's own controls, in one order both ways, with no stop on the frame or
// on controls that are hidden, disabled or only hold others.

#include <QMdiSubWindow>

namespace ui {

// The control that Tab (`next`) or Shift+Tab moves the focus to from `from`, among the
// visible, enabled tab stops inside `root` in the order of the focus chain (a control
// whose focus goes to another is no stop); nullptr when there is none.
QWidget* NextTabStop(QWidget& root, QWidget* from, bool next);

// A frame whose Tab and Shift+Tab go round its widget's controls. Shown, it gives the
// focus to the first visible control of the focus chain that takes it (the platform's
// frame takes the first one, hidden or not: the keys would go to a control not seen).
class TabCycleSubWindow : public QMdiSubWindow {
 public:
  using QMdiSubWindow::QMdiSubWindow;

 protected:
  bool focusNextPrevChild(bool next) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace ui
