// The program's pictures and the font mapping.

#include "platform/ui/DialogLook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFontInfo>
#include <QListWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/ui/ButtonRow.h"
#include "platform/ui/FocusStyle.h"
#include "platform/ui/Fonts.h"

namespace {

// Each name must give an icon that is not null and also draws at 16x16 pixels.
TEST(DialogLook, EveryButtonPictureIsShipped) {
  const char* names[] = {"x-office-calendar", "view-refresh",     "document-print",
                         "x-office-spreadsheet", "view-autosize-columns", "edit-select-all",
                         "edit-select-none",  "edit-select-invert", "document-properties",
                         "changes-prevent", "go-previous", "go-next", "go-home"};
  for (const char* name : names) {
    const QIcon icon = ui::ProgramIcon(QString::fromLatin1(name));
    EXPECT_FALSE(icon.isNull()) << name;
    EXPECT_FALSE(icon.pixmap(16, 16).isNull()) << name;
  }
}

// From the window's opening, however it got the focus: the default button, another
// button, a list, a text box, a check box.
TEST(DialogLook, AFocusedControlLooksFocused) {
  // The style is declared before the dialog, so it outlives the widgets that use it: locals are
  // destroyed in reverse order.
  ui::FocusStyle style(QApplication::style()->name());
  QDialog dialog;
  auto* layout = new QVBoxLayout(&dialog);
  QPushButton* ok = ui::NamedButton(QStringLiteral("OK"), QStringLiteral("cmdOK"), &dialog);
  ok->setDefault(true);
  auto* text = new QTextEdit;
  text->setReadOnly(true);
  // The list, text box and check box have no parent until the layout adds them to the dialog,
  // which then owns them.
  QWidget* controls[] = {ok, ui::NamedButton(QStringLiteral("Cancel"), QStringLiteral("cmdCancel"), &dialog),
                         new QListWidget, text, new QCheckBox(QStringLiteral("Hide"))};
  for (QWidget* w : controls) layout->addWidget(w), w->setStyle(&style);
  dialog.show();
  QApplication::setActiveWindow(&dialog);
  for (QWidget* w : controls) {
    (w == ok ? controls[1] : ok)->setFocus();
    const QImage unfocused = w->grab().toImage();
    w->setFocus();
    EXPECT_NE(w->grab().toImage(), unfocused) << w->metaObject()->className();
  }
}

TEST(Fonts, SmallFontsAreReadableAndDialogFacesUseTheApplicationFont) {
  struct Case {
    const char* family;
    double asked;
    double atLeast;  // points
    bool applicationFamily;
  };
  // Small Fonts at 6.75 points must come out at 8 or more. Verdana asked at size 0 takes the
  // application font's size and family. MS Sans Serif at 8 takes the application's family.
  const Case cases[] = {
      {"Small Fonts", 6.75, 8.0, false},
      {"Verdana", 0, QApplication::font().pointSizeF(), true},
      {"MS Sans Serif", 8, 8.0, true},
  };
  for (const Case& c : cases) {
    const QFont font = ui::MapFont(QString::fromLatin1(c.family), c.asked);
    EXPECT_GE(font.pointSizeF(), c.atLeast) << c.family << " " << c.asked;
    if (c.applicationFamily) {
      EXPECT_EQ(font.family(), QApplication::font().family()) << c.family;
    }
  }
  // A size asked for above the floor is kept.
  EXPECT_EQ(ui::MapFont(QStringLiteral("Small Fonts"), 10.0).pointSizeF(), 10.0);
  // A size of 0 asks for the application font's size.
  EXPECT_EQ(ui::MapFont(QStringLiteral("Verdana"), 0).pointSizeF(), QApplication::font().pointSizeF());
}

// The heavy heading face resolves to an installed face drawn heavy, not a regular one.
TEST(Fonts, TheHeavyHeadingFaceIsDrawnHeavy) {
  const QFont font = ui::MapFont(QStringLiteral("Arial Black"), 12);
  EXPECT_EQ(font.pointSizeF(), 12.0);
  // QFontInfo reports the face that was actually resolved, so the weight is checked there rather
  // than on the font that was asked for.
  EXPECT_GE(QFontInfo(font).weight(), QFont::Bold);
}

}  // namespace
