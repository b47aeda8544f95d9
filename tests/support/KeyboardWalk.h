#pragma once
// A window worked with the keyboard alone, as its user does: what goes wrong, one line
// per fault, naming the control.

#include <QStringList>

class QWidget;

namespace testenv {

// Tab round the controls of `root` (a shown, active window, or the widget of a child
// window) from the one with the focus, then Shift+Tab round from it: both rounds visit
// the same visible, enabled controls inside `root` in reverse order of each other, every
// enabled button is among them, and each looks different with the focus than without.
// Then Enter on each push or tool button of the round presses it and no other (the
// buttons' own work disconnected first).
QStringList KeyboardFaults(QWidget& root);

// Access keys (&X) that two controls of `root` share, where both can be shown at once.
QStringList DuplicateAccessKeys(QWidget& root);

}  // namespace testenv
