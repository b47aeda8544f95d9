/*
 * Keeps a single help window for the whole program in a QPointer that clears when the window
 * deletes itself on close. ShowHelp turns a topic into a page path and creates the window on first
 * need. PresentHelp then attaches it to the active modal dialog, loads the page and brings it
 * forward. Each window's topic lives in a dynamic property. A HelpKeyFilter child, installed once
 * per window and found again by object name, turns an unmodified F1 into ShowHelp for that topic.
 */
#include "platform/ui/HelpViewer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTextBrowser>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include "platform/runtime/App.h"
#include "platform/ui/DialogLook.h"
#include "platform/ui/Placement.h"
#include "platform/ui/Prompt.h"

namespace ui {
namespace {

// Empty means no override, and HelpFolder falls back to the program folder.
QString& FolderOverride() {
  static QString folder;
  return folder;
}

// The pointer becomes null once the window is deleted, so the next ShowHelp builds a fresh one.
QPointer<HelpViewer>& Viewer() {
  static QPointer<HelpViewer> viewer;
  return viewer;
}

// A help window still open when the application ends is deleted with it.
void DeleteViewerAtExit() { delete Viewer().data(); }

constexpr char kHelpContextProperty[] = "helpContextID";
// SetHelpContext looks up a direct child by this name, so a window never gets a second filter.
constexpr char kHelpKeyFilterName[] = "helpKeyFilter";

// F1 pressed anywhere in the window it watches (the key reaches the window when the
// focused control leaves it alone) shows the window's help context. The window claims
// F1 before any shortcut: an F1 of the window around it (the main window's Help menu
// around a child window) neither runs nor makes the key ambiguous. A child window's
// frame in a workspace is watched too, for the focus on the frame itself.
class HelpKeyFilter : public QObject {
 public:
  using QObject::QObject;
  // This only has an effect when the window sits in a QMdiSubWindow, so that F1 with the focus on
  // the frame reaches the filter too.
  void WatchFrameOf(QWidget& window) {
    if (auto* frame = qobject_cast<QMdiSubWindow*>(window.parentWidget())) frame->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    // The filter's parent is the window it was made for. A ParentChange there re-checks for a
    // workspace frame the window was moved into after SetHelpContext.
    if (event->type() == QEvent::ParentChange && watched == parent()) WatchFrameOf(*static_cast<QWidget*>(watched));
    // Accepting ShortcutOverride keeps F1 shortcuts of surrounding windows from firing. Help is
    // then shown only on the KeyPress that follows, so it opens once.
    const bool override = event->type() == QEvent::ShortcutOverride;
    if ((!override && event->type() != QEvent::KeyPress) ||
        static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1 ||
        static_cast<QKeyEvent*>(event)->modifiers() != Qt::NoModifier) {
      return false;
    }
    const auto* window = static_cast<QWidget*>(watched);
    // For a frame, the topic is the inner widget's. A frame with no widget yields topic 0.
    if (const auto* frame = qobject_cast<const QMdiSubWindow*>(window)) window = frame->widget();
    const int topic = window != nullptr ? HelpContextOf(*window) : 0;
    // With no topic, the key passes on, for example to the main window's own F1 shortcut.
    if (topic <= 0) return false;
    event->accept();
    if (!override) ShowHelp(topic);
    return true;
  }
};

}  // namespace

QString HelpFolder() {
  if (!FolderOverride().isEmpty()) return FolderOverride();
  return QDir(rt::App::Path()).filePath(QStringLiteral("help"));
}

void SetHelpFolder(const QString& folder) { FolderOverride() = folder; }

QString HelpContentsPath() { return QDir(HelpFolder()).filePath(QStringLiteral("index.html")); }

// Topic 12 with 12.html present gives that page; without it, index.html; with neither, the empty
// text, which ShowHelp reports.
QString HelpPagePath(int topic) {
  if (topic > 0) {
    const QString page = QDir(HelpFolder()).filePath(QStringLiteral("%1.html").arg(topic));
    if (QFileInfo(page).isFile()) return page;
  }
  const QString contents = HelpContentsPath();
  return QFileInfo(contents).isFile() ? contents : QString();
}

// The Qt::Window flag keeps the widget a top-level window even when it is given a parent.
HelpViewer::HelpViewer(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("HelpViewer"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(rt::App::ProductName() + QStringLiteral(" Help"));
  txtHelp = new QTextBrowser(this);
  txtHelp->setObjectName(QStringLiteral("txtHelp"));
  txtHelp->setOpenExternalLinks(true);
  txtHelp->document()->setDocumentMargin(12);

  auto* tools = new QToolBar(this);
  tools->setObjectName(QStringLiteral("tbHelp"));
  tools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  actBack = tools->addAction(ProgramIcon(QStringLiteral("go-previous")), QStringLiteral("&Back"), txtHelp,
                             &QTextBrowser::backward);
  actBack->setShortcut(QKeySequence::Back);
  actForward = tools->addAction(ProgramIcon(QStringLiteral("go-next")), QStringLiteral("&Forward"), txtHelp,
                                &QTextBrowser::forward);
  actForward->setShortcut(QKeySequence::Forward);
  actHome = tools->addAction(ProgramIcon(QStringLiteral("go-home")), QStringLiteral("&Home"), this,
                             [this] { ShowPage(HelpContentsPath()); });
  actHome->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Home));
  // Back and Forward stay disabled until the browser reports history in that direction.
  actBack->setEnabled(false);
  actForward->setEnabled(false);
  connect(txtHelp, &QTextBrowser::backwardAvailable, actBack, &QAction::setEnabled);
  connect(txtHelp, &QTextBrowser::forwardAvailable, actForward, &QAction::setEnabled);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(tools);
  layout->addWidget(txtHelp);
  resize(680, 560);
}

void HelpViewer::ShowPage(const QString& path) {
  // An absolute file URL lets relative links in the page resolve against its own folder.
  txtHelp->setSource(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

void HelpViewer::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
    close();
  } else {
    QWidget::keyPressEvent(event);
  }
}

QString HelpViewer::CurrentPage() const {
  const QUrl source = txtHelp->source();
  // The source URL is empty before any page has been loaded.
  return source.isEmpty() ? QString() : QFileInfo(source.toLocalFile()).absoluteFilePath();
}

HelpViewer* ShowHelp(int topic) {
  const QString page = HelpPagePath(topic);
  if (page.isEmpty()) {
    MsgBox(QStringLiteral("Unable to launch '") + HelpContentsPath() +
               QStringLiteral("'! No application may be associated with this file type."),
           vbExclamation);
    // No window is created when there is nothing to show.
    return nullptr;
  }
  if (Viewer().isNull()) {
    // The static initializer runs once per process, so the exit routine is registered only once
    // however many viewers come and go. It deletes nothing when no viewer is open.
    static const bool cleanupRegistered = [] {
      qAddPostRoutine(DeleteViewerAtExit);
      return true;
    }();
    (void)cleanupRegistered;
    // The viewer starts without a parent; PresentHelp decides its owner.
    Viewer() = new HelpViewer;
  }
  PresentHelp(*Viewer().data(), page);
  return Viewer().data();
}

void PresentHelp(HelpViewer& viewer, const QString& page) {
  // A modal dialog blocks every window but its own: help asked for from it belongs to it.
  QWidget* modal = QApplication::activeModalWidget();
  // With no modal dialog, the viewer becomes a standalone window. setParent hides a widget, so it
  // is shown again below.
  if (viewer.parentWidget() != modal) viewer.setParent(modal, Qt::Window);
  viewer.ShowPage(page);
  // It is only placed when not already showing, so an open window stays where the user moved it. A
  // window just moved to a new parent counts as hidden and is placed again.
  if (!viewer.isVisible()) PlaceOver(viewer, modal != nullptr ? modal : QApplication::activeWindow());
  viewer.show();
  viewer.raise();
  viewer.activateWindow();
}

HelpViewer* OpenHelpViewer() { return Viewer().data(); }

void SetHelpContext(QWidget& window, int topic) {
  // Negative topics are stored as 0, meaning none.
  window.setProperty(kHelpContextProperty, topic > 0 ? topic : 0);
  const QString name = QString::fromLatin1(kHelpKeyFilterName);
  // A second call only updates the property and reuses the existing filter.
  if (window.findChild<QObject*>(name, Qt::FindDirectChildrenOnly) == nullptr) {
    auto* filter = new HelpKeyFilter(&window);
    filter->setObjectName(name);
    window.installEventFilter(filter);
    filter->WatchFrameOf(window);
  }
}

// A window without the property reads as 0.
int HelpContextOf(const QWidget& window) { return window.property(kHelpContextProperty).toInt(); }

void CloseHelpViewer() {
  if (HelpViewer* viewer = Viewer().data()) {
    viewer->close();
    delete viewer;  // WA_DeleteOnClose defers the deletion; the window goes now
  }
}

}  // namespace ui
