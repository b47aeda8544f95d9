/*
 * Adds keyboard-focus drawing on top of the base style for focused elements only. A push button
 * focused from the keyboard gets a dotted rectangle in the button-text colour. A focused scroll
 * area with a visible frame gets a highlight-coloured outline.
 */
#include "platform/ui/FocusStyle.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QStyleOption>

namespace ui {

void FocusStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (!(option->state & State_HasFocus)) return;
  const QColor highlight = option->palette.color(QPalette::Active, QPalette::Highlight);
  // The style option carries State_KeyboardFocusChange when the window has WA_KeyboardFocusChange.
  // Application::notify sets that on each shown window or dialog, so the dotted frame shows from
  // the start.
  if (element == CE_PushButton && (option->state & State_KeyboardFocusChange)) {
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::ButtonText), 1, Qt::DotLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(1, 1, -2, -2));
    painter->restore();
  } else if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget) != nullptr) {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Frameless or zero-width frames get no outline, so the outline never appears where the widget
    // draws no border.
    if (frame == nullptr || frame->frameShape == QFrame::NoFrame || frame->lineWidth <= 0) return;
    painter->save();
    painter->setPen(QPen(highlight, 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
    painter->restore();
  }
}

}  // namespace ui
