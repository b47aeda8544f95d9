/*
 * Implements a property page that edits a control's animated picture properties as a strip of
 * frames, plus a dialog that asks how many frames a segmented bitmap holds. LoadObject walks the
 * control's type information through FindRows, FindRowsIn and ConsiderMember, keeping one Row per
 * picture property named Picture… that has a readable …Frames companion. Selecting a row splits
 * its picture into frames in the viewer. Insert, import, remove and shift edit those frames,
 * RebuildComposite joins them back into the row's picture, and the row is marked modified. OnApply
 * writes modified rows back, and OnPropertyChanged re-reads a row the control changed.
 */
#include "proppages/AnimationBuilderPage.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/com/Memory.h"
#include "platform/com/TypeInfo.h"
#include "platform/runtime/Codepage.h"
#include "platform/ui/ButtonRow.h"
#include "platform/ui/Colors.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/Prompt.h"
#include "proppages/PageStrings.h"
#include "proppages/PictureViewer.h"

namespace qvp {

namespace {

// A property get with this id is left out of the list, as hidden ones are.
constexpr DISPID kDispidHidden = -515;
// Deepest chain of implemented interfaces walked.
constexpr int kMaxTypeDepth = 16;

// Converts the text to code page 1252 for ShowLoadErrorBox, which takes a narrow string.
CPageString Ansi(const QString& text) { return CPageString(rt::ToCp1252(text).c_str()); }

// Gives an empty string when the name cannot be read. The BSTR is freed either way, and
// SysFreeString accepts null. MEMBERID_NIL asks for the type's own name.
QString DocName(ITypeInfo* type, MEMBERID id) {
  BSTR name = nullptr;
  QString text;
  if (SUCCEEDED(type->GetDocumentation(id, &name, nullptr, nullptr, nullptr))) text = com::ToQString(name);
  SysFreeString(name);
  return text;
}

// Whether the type (through pointer levels) is the picture type of automation.
bool IsPictureType(ITypeInfo* type, const TYPEDESC& desc) {
  const TYPEDESC* t = &desc;
  // Follows at most 8 pointer levels; a deeper chain or a null link does not count as a picture.
  for (int level = 0; t && t->vt == VT_PTR && level < 8; ++level) t = t->lptdesc;
  if (!t || t->vt != VT_USERDEFINED) return false;
  com::Ref<ITypeInfo> ref;
  if (FAILED(type->GetRefTypeInfo(t->hreftype, ref.Out())) || !ref) return false;
  TYPEATTR* attr = nullptr;
  if (FAILED(ref->GetTypeAttr(&attr)) || !attr) return false;
  const bool isEnum = attr->typekind == TKIND_ENUM;
  ref->ReleaseTypeAttr(attr);
  const QString name = DocName(ref.get(), MEMBERID_NIL);
  // The referenced type counts by its name alone, and enumerations are excluded even when so
  // named.
  return !isEnum && (name == QLatin1String("IPictureDisp") || name == QLatin1String("Picture"));
}

// Gives 0 when the value cannot be converted to a 16-bit integer, such as text that is not a
// number.
SHORT ShortOf(const VARIANT& value) {
  com::Variant v;
  if (FAILED(VariantChangeType(v.Ptr(), &value, 0, VT_I2))) return 0;
  return v.Get().iVal;
}

// No reference is added, and any other variant type gives null.
IDispatch* DispatchOf(const VARIANT& v) { return v.vt == VT_DISPATCH ? v.pdispVal : nullptr; }

// The picture's pixels at its own size; non-bitmaps drawn on the button face.
QImage FrameImage(const CPictureRef& frame) {
  if (frame.GetType() == PICTYPE_BITMAP) return PictureImage(frame.Get());
  return PictureToBitmap(frame.Get(), kOleButtonFace);
}

// A caption id of 0 falls back to the library title.
void ShowError(UINT text, UINT caption) {
  ui::MsgBox(PageText(text), ui::vbOKOnly | ui::vbCritical, caption ? PageText(caption) : LibraryTitle());
}

}  // namespace

FrameCountDialog::FrameCountDialog(const QString& fileName, QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("126"));
  setWindowTitle(QStringLiteral("Frame Count"));
  auto* name = new QLabel(fileName, this);
  name->setObjectName(QStringLiteral("1024"));
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("1019"));
  auto* ok = ui::NamedButton(QStringLiteral("OK"), QStringLiteral("1"), this);
  ok->setDefault(true);
  auto* cancel = ui::NamedButton(QStringLiteral("Cancel"), QStringLiteral("2"), this);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Filename:"), this), 0, 0);
  layout->addWidget(name, 0, 1);
  layout->addWidget(new QLabel(QStringLiteral("Enter the number of frames in file:"), this), 1, 0);
  layout->addWidget(edit_, 1, 1);
  layout->addLayout(ui::ButtonRow({}, {ok, cancel}), 2, 0, 1, 2);
  // OK goes through Confirm, so the count is checked before the dialog closes; Cancel rejects
  // directly.
  connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Only a whole number of at least 1 is accepted after trimming: " 3 " gives 3, while "0", "-2" and
// "3a" keep the dialog open. The error box shows only when ClosedPageWaits returns false.
void FrameCountDialog::Confirm() {
  bool number = false;
  const int count = edit_->text().trimmed().toInt(&number);
  if (!number || count < 1) {
    if (!ClosedPageWaits()) ui::MsgBox(PageText(2113), ui::vbOKOnly | ui::vbCritical, PageText(2112));
    return;
  }
  count_ = count;
  accept();
}

// The dialog shows the file name without its folder. Gives nullopt unless the dialog was accepted.
std::optional<int> AskFrameCount(const QString& path, QWidget* owner) {
  FrameCountDialog dialog(QFileInfo(path).fileName(), owner);
  if (ui::RunModal(dialog, owner) != QDialog::Accepted) return std::nullopt;
  return dialog.Count();
}

// Help context 0 is used when no row is selected.
HRESULT CQVCustPictPropPage::OnHelp(LPCOLESTR) {
  const Row* row = selected_ >= 0 ? &rows_[static_cast<size_t>(selected_)] : nullptr;
  return ShowTopic(row ? row->helpContext : 0);
}

void CQVCustPictPropPage::BuildDialog(QWidget* dialog) {
  combo_ = new QComboBox(dialog);
  combo_->setObjectName(QStringLiteral("1003"));
  viewer_ = new PictureViewer(dialog);
  number_ = new QLineEdit(QStringLiteral("0"), dialog);
  number_->setObjectName(QStringLiteral("1004"));
  // The validator bounds typing only; OnNumberEdited clamps the number to the frames present.
  number_->setValidator(new QIntValidator(-99999, 99999, number_));
  number_->setMaximumWidth(48);
  count_ = new QLabel(QStringLiteral("0"), dialog);
  count_->setObjectName(QStringLiteral("1022"));
  insert_ = ui::NamedButton(QStringLiteral("&Insert Frame..."), QStringLiteral("1006"), dialog);
  remove_ = ui::NamedButton(QStringLiteral("&Remove Frame"), QStringLiteral("1007"), dialog);
  shiftLeft_ = ui::NamedButton(QStringLiteral("Shift Frame &Left"), QStringLiteral("1016"), dialog);
  shiftRight_ = ui::NamedButton(QStringLiteral("Shift Frame Ri&ght"), QStringLiteral("1017"), dialog);
  import_ = ui::NamedButton(QStringLiteral("I&mport Frames From Segmented Bitmap..."), QStringLiteral("1014"),
                            dialog);
  export_ = ui::NamedButton(QStringLiteral("&Export Frames as Segmented Bitmap..."), QStringLiteral("1015"),
                            dialog);
  size_ = new QLabel(dialog);
  size_->setObjectName(QStringLiteral("1023"));
  size_->setAlignment(Qt::AlignCenter);

  auto* nameLabel = new QLabel(QStringLiteral("&Property Name:"), dialog);
  nameLabel->setBuddy(combo_);
  auto* viewerLabel = new QLabel(QStringLiteral("Frame &Viewer:"), dialog);
  viewerLabel->setBuddy(viewer_);
  auto* frameLabel = new QLabel(QStringLiteral("&Frame"), dialog);
  frameLabel->setBuddy(number_);

  auto* top = new QHBoxLayout;
  top->addWidget(nameLabel);
  top->addWidget(combo_, 1);
  top->addWidget(frameLabel);
  top->addWidget(number_);
  top->addWidget(new QLabel(QStringLiteral("of"), dialog));
  top->addWidget(count_);
  auto* buttons = new QGridLayout;
  buttons->addWidget(insert_, 0, 0);
  buttons->addWidget(remove_, 0, 1);
  buttons->addWidget(shiftLeft_, 0, 2);
  buttons->addWidget(shiftRight_, 0, 3);
  // The two long captions each take a whole row.
  buttons->addWidget(import_, 1, 0, 1, 4);
  buttons->addWidget(export_, 2, 0, 1, 4);
  auto* layout = new QVBoxLayout(dialog);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  buttons->setSpacing(4);
  layout->addLayout(top);
  layout->addWidget(new QLabel(QStringLiteral("(Note: only picture properties that support animation are listed)"),
                               dialog));
  layout->addWidget(viewerLabel);
  layout->addWidget(viewer_, 1);
  layout->addLayout(buttons);
  layout->addWidget(size_);

  // The pending changes are applied first; when ApplyPending returns false, the new choice is not
  // loaded.
  QObject::connect(combo_, &QComboBox::activated, dialog, [this](int) {
    if (!ApplyPending()) return;
    SelectProperty();
  });
  QObject::connect(insert_, &QPushButton::clicked, dialog, [this] { InsertFrames(); });
  QObject::connect(remove_, &QPushButton::clicked, dialog, [this] { Remove(); });
  QObject::connect(shiftLeft_, &QPushButton::clicked, dialog, [this] { Shift(-1); });
  QObject::connect(shiftRight_, &QPushButton::clicked, dialog, [this] { Shift(1); });
  QObject::connect(import_, &QPushButton::clicked, dialog, [this] { ImportFrames(); });
  QObject::connect(export_, &QPushButton::clicked, dialog, [this] { Export(); });
  QObject::connect(number_, &QLineEdit::editingFinished, dialog, [this] { OnNumberEdited(); });
  // The viewer's delete action runs the same Remove as the button.
  viewer_->onCurrentChanged = [this](int, int current) { OnCurrentChanged(current); };
  viewer_->onDelete = [this] { Remove(); };
}

// Runs once the dialog's widgets are gone. A null combo_ is the sign that SetControlsEnabled,
// ForgetObject and SelectProperty check before touching any widget.
void CQVCustPictPropPage::DialogGone() {
  rows_.clear();
  selected_ = -1;
  combo_ = nullptr;
}

void CQVCustPictPropPage::SetControlsEnabled(bool enabled) {
  if (!combo_) return;
  for (QWidget* w : std::initializer_list<QWidget*>{combo_, number_, insert_, remove_, import_, export_,
                                                    shiftLeft_, shiftRight_})
    w->setEnabled(enabled);
}

// The widgets are cleared only while they exist; the rows are dropped in any case.
void CQVCustPictPropPage::ForgetObject() {
  if (combo_) {
    combo_->clear();
    viewer_->Clear();
  }
  rows_.clear();
  selected_ = -1;
}

// Sorting the combo reorders its items but not rows_, which is why SelectProperty matches a row by
// name rather than by index.
void CQVCustPictPropPage::LoadObject() {
  FindRows();
  combo_->clear();
  for (const Row& r : rows_) combo_->addItem(r.name);
  combo_->model()->sort(0);
  SelectProperty();
}

void CQVCustPictPropPage::FindRows() {
  rows_.clear();
  com::Ref<ITypeInfo> type;
  // Without type information the list stays empty.
  if (FAILED(control_->GetTypeInfo(0, 0x400, type.Out())) || !type) return;
  FindRowsIn(type.get(), 0);
}

// Stops beyond kMaxTypeDepth levels, which bounds a cyclic or very deep chain of implemented
// types.
void CQVCustPictPropPage::FindRowsIn(ITypeInfo* type, int depth) {
  TYPEATTR* attr = nullptr;
  if (depth > kMaxTypeDepth || FAILED(type->GetTypeAttr(&attr)) || !attr) return;
  // The attributes are copied so the type's own copy can be released before recursing.
  const TYPEATTR a = *attr;
  type->ReleaseTypeAttr(attr);
  // Bases are walked first, so inherited members are added before the type's own. IDispatch and
  // IUnknown are not walked.
  for (UINT i = 0; i < a.cImplTypes; ++i) {
    HREFTYPE ref = 0;
    com::Ref<ITypeInfo> base;
    if (FAILED(type->GetRefTypeOfImplType(i, &ref)) || FAILED(type->GetRefTypeInfo(ref, base.Out())) || !base)
      continue;
    const QString name = DocName(base.get(), MEMBERID_NIL);
    if (name != QLatin1String("IDispatch") && name != QLatin1String("IUnknown")) FindRowsIn(base.get(), depth + 1);
  }
  for (UINT i = 0; i < a.cVars; ++i) {
    VARDESC* var = nullptr;
    if (FAILED(type->GetVarDesc(i, &var)) || !var) continue;
    // Constants and hidden variables are skipped.
    if (var->varkind != VAR_CONST && !(var->wVarFlags & VARFLAG_FHIDDEN))
      ConsiderMember(type, var->memid, var->elemdescVar.tdesc);
    type->ReleaseVarDesc(var);
  }
  for (UINT i = 0; i < a.cFuncs; ++i) {
    FUNCDESC* func = nullptr;
    if (FAILED(type->GetFuncDesc(i, &func)) || !func) continue;
    // Methods are never called to read a value.
    const bool kept = func->invkind == INVOKE_PROPERTYGET && !(func->wFuncFlags & FUNCFLAG_FHIDDEN) &&
                      func->memid != kDispidHidden;
    if (kept) {
      // A vtable property get returns HRESULT and hands its value out through its one
      // parameter; a dispatch one returns the value itself.
      if (func->elemdescFunc.tdesc.vt == VT_HRESULT) {
        if (func->cParams == 1) ConsiderMember(type, func->memid, func->lprgelemdescParam[0].tdesc);
      } else if (func->cParams == 0) {
        ConsiderMember(type, func->memid, func->elemdescFunc.tdesc);
      }
    }
    type->ReleaseFuncDesc(func);
  }
}

// A row needs four things: a picture type, a readable value, a name starting with Picture, and a
// readable property of that name plus Frames. For example, PictureOpen needs PictureOpenFrames.
void CQVCustPictPropPage::ConsiderMember(ITypeInfo* type, MEMBERID id, const TYPEDESC& desc) {
  // The type first: only a picture property is asked for its value.
  com::Variant value;
  if (!IsPictureType(type, desc) || FAILED(com::GetProperty(control_.get(), id, value))) return;
  Row row;
  row.id = id;
  BSTR name = nullptr;
  BSTR doc = nullptr;
  BSTR file = nullptr;
  // Names are cut to 128 characters, descriptions to 256 and the help file path to 260.
  if (SUCCEEDED(type->GetDocumentation(id, &name, &doc, &row.helpContext, &file))) {
    row.name = com::ToQString(name).left(128);
    row.description = com::ToQString(doc).left(256);
  }
  // The first help file named by any picture member becomes the page's help file, even when that
  // member is then skipped.
  const bool firstHelp = file && *file && !helpFile_.Text();
  if (firstHelp) helpFile_ = std::u16string_view(file).substr(0, 260);
  SysFreeString(name);
  SysFreeString(doc);
  SysFreeString(file);
  if (!row.name.startsWith(QLatin1String("Picture"))) return;
  row.framesId = com::IdOfName(control_.get(), row.name + QLatin1String("Frames"));
  com::Variant frames;
  if (row.framesId == DISPID_UNKNOWN || FAILED(com::GetProperty(control_.get(), row.framesId, frames))) return;
  row.frames = ShortOf(frames.Get());
  ReadPicture(row);
  rows_.push_back(std::move(row));
}

// Re-reads the live picture from the control and drops any edited one. A failed read or a value
// that is not a dispatch leaves no picture and type PICTYPE_NONE. For a bitmap, controlBitmap
// records the handle the control holds.
void CQVCustPictPropPage::ReadPicture(Row& row) {
  com::Variant value;
  row.picture.Release();
  row.controlBitmap = 0;
  if (SUCCEEDED(com::GetProperty(control_.get(), row.id, value)) && DispatchOf(value.Get()))
    row.picture.Attach(DispatchOf(value.Get()));
  row.type = row.picture ? row.picture.GetType() : PICTYPE_NONE;
  if (row.type == PICTYPE_BITMAP) row.picture.Get()->get_Handle(&row.controlBitmap);
}

// Gives null when nothing is selected or the index is past the end of rows_.
CQVCustPictPropPage::Row* CQVCustPictPropPage::Selected() {
  return selected_ >= 0 && selected_ < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(selected_)]
                                                                     : nullptr;
}

// Rebuilds the viewer for the combo's current text. Shift left is disabled until a frame is made
// current; shift right is disabled only when there are no frames.
void CQVCustPictPropPage::SelectProperty() {
  if (!combo_) return;
  viewer_->Clear();
  if (combo_->count() && combo_->currentIndex() < 0) combo_->setCurrentIndex(0);
  selected_ = -1;
  // Matches by name because the combo is sorted; if names repeat, the last match wins.
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].name == combo_->currentText()) selected_ = static_cast<int>(i);
  Row* row = Selected();
  number_->setText(QStringLiteral("0"));
  count_->setText(QString::number(row ? row->frames : 0));
  if (row) Split();
  const bool split = viewer_->Count() > 0;
  remove_->setEnabled(split);
  export_->setEnabled(split);
  ShowFrameSize();
  shiftLeft_->setEnabled(false);
  if (!split) shiftRight_->setEnabled(false);
  if (row && !split && row->frames != 0) {
    // Frames the picture does not have (none, or more than its width) are dropped.
    row->frames = 0;
    count_->setText(QStringLiteral("0"));
    row->modified = true;
    MakeDirty();
  }
  if (split) viewer_->SetCurrent(0);
}

// Expects a selected row. Each piece of a bitmap cut by SplitFrames is wrapped as a picture, and a
// piece that cannot be wrapped is skipped, so the viewer may end up with fewer frames than
// row.frames.
void CQVCustPictPropPage::Split() {
  Row& row = *Selected();
  if (row.type <= PICTYPE_NONE || !row.picture || row.frames <= 0) return;
  if (row.type == PICTYPE_BITMAP) {
    for (const QImage& frame : SplitFrames(PictureImage(row.picture.Get()), row.frames)) {
      CPictureRef holder;
      if (holder.CreateFromBitmap(frame)) viewer_->Insert(viewer_->Count(), holder);
    }
    return;
  }
  // A metafile, enhanced metafile or icon is one frame: the picture itself.
  viewer_->Insert(0, row.picture);
}

// A single frame becomes the row's picture as it is, keeping its type, so a lone metafile stays a
// metafile. Two or more frames are drawn into one bitmap over the button-face colour. When the
// join or the wrap fails, the row keeps its old picture.
void CQVCustPictPropPage::RebuildComposite() {
  Row* row = Selected();
  if (!row || viewer_->Count() == 0) return;
  if (viewer_->Count() == 1) {
    row->picture = viewer_->Item(0);
    row->type = row->picture.GetType();
    return;
  }
  std::vector<QImage> frames;
  for (int i = 0; i < viewer_->Count(); ++i) frames.push_back(FrameImage(viewer_->Item(i)));
  const QImage composite = JoinFrames(frames, ui::ColorFromBgr(TranslateOleColor(kOleButtonFace)).rgb());
  CPictureRef picture;
  if (composite.isNull() || !picture.CreateFromBitmap(composite)) return;
  row->picture = picture;
  row->type = PICTYPE_BITMAP;
}

// Expects a selected row. Takes the count from the viewer, so it must follow each insert or
// remove; it also marks the row for the next apply.
void CQVCustPictPropPage::FrameCountChanged() {
  Row* row = Selected();
  row->frames = static_cast<SHORT>(viewer_->Count());
  count_->setText(QString::number(row->frames));
  row->modified = true;
  MakeDirty();
}

// The frame width is the picture's width divided by the frame count: a 100x32 picture with 3
// frames shows 33 by 32. It shows 0 by 0 with no row, no frames or no readable size.
void CQVCustPictPropPage::ShowFrameSize() {
  const Row* row = Selected();
  const auto size = row && row->frames > 0 ? GetPictureSizePixels(row->picture.Get()) : std::nullopt;
  const int w = size ? size->width() / row->frames : 0;
  const int h = size ? size->height() : 0;
  size_->setText(PageTextFormat(2097, w, h));
}

// The viewer counts from 0 and the box shows a count from 1. A current of -1 (none) leaves the
// controls unchanged.
void CQVCustPictPropPage::OnCurrentChanged(int current) {
  if (current < 0) return;
  number_->setText(QString::number(current + 1));
  shiftLeft_->setEnabled(current > 0);
  shiftRight_->setEnabled(current + 1 < viewer_->Count());
}

// A number past the last frame selects the last one, so 9 with 4 frames selects index 3. Zero,
// negative or non-numeric text clears the current frame, as does any number when there are no
// frames.
void CQVCustPictPropPage::OnNumberEdited() {
  const int n = number_->text().toInt();
  if (n <= 0) {
    viewer_->SetCurrent(-1);
    return;
  }
  viewer_->SetCurrent(std::min(n, viewer_->Count()) - 1);
}

std::optional<QString> CQVCustPictPropPage::AskFile(bool save, UINT title, UINT filter) {
  return ModalFor(Content(), [&] { return AskPageFile(save, title, filter, "bmp", Dialog()); }, true);
}

// The first frame put into an empty viewer sets the row's type and re-enables remove and export.
// The count and the composite are left to the caller.
void CQVCustPictPropPage::InsertFrame(const CPictureRef& frame, int at) {
  Row* row = Selected();
  const bool wasEmpty = viewer_->Count() == 0;
  viewer_->Insert(at, frame);
  if (wasEmpty) {
    row->type = frame.GetType();
    remove_->setEnabled(true);
    export_->setEnabled(true);
  }
}

// Each file is inserted after the current frame and then becomes current, so the files keep their
// chosen order: with index 1 current, three files land at 2, 3 and 4. When the error box's
// ModalFor returns false, the method ends at once. The composite is rebuilt once, at the end, and
// only if some file went in.
void CQVCustPictPropPage::InsertFrames() {
  if (!Selected()) return;
  const auto paths = ModalFor(Content(), [&] { return AskPageFiles(2014, 2012, "bmp", Dialog()); }, true);
  if (!paths) return;
  bool inserted = false;
  // Each file in turn; one that cannot be read is reported and the rest still go in.
  for (const QString& path : *paths) {
    com::Ref<IStream> stream;
    com::Ref<IPicture> loaded;
    if (FAILED(LoadFileToStream(path, stream.Out())) ||
        FAILED(OleLoadPicture(stream.get(), 0, FALSE, IID_IPicture, loaded.OutVoid())) || !loaded) {
      if (!ModalFor(Content(), [&] { ShowLoadErrorBox(Ansi(path)); })) return;
      continue;
    }
    const int at = viewer_->Current() + 1;
    InsertFrame(CPictureRef(loaded.get()), at);
    viewer_->SetCurrent(at);
    FrameCountChanged();
    inserted = true;
  }
  if (!inserted) return;
  RebuildComposite();
  ShowFrameSize();
}

// Asks for the file first, then the frame count, then loads it; only a bitmap is accepted. The
// row's type becomes bitmap, since its frames are then joined into one bitmap.
void CQVCustPictPropPage::ImportFrames() {
  if (!Selected()) return;
  const auto path = AskFile(false, 2015, 2017);
  if (!path) return;
  const auto count = ModalFor(Content(), [&] { return AskFrameCount(*path, Dialog()); });
  if (!count) return;
  com::Ref<IStream> stream;
  com::Ref<IPicture> picture;
  if (FAILED(LoadFileToStream(*path, stream.Out())) ||
      FAILED(OleLoadPicture(stream.get(), 0, FALSE, IID_IPicture, picture.OutVoid())) || !picture) {
    Modal([&] { ShowLoadErrorBox(Ansi(*path)); });
    return;
  }
  if (PictureType(picture.get()) != PICTYPE_BITMAP) {
    Modal([] { ShowError(2018, 0); });
    return;
  }
  std::vector<QImage> frames;
  switch (ImportSegmentedBitmap(PictureImage(picture.get()), *count, &frames)) {
    case SegmentedImport::kOk:
      break;
    case SegmentedImport::kTooManyFrames:
    case SegmentedImport::kBadCount:
      Modal([] { ShowError(2111, 0); });
      return;
    case SegmentedImport::kUnreadable:
      Modal([&] { ShowLoadErrorBox(Ansi(*path)); });
      return;
  }
  // The frames go in after the current one, in order, and the first of them becomes current; a
  // frame that cannot be wrapped is skipped.
  const int first = viewer_->Current() + 1;
  int at = first;
  for (const QImage& frame : frames) {
    CPictureRef holder;
    if (!holder.CreateFromBitmap(frame)) continue;
    InsertFrame(holder, at++);
  }
  Selected()->type = PICTYPE_BITMAP;
  viewer_->SetCurrent(first);
  FrameCountChanged();
  RebuildComposite();
  ShowFrameSize();
}

// Writes the row's composite as one segmented bitmap file. Nothing is written for a picture that
// is not a bitmap.
void CQVCustPictPropPage::Export() {
  Row* row = Selected();
  if (!row) return;
  const auto path = AskFile(true, 2016, 2012);
  if (!path || row->type != PICTYPE_BITMAP) return;
  if (ExportSegmentedBitmap(PictureImage(row->picture.Get()), nullptr, *path) != DibWriteResult::kWritten)
    Modal([&] { ShowSaveErrorBox(*path); });
}

// Removing the last of several frames selects the new last one: removing index 3 of 4 leaves 3
// frames and selects index 2. Removing the only frame leaves the row an empty picture of type
// PICTYPE_NONE and moves focus to the combo.
void CQVCustPictPropPage::Remove() {
  Row* row = Selected();
  const int at = viewer_->Current();
  if (!row || at < 0) return;
  viewer_->Remove(at);
  FrameCountChanged();
  if (viewer_->Count() > 0) {
    RebuildComposite();
    const bool wasLast = at >= viewer_->Count();
    if (wasLast) viewer_->ScrollToStart();
    viewer_->SetCurrent(wasLast ? viewer_->Count() - 1 : at);
  } else {
    remove_->setEnabled(false);
    export_->setEnabled(false);
    row->picture.CreateEmpty();
    row->type = PICTYPE_NONE;
    number_->setText(QStringLiteral("0"));
    combo_->setFocus();
  }
  ShowFrameSize();
}

// The buttons pass -1 or 1, and a move off either end is ignored. The count does not change, so
// the row is marked modified here rather than through FrameCountChanged.
void CQVCustPictPropPage::Shift(int by) {
  const int at = viewer_->Current();
  const int to = at + by;
  if (!Selected() || at < 0 || to < 0 || to >= viewer_->Count()) return;
  viewer_->Move(at, to);
  viewer_->SetCurrent(to);
  RebuildComposite();
  Selected()->modified = true;
  MakeDirty();
  ShowFrameSize();
}

// For each modified row, the picture is written first and the frame count only if the picture was
// accepted. applying_ stops OnPropertyChanged from re-reading a frame count the control announces
// meanwhile. A failed row is re-read from the control, and the loop stops when report returns
// false.
HRESULT CQVCustPictPropPage::OnApply() {
  if (!control_) return S_OK;
  applying_ = true;
  bool failed = false;
  // A failed write's box; false when the page let go of its rows, or was closed, meanwhile.
  const Watch content = Content();
  const auto report = [&](const QString& text) {
    failed = true;
    return ModalFor(content, [&] {
      ui::MsgBox(text, ui::vbOKOnly | ui::vbCritical, PageText(kStrErrorSettingProperty));
    });
  };
  for (Row& row : rows_) {
    if (!row.modified) continue;
    // The flag is cleared before writing, so a row that fails is not tried again on the next
    // apply.
    row.modified = false;
    com::Ref<IPictureDisp> value = row.picture.GetPictureDisp();
    if (!value) {
      if (!report(QStringLiteral("%1 : %2.").arg(row.name, PageText(1010)))) break;
      ReadPicture(row);
      continue;
    }
    const com::Variant picture = com::Variant::Dispatch(value.get());
    EXCEPINFO* excep = FreshExceptionInfo();
    HRESULT hr = com::CallMember(control_.get(), row.id, DISPATCH_PROPERTYPUT, {&picture, 1}, nullptr, excep);
    if (SUCCEEDED(hr)) {
      const com::Variant frames = com::Variant::I2(row.frames);
      excep = FreshExceptionInfo();
      hr = com::CallMember(control_.get(), row.framesId, DISPATCH_PROPERTYPUT, {&frames, 1}, nullptr, excep);
    }
    if (FAILED(hr)) {
      if (!report(WriteFailureText(row.name))) break;
      ReadPicture(row);
      continue;
    }
    if (row.type == PICTYPE_BITMAP) row.picture.Get()->get_Handle(&row.controlBitmap);
  }
  applying_ = false;
  if (failed && Dialog()) Dialog()->update();
  return failed ? E_FAIL : S_OK;
}

// Only the first row whose picture id or frames id matches is updated. A changed picture is always
// re-read, while a changed count is ignored during OnApply, whose rows already hold it. The viewer
// is rebuilt only for the selected row while the dialog exists.
HRESULT CQVCustPictPropPage::OnPropertyChanged(DISPID id) {
  for (size_t i = 0; i < rows_.size(); ++i) {
    Row& row = rows_[i];
    if (row.id != id && row.framesId != id) continue;
    if (row.id == id) {
      ReadPicture(row);
    } else if (!applying_) {
      com::Variant frames;
      if (SUCCEEDED(com::GetProperty(control_.get(), id, frames))) row.frames = ShortOf(frames.Get());
    }
    if (static_cast<int>(i) == selected_ && combo_) SelectProperty();
    break;
  }
  return S_OK;
}

}  // namespace qvp
