#pragma once
// A window worked with the keyboard alone, as its user does: what goes wrong, one line
// per fault, naming the control.

#include <QStringList>

class QWidget;

namespace testenv {

// Tab round the controls of `root` (a shown, active window, or the widget of a child
// window) from the one with the focus, then Shift+Tab round from it, with each page of its
// tab boxes: both rounds visit the same visible, enabled controls inside `root` in reverse
// order of each other, every enabled button is among them, and each looks different with
// the focus than without. Enter on each push or tool button of the round presses it and no
// other (the buttons' own work disconnected first); in a dialog, Enter on any other control
// but a text box of many lines presses the default button, and Escape closes the dialog or
// presses its Cancel (after which `root` may be gone).
QStringList KeyboardFaults(QWidget& root);

// Access keys (&X) that two of the controls `root` shows (on any page of its tab boxes)
// share, or, for a child window, that a control shares with the main window's menu bar.
QStringList DuplicateAccessKeys(QWidget& root);

}  // namespace testenv
