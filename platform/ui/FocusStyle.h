#pragma once
// The application's style with the keyboard focus drawn where the base style draws none:
// a dotted rectangle inside the focused push button (the default button looks the same
// with the focus as without), and the frame of a focused list, grid or text box in the
// highlight colour (an empty list has no current item to mark).

#include <QProxyStyle>

namespace ui {

class FocusStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
};

}  // namespace ui
