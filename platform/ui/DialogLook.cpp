/*
 * Holds the program's window-look helpers. A proxy style over whatever style is in use draws extra
 * focus frames, and a new style object is made on each call to ProgramStyle. Separate helpers fix
 * a window's size and keep a hidden widget's space. Others load icons from the built-in resources,
 * falling back to the icon theme, and turn user text into mnemonic captions and back.
 */
#include "platform/ui/DialogLook.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFileInfo>
#include <QLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTableView>
#include <QWidget>

namespace ui {

namespace {

// Over the platform's look: a dotted frame inside a focused push button, and the frame of
// a focused list or text box (the grids draw their own) in the highlight colour.
class FocusVisibleStyle : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    // The base look is drawn first, so the focus frame lands on top of it.
    QProxyStyle::drawControl(element, option, painter, widget);
    if (!(option->state & State_HasFocus)) return;
    // Each handled element picks its own rectangle and pen. Table views and all other elements
    // return without extra drawing.
    QRect frame;
    Qt::PenStyle line = Qt::SolidLine;
    if (element == CE_PushButton) {
      // For example, a focus rect at 0,0 sized 100x30 becomes 1,1 sized 97x27, a dotted frame just
      // inside it.
      frame = subElementRect(SE_PushButtonFocusRect, option, widget).adjusted(1, 1, -2, -2);
      line = Qt::DotLine;
    } else if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget) &&
               !qobject_cast<const QTableView*>(widget)) {
      // A 1 px stroked QRect covers one pixel more in width and height, so shrinking by one keeps
      // the outline on the widget's own rect.
      frame = option->rect.adjusted(0, 0, -1, -1);
    } else {
      return;
    }
    // Saving and restoring keeps the pen and brush from leaking into later drawing with this
    // painter.
    painter->save();
    painter->setPen(QPen(option->palette.color(QPalette::Active, QPalette::Highlight), 1, line));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(frame);
    painter->restore();
  }
};

}  // namespace

QStyle* ProgramStyle() { return new FocusVisibleStyle(QApplication::style()->name()); }

// There are three paths: an explicit size is fixed as given; a layout gets SetFixedSize so the
// window follows its size hint as contents change; otherwise the current size hint is fixed once.
void FixWindowSize(QWidget& window, QSize size) {
  if (size.isValid()) {
    window.setFixedSize(size);
  } else if (QLayout* layout = window.layout()) {
    layout->setSizeConstraint(QLayout::SetFixedSize);
  } else {
    window.setFixedSize(window.sizeHint());
  }
  window.setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
}

void KeepPlaceWhenHidden(QWidget& widget) {
  QSizePolicy policy = widget.sizePolicy();
  // Without this, a hidden widget gives up its space and the layout closes the gap.
  policy.setRetainSizeWhenHidden(true);
  widget.setSizePolicy(policy);
}

QIcon ProgramIcon(const QString& name) {
  // The built-in resource wins. If the name is absent from both the resources and the theme,
  // fromTheme yields a null icon.
  const QString shipped = QStringLiteral(":/icons/%1.png").arg(name);
  if (QFileInfo::exists(shipped)) return QIcon(shipped);
  return QIcon::fromTheme(name);
}

QIcon ApplicationIcon() { return QIcon(QStringLiteral(":/icons/stovrel.png")); }

QLabel* PlainLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(parent);
  // The format is set before the text, so Qt never guesses rich text from content such as "<b>".
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QString LiteralMnemonicText(const QString& text) {
  QString caption = text;
  // For example, "Tom & Jerry" becomes "Tom && Jerry".
  return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

QString ShownMnemonicText(const QString& caption) {
  QString shown;
  shown.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    // Each "&" is skipped and the character after it kept: "&File" gives "File", "A&&B" gives
    // "A&B", and a trailing "&" as in "Save&" is dropped, giving "Save".
    if (caption[i] == QLatin1Char('&') && ++i == caption.size()) break;
    shown += caption[i];
  }
  return shown;
}

}  // namespace ui
