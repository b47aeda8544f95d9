/*
 * Implements the common property page base: every IPropertyPage2 and IPropertyNotifySink entry
 * point first checks that it runs on the widget thread, then drives the dialog's lifetime or
 * forwards to the page's virtual hooks. Activate creates a child QWidget under the host window,
 * gives it an F1 watcher and lets the subclass build and load it; Deactivate destroys it, or,
 * while a modal call runs, only hides and detaches it and marks the teardown pending. ModalScope
 * brackets each modal call: it holds a reference, counts depth, lists the page in the file-wide
 * waiting list, and on leaving the outermost scope hands the pending release or deactivation to
 * the event loop through FinishModal. Closed combines these flags so that code resuming after a
 * box can tell whether the host let go.
 */
#include "proppages/CQVPropPageBase.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QThread>
#include <algorithm>
#include <functional>

#include "platform/com/Memory.h"
#include "proppages/PageHelp.h"
#include "proppages/PageStrings.h"

namespace qvp {

namespace {

// A rectangle from a caller: a negative width or height is refused.
bool ValidRect(const RECT& r) { return r.right >= r.left && r.bottom >= r.top; }

// Width and height are the differences of the edges: {10, 20, 110, 70} gives QRect(10, 20, 100,
// 50); callers refuse negative extents with ValidRect first.
QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

QString StringOf(UINT id) { return QString::fromLatin1(PageStringText(id)); }

// The window that was active when a page's modal dialog started; one for all pages.
QPointer<QWidget> g_activeBeforeDialog;

// The pages whose modal calls run, innermost last.
std::vector<const CQVPropPageBase*> g_waitingPages;

// F1 pressed on any widget of a page's dialog, or of a window the dialog owns, goes to
// the page, whether or not the host forwards its keys. Lives as a child of the dialog.
class HelpKeyWatcher final : public QObject {
 public:
  // Filtering on qApp sees key presses for every object in the application; as a child of the
  // dialog the watcher is deleted with it, and its filtering stops.
  HelpKeyWatcher(QWidget* dialog, std::function<bool()> onF1)
      : QObject(dialog), dialog_(dialog), onF1_(std::move(onF1)) {
    qApp->installEventFilter(this);
  }
  // Only F1 presses aimed at widgets are considered; any other event returns false and goes on as
  // usual.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
        !watched->isWidgetType())
      return false;
    // Walking the parent chain also catches widgets in windows parented to the dialog; the
    // callback's answer decides whether the key is consumed.
    for (QObject* o = watched; o; o = o->parent())
      if (o == dialog_) return onF1_();
    return false;
  }

 private:
  QWidget* dialog_;
  std::function<bool()> onF1_;
};

}  // namespace

// The list holds exactly the pages inside a ModalScope, so this asks whether any of those waiting
// pages was closed.
bool ClosedPageWaits() {
  return std::any_of(g_waitingPages.begin(), g_waitingPages.end(),
                     [](const CQVPropPageBase* page) { return page->Closed(); });
}

bool OnUiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  // With no application instance yet, any thread counts as the UI thread.
  return !app || QThread::currentThread() == app->thread();
}

CQVPropPageBase::CQVPropPageBase(IUnknown* outer, int index) : ComObject(outer), index_(index) {}

CQVPropPageBase::~CQVPropPageBase() {
  // Deleting a null QPointer's data is a no-op, so an inactive page skips this harmlessly.
  delete dialog_.data();
  ReleaseObjects();
  ClearExceptionInfo();
}

void* CQVPropPageBase::FindInterface(REFIID iid) {
  // Both page interface IDs resolve to the same IPropertyPage2 face; any other ID gets null.
  if (iid == IID_IPropertyPage || iid == IID_IPropertyPage2) return Face<IPropertyPage2>();
  if (iid == IID_IPropertyNotifySink) return Face<IPropertyNotifySink>();
  return nullptr;
}

HRESULT CQVPropPageBase::SetPageSite(IPropertyPageSite* site) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  site_ = com::Ref<IPropertyPageSite>(site);
  return S_OK;
}

HRESULT CQVPropPageBase::Activate(HWND parent, const RECT* rect, BOOL) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return com::Guarded([&]() -> HRESULT {
    if (!rect) return E_POINTER;
    if (!ValidRect(*rect)) return E_INVALIDARG;
    // A deactivation deferred by a modal call that has since ended is finished now, so a fresh
    // dialog can be made; while the call still runs the leftover dialog makes Activate answer
    // E_UNEXPECTED.
    if (teardownPending_ && modalDepth_ == 0) Deactivate();
    if (dialog_) return E_UNEXPECTED;
    auto* dialog = new QWidget(parent);
    dialog->setWindowTitle(StringOf(Entry().title));
    dialog->setGeometry(ToQRect(*rect));
    dialog_ = dialog;
    // F1 from the watcher takes the same OnKey path as a forwarded WM_KEYDOWN.
    new HelpKeyWatcher(dialog, [this] { return OnKey(VK_F1, 0); });
    BuildDialog(dialog);
    // The page's answer about its objects matters to SetObjects, not to Activate.
    const HRESULT hr = OnNewObjects();
    if (FAILED(hr)) return hr;
    // Deactivated from inside a box that reading the objects showed: not active.
    return teardownPending_ ? E_UNEXPECTED : S_OK;
  });
}

HRESULT CQVPropPageBase::Deactivate() {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!dialog_) return S_OK;
  // Ending live_ first makes every ModalFor waiting on this page report the page lost once its
  // call returns.
  live_.End();
  if (modalDepth_ > 0) {
    // The page's code waits for a modal call and goes on with its widgets afterwards;
    // they go later, and survive the host's frame meanwhile.
    dialog_->hide();
    dialog_->setParent(nullptr);
    teardownPending_ = true;
    ContentGone();
    CloseBoxes();
    return S_OK;
  }
  // Normal path: the subclass gets kMsgFreeObjects to drop what it holds before its widgets are
  // deleted, and loaded_ resets so the next Activate reads the objects again.
  teardownPending_ = false;
  ContentGone();
  DialogProc(kMsgFreeObjects, 0, 0);
  delete dialog_.data();
  loaded_ = false;
  return S_OK;
}

HRESULT CQVPropPageBase::GetPageInfo(PROPPAGEINFO* info) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!info) return E_POINTER;
  const PageEntry& e = Entry();
  PROPPAGEINFO filled;
  filled.pszTitle = com::AllocTaskString(StringOf(e.title));
  filled.pszDocString = com::AllocTaskString(StringOf(e.docString));
  filled.pszHelpFile = com::AllocTaskString(QString::fromLatin1(e.helpFile));
  // All three strings are allocated before info is touched; if any allocation failed, all are
  // freed (CoTaskMemFree ignores null) and info stays unchanged.
  if (!filled.pszTitle || !filled.pszDocString || !filled.pszHelpFile) {
    CoTaskMemFree(filled.pszTitle);
    CoTaskMemFree(filled.pszDocString);
    CoTaskMemFree(filled.pszHelpFile);
    return E_OUTOFMEMORY;
  }
  filled.size = PageSize();
  filled.dwHelpContext = e.helpContext;
  *info = filled;
  return S_OK;
}

HRESULT CQVPropPageBase::SetObjects(ULONG count, IUnknown** objects) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // Every check happens before the held objects change, so a refused call keeps the previous set.
  if (count > kMaxObjects) return E_INVALIDARG;
  if (count && !objects) return E_POINTER;
  for (ULONG i = 0; i < count; ++i)
    if (!objects[i]) return E_POINTER;
  return com::Guarded([&]() -> HRESULT {
    std::vector<IUnknown*> held(objects, objects + count);
    ReleaseObjects();
    for (IUnknown* o : held) o->AddRef();
    objects_ = std::move(held);
    // Any non-empty set clears emptied_, so a page emptied earlier becomes usable again.
    emptied_ = count == 0;
    if (!emptied_) return Active() ? OnNewObjects() : S_OK;
    // Emptied: the changes have nowhere to go, and the page holds no control.
    live_.End();
    ContentGone();
    dirty_ = false;
    ObjectsGone();
    CloseBoxes();
    return S_OK;
  });
}

HRESULT CQVPropPageBase::Show(UINT cmdShow) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!Active()) return E_UNEXPECTED;
  dialog_->setVisible(cmdShow != SW_HIDE);
  return S_OK;
}

HRESULT CQVPropPageBase::Move(const RECT* rect) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!rect) return E_POINTER;
  if (!ValidRect(*rect)) return E_INVALIDARG;
  if (!Active()) return E_UNEXPECTED;
  dialog_->setGeometry(ToQRect(*rect));
  return S_OK;
}

HRESULT CQVPropPageBase::IsPageDirty() {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return dirty_ ? S_OK : S_FALSE;
}

HRESULT CQVPropPageBase::Apply() {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (Closed()) return E_UNEXPECTED;
  const HRESULT hr = com::Guarded([&] { return OnApply(); });
  if (Closed()) {
    // Closed from inside one of its boxes: what was left unwritten stays so.
    dirty_ = false;
    return FAILED(hr) ? hr : E_UNEXPECTED;
  }
  // Success clears dirty silently; a failure on a page whose changes do not survive
  // (ChangesLeftAfterFailedApply false) becomes clean through ClearDirty, which tells the site.
  if (SUCCEEDED(hr))
    dirty_ = false;
  else if (!ChangesLeftAfterFailedApply())
    ClearDirty();
  return hr;
}

HRESULT CQVPropPageBase::Help(LPCOLESTR helpDir) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return OnHelp(helpDir);
}

HRESULT CQVPropPageBase::TranslateAccelerator(MSG* msg) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  if (!msg) return E_POINTER;
  // Only WM_KEYDOWN is offered to OnKey; S_OK tells the host the key was consumed.
  if (msg->message == WM_KEYDOWN && OnKey(msg->wParam, msg->lParam)) return S_OK;
  return S_FALSE;
}

HRESULT CQVPropPageBase::EditProperty(DISPID id) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  // With the base DialogProc, which handles nothing, this answers E_NOTIMPL.
  return DialogProc(kMsgEditProperty, static_cast<WPARAM>(id), 0) ? S_OK : E_NOTIMPL;
}

HRESULT CQVPropPageBase::OnChanged(DISPID id) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return OnPropertyChanged(id);
}

HRESULT CQVPropPageBase::OnRequestEdit(DISPID id) {
  if (!OnUiThread()) return RPC_E_WRONG_THREAD;
  return OnPropertyRequestEdit(id);
}

bool CQVPropPageBase::DialogProc(UINT, WPARAM, LPARAM) { return false; }

HRESULT CQVPropPageBase::ShowTopic(DWORD context) {
  // Context 0 falls back to the page table's context; a page closed before or during the help call
  // reports S_OK.
  return Modal([&] { return ShowPageHelp(context ? context : Entry().helpContext); }).value_or(S_OK);
}

bool CQVPropPageBase::OnKey(WPARAM key, LPARAM) {
  if (key != VK_F1) return false;
  Help(nullptr);
  return true;
}

void CQVPropPageBase::BuildDialog(QWidget*) {}

void CQVPropPageBase::MakeDirty() {
  // A closed page never becomes dirty, so the site hears nothing from it.
  if (Closed()) return;
  dirty_ = true;
  if (site_) site_->OnStatusChange(PROPPAGESTATUS_DIRTY | PROPPAGESTATUS_VALIDATE);
}

void CQVPropPageBase::ClearDirty() {
  if (!dirty_) return;
  dirty_ = false;
  if (site_ && !Closed()) site_->OnStatusChange(PROPPAGESTATUS_DIRTY);
}

EXCEPINFO* CQVPropPageBase::FreshExceptionInfo() {
  ClearExceptionInfo();
  return &excepInfo_;
}

QString CQVPropPageBase::WriteFailureText(const QString& name) const {
  const QString description = com::ToQString(excepInfo_.bstrDescription);
  // For name "Frames" and description "Out of range" this gives "Frames : Out of range."; without
  // a description, string 2100 has its %s replaced by the name.
  if (!description.isEmpty()) return QStringLiteral("%1 : %2.").arg(name, description);
  return QString::fromLatin1(PageStringText(2100)).replace(QLatin1String("%s"), name);
}

void CQVPropPageBase::GetInPlaceFrame() {
  // Each step must succeed: object, its client site, the windowless site, then its window context;
  // only the frame is kept, the document, rectangles and info are discarded.
  auto object = com::QueryAs<IOleObject>(firstObject_.get(), IID_IOleObject);
  if (!object) return;
  com::Ref<IOleClientSite> site;
  if (FAILED(object->GetClientSite(site.Out())) || !site) return;
  auto windowless = com::QueryAs<IOleInPlaceSiteWindowless>(site.get(),
                                                             IID_IOleInPlaceSiteWindowless);
  if (!windowless) return;
  com::Ref<IOleInPlaceFrame> frame;
  com::Ref<IOleInPlaceUIWindow> document;
  RECT position;
  RECT clip;
  OLEINPLACEFRAMEINFO info;
  if (FAILED(windowless->GetWindowContext(frame.Out(), document.Out(), &position, &clip, &info)) ||
      !frame)
    return;
  inPlaceFrame_ = std::move(frame);
}

void CQVPropPageBase::EnableModeless(bool dialogStarting) {
  if (!inPlaceFrame_) return;
  if (dialogStarting) {
    g_activeBeforeDialog = QApplication::activeWindow();
    inPlaceFrame_->EnableModeless(FALSE);
    return;
  }
  inPlaceFrame_->EnableModeless(TRUE);
  // The remembered window is a QPointer shared by all pages, so a window destroyed during the
  // dialog is not reactivated.
  if (QWidget* window = g_activeBeforeDialog.data()) {
    window->activateWindow();
    window->raise();
  }
}

CQVPropPageBase::ModalScope::ModalScope(CQVPropPageBase& page, bool frameModeless)
    : page_(page), frameModeless_(frameModeless) {
  page_.AddRef();
  // modalBase_ is taken only by the outermost scope, so CloseBoxes stops at windows that were
  // already modal before the page's first call began.
  if (page_.modalDepth_++ == 0) page_.modalBase_ = QApplication::activeModalWidget();
  g_waitingPages.push_back(&page_);
  if (frameModeless_) page_.EnableModeless(true);
}

CQVPropPageBase::ModalScope::~ModalScope() {
  // Searching from the back removes the innermost entry of this page when its calls nest.
  g_waitingPages.erase(std::find(g_waitingPages.rbegin(), g_waitingPages.rend(), &page_).base() - 1);
  if (frameModeless_) page_.EnableModeless(false);
  // The page's code goes on after the call: a reference that is the last one, or a
  // deactivation asked for meanwhile, waits for the event loop.
  const bool last = page_.IsAggregated() || page_.RefCount() == 1;
  if (!page_.IsAggregated() && last) page_.released_ = true;
  if (--page_.modalDepth_ == 0 && (last || page_.teardownPending_) && qApp) {
    CQVPropPageBase* page = &page_;
    QMetaObject::invokeMethod(qApp, [page] { page->FinishModal(); }, Qt::QueuedConnection);
    return;
  }
  // Otherwise the scope's own reference is dropped now.
  page_.Release();
}

bool CQVPropPageBase::Closed() const {
  // Each modal call running holds a reference of its own.
  const bool hostLetGo = modalDepth_ > 0 && !IsAggregated() && RefCount() <= static_cast<ULONG>(modalDepth_);
  return teardownPending_ || released_ || emptied_ || hostLetGo;
}

void CQVPropPageBase::ReferenceGone(ULONG) {
  // Called as references drop; a page that became closed rejects its open boxes so the waiting
  // calls return.
  if (Closed()) CloseBoxes();
}

void CQVPropPageBase::CloseBoxes() {
  if (modalDepth_ == 0 || !qApp) return;
  // Boxes are rejected from the top down until the window that was modal when the outermost call
  // began, a window that is not a QDialog, or a box that stays open.
  for (QWidget* top = QApplication::activeModalWidget(); top && top != modalBase_;) {
    auto* box = qobject_cast<QDialog*>(top);
    if (!box) return;
    box->done(QDialog::Rejected);
    // A closed box leaves the modal stack; one that stays open ends the walk.
    QWidget* next = QApplication::activeModalWidget();
    if (next == top) return;
    top = next;
  }
}

void CQVPropPageBase::FinishModal() {
  // Another modal call that started meanwhile finishes again when it ends.
  if (modalDepth_ == 0 && teardownPending_) Deactivate();
  Release();
}

void CQVPropPageBase::ReleaseObjects() {
  std::vector<IUnknown*> old;
  // The list is emptied before any Release, so code reentered from a Release sees no stale
  // pointers.
  old.swap(objects_);
  for (IUnknown* o : old) o->Release();
}

void CQVPropPageBase::ClearExceptionInfo() {
  // SysFreeString ignores null, so a record never filled is cleared without harm.
  SysFreeString(excepInfo_.bstrSource);
  SysFreeString(excepInfo_.bstrDescription);
  SysFreeString(excepInfo_.bstrHelpFile);
  excepInfo_ = EXCEPINFO{};
}

}  // namespace qvp
