/*
 * Provides the "Load Picture" dialog and its preview. PicturePreview draws a picture centred and
 * scaled to keep its aspect ratio inside a sunken panel. The dialog window holds the caller's
 * CPictureRef by reference, so Clear and Browse change that picture at once; Run keeps it on OK
 * and releases it otherwise.
 */
#include "proppages/PictureDialog.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include "platform/ui/ButtonRow.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/ModalRunner.h"
#include "platform/runtime/Codepage.h"
#include "proppages/CQVPropPageBase.h"
#include "proppages/PageStrings.h"

namespace qvp {

// The browse filter comes from the string table (id 2012) and is null when that entry is absent.
const char* const kPictureFileFilter = PageStringText(2012);

namespace {

constexpr int kEdgeWidth = 2;

}  // namespace

// Shrinks one axis so the result keeps the picture's aspect ratio, scaled by 1000. Example: rect
// 100x50, picture 200x200: aspect 1000, and 100*1000/50 = 2000 is not smaller, so d =
// (100-50+1)>>1 = 25 and the width becomes 50, centred. Rect 100x100 with picture 400x200: aspect
// 2000 > 1000, so d = (100-50+1)>>1 = 25 and the height becomes 50.
QRect FitPictureRect(const QRect& rect, long width, long height) {
  // Edges as exclusive right and bottom, in 64 bits: no overflow for any size.
  int64_t left = rect.left(), top = rect.top(), right = left + rect.width(), bottom = top + rect.height();
  const int64_t w = right - left, h = bottom - top;
  if (width <= 0 || height <= 0 || w <= 0 || h <= 0) return rect;
  const int64_t aspect = int64_t{width} * 1000 / height;
  // A picture far taller than wide (width*1000 < height) gives aspect 0 and is fitted to the whole
  // rect.
  if (aspect <= 0) return rect;
  if (w * 1000 / h < aspect) {
    const int64_t d = (h - w * 1000 / aspect + 1) >> 1;
    top += d;
    bottom -= d;
  } else {
    const int64_t d = (w - aspect * h / 1000 + 1) >> 1;
    left += d;
    right -= d;
  }
  return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
               static_cast<int>(bottom - top));
}

PicturePreview::PicturePreview(const CPictureRef& picture, QWidget* parent)
    : QFrame(parent), picture_(picture) {
  setObjectName(QStringLiteral("1011"));
  setMinimumSize(164, 140);
}

void PicturePreview::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect r = rect();
  painter.fillRect(r, ui::ColorFromBgr(TranslateOleColor(kOleMenuColor)));
  qDrawShadePanel(&painter, r, palette(), true, kEdgeWidth);
  r.adjust(kEdgeWidth, kEdgeWidth, -kEdgeWidth, -kEdgeWidth);
  IPicture* picture = picture_.Get();
  OLE_XSIZE_HIMETRIC width = 0;
  OLE_YSIZE_HIMETRIC height = 0;
  // Nothing is drawn for a missing or typeless picture or for a non-positive HIMETRIC size; the
  // background and panel are already painted.
  if (PictureType(picture) <= PICTYPE_NONE || FAILED(picture->get_Width(&width)) ||
      FAILED(picture->get_Height(&height)) || width <= 0 || height <= 0)
    return;
  const QRect fit = FitPictureRect(r, width, height);
  if (fit.isEmpty()) return;
  // The source rectangle starts at height with a negative extent, because IPicture::Render takes
  // HIMETRIC source coordinates whose y axis runs upward.
  picture->Render(&painter, fit.left(), fit.top(), fit.width(), fit.height(), 0, height, width, -height, nullptr);
}

class CPictureDialog::Window final : public QDialog {
 public:
  Window(CPictureRef& picture, QWidget* parent) : QDialog(parent), picture_(picture) {
    setObjectName(QStringLiteral("112"));
    setWindowTitle(QStringLiteral("Load Picture"));
    preview_ = new PicturePreview(picture_, this);
    auto* ok = ui::NamedButton(QStringLiteral("OK"), QStringLiteral("1"), this);
    ok->setDefault(true);
    auto* cancel = ui::NamedButton(QStringLiteral("Cancel"), QStringLiteral("2"), this);
    clear_ = ui::NamedButton(QStringLiteral("&Clear"), QStringLiteral("1013"), this);
    browse_ = ui::NamedButton(QStringLiteral("&Browse..."), QStringLiteral("1012"), this);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    buttons->addWidget(clear_);
    buttons->addWidget(browse_);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(preview_, 1);
    layout->addLayout(buttons);
    ui::FixWindowSize(*this);

    UpdateClear();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(clear_, &QPushButton::clicked, this, [this] { Clear(); });
    connect(browse_, &QPushButton::clicked, this, [this] { Browse(); });
  }

 private:
  // Clear is enabled only while the picture has a type other than none.
  void UpdateClear() { clear_->setEnabled(picture_.GetType() != PICTYPE_NONE); }

  void Replace(const CPictureRef& picture) {
    picture_ = picture;
    UpdateClear();
    preview_->repaint();
  }

  // A null or non-empty picture is replaced by a new empty one; if CreateEmpty fails, the picture
  // is left as it was. Focus moves to Browse either way, since Clear may have just been disabled.
  void Clear() {
    if (!picture_ || picture_.GetType() != PICTYPE_NONE) {
      CPictureRef empty;
      if (empty.CreateEmpty()) Replace(empty);
    }
    browse_->setFocus();
  }

  // No file dialog is opened while ClosedPageWaits() reports true. A load failure shows the error
  // box with the path, except for names that IsPngFileName accepts.
  void Browse() {
    if (ClosedPageWaits()) return;
    ui::FileDialogRequest request;
    request.title = QStringLiteral("Browse Picture");
    request.filter = QString::fromLatin1(kPictureFileFilter);
    request.defaultExt = QStringLiteral("bmp");
    request.flags = ui::OFN_HIDEREADONLY | ui::OFN_PATHMUSTEXIST | ui::OFN_FILEMUSTEXIST | ui::OFN_LONGNAMES |
                    ui::OFN_EXPLORER;
    request.owner = this;
    const auto path = ui::GetFileName(request);
    if (!path) return;
    CPictureRef loaded;
    if (SUCCEEDED(LoadPictureFile(*path, loaded))) {
      Replace(loaded);
    } else if (!IsPngFileName(*path)) {
      ShowLoadErrorBox(CPageString(rt::ToCp1252(*path).c_str()));
    }
  }

  CPictureRef& picture_;
  PicturePreview* preview_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* browse_ = nullptr;
};

// Since Clear and Browse already changed the referenced picture, cancelling releases it rather
// than restoring the earlier one; 1 means accepted, 0 cancelled.
int CPictureDialog::Run(QWidget* owner) {
  Window window(picture_, owner);
  if (ui::RunModal(window, owner) == QDialog::Accepted) return 1;
  picture_.Release();
  return 0;
}

}  // namespace qvp
