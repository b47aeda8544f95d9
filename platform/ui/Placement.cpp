#include "platform/ui/Placement.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/ui/Screen.h"
#include "platform/ui/XServer.h"

namespace ui {
namespace {

bool Placeable(const QWidget& window) {
  if (!window.isWindow()) return false;
  const Qt::WindowType type = window.windowType();
  if (type == Qt::Popup || type == Qt::ToolTip || type == Qt::Desktop) return false;
  return (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) == 0;
}

#ifdef STOVREL_X11

constexpr char kFrameExtents[] = "_NET_FRAME_EXTENTS";

// Where the window manager states the frames it puts around windows (X frame extents):
// the frame it states around `window`, no margins while it has stated none; nullopt
// where frames are not stated.
std::optional<QMargins> StatedFrame(const QWidget& window) {
  xcb_connection_t* c = x11::Connection();
  const xcb_window_t id = c != nullptr ? x11::WindowOf(window) : xcb_window_t{XCB_NONE};
  if (id == XCB_NONE || !x11::ManagerSupports(c, id, kFrameExtents)) return std::nullopt;
  const x11::Freed<xcb_get_property_reply_t> reply{xcb_get_property_reply(
      c, xcb_get_property(c, 0, id, x11::ExistingAtom(c, kFrameExtents), XCB_ATOM_CARDINAL, 0, 4), nullptr)};
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.reply) != 16) return QMargins();
  const auto* e = static_cast<const uint32_t*>(xcb_get_property_value(reply.reply));  // left, right, top, bottom
  return QMargins(static_cast<int>(e[0]), static_cast<int>(e[2]), static_cast<int>(e[1]), static_cast<int>(e[3]));
}

// Calls KeepFramedInsideAvailableArea for each window of the program whose frame
// extents change, once the toolkit has taken the event in too.
class FrameExtentsFollower : public QObject, public QAbstractNativeEventFilter {
 public:
  using QObject::QObject;
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t" || (static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f) !=
                                             XCB_PROPERTY_NOTIFY)
      return false;
    const auto* changed = static_cast<xcb_property_notify_event_t*>(message);
    if (extents_ == XCB_ATOM_NONE) extents_ = x11::ExistingAtom(x11::Connection(), kFrameExtents);
    QWidget* window = changed->atom == extents_ ? QWidget::find(changed->window) : nullptr;
    if (window != nullptr && window->isWindow()) {
      QMetaObject::invokeMethod(window, [window] { KeepFramedInsideAvailableArea(*window); }, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  xcb_atom_t extents_ = XCB_ATOM_NONE;
};

// Whether a window manager runs on the program's X screen (it names its check window on
// the root window); one is taken to run where the program is on no X server.
bool ManagerRuns() {
  xcb_connection_t* c = x11::Connection();
  if (c == nullptr) return true;
  const xcb_atom_t check = x11::ExistingAtom(c, "_NET_SUPPORTING_WM_CHECK");
  if (check == XCB_ATOM_NONE) return false;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const x11::Freed<xcb_get_property_reply_t> reply{
      xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr)};
  return reply && reply->format == 32 && xcb_get_property_value_length(reply.reply) == 4;
}

#else

std::optional<QMargins> StatedFrame(const QWidget&) { return std::nullopt; }
bool ManagerRuns() { return true; }

#endif

// The window manager's frame around `window` as the window system has it now
// (QWidget keeps what it had at the window's last move or resize); none while it is not
// known. While the manager frames the window, the toolkit's own measure of the frame may
// be wrong for a moment (the inside still at the frame's corner, a frame smaller than
// the inside): where the manager states its frames, only the frame it states counts,
// once the toolkit has it too (the toolkit moves the window by its own).
std::optional<QMargins> KnownFrame(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  if (handle == nullptr) return std::nullopt;
  const QMargins m = handle->frameMargins();
  if (m.isNull() || m.left() < 0 || m.top() < 0 || m.right() < 0 || m.bottom() < 0) return std::nullopt;
  if (const std::optional<QMargins> stated = StatedFrame(window); stated && *stated != m) return std::nullopt;
  return m;
}

}  // namespace

QMargins FrameOf(const QWidget& window) {
  if (const std::optional<QMargins> known = KnownFrame(window)) return *known;
  if (window.isVisible() || QGuiApplication::platformName() == QLatin1String("offscreen")) return {};
  const int border = 4;
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  return QMargins(border, title + border, border, border);
}

QRect InsideArea(const QRect& frame, const QRect& area) {
  QRect r(frame.topLeft(), frame.size().boundedTo(area.size()));
  r.moveLeft(std::clamp(r.left(), area.left(), area.right() + 1 - r.width()));
  r.moveTop(std::clamp(r.top(), area.top(), area.bottom() + 1 - r.height()));
  return r;
}

QRect FittedInside(const QRect& client, const QMargins& frame, const QRect& area) {
  return InsideArea(client.marginsAdded(frame), area).marginsRemoved(frame);
}

namespace {
constexpr char kFrameUnknown[] = "ui_frameUnknown";
}  // namespace

namespace {

// Moves and shrinks `window` so that its inside goes to `client` fitted inside the
// available area with `frame` around it.
void PlaceFitted(QWidget& window, const QRect& client, const QMargins& frame) {
  const QRect placed = FittedInside(client, frame, AvailableScreenArea());
  if (placed == window.geometry()) return;
  if (placed.size() != window.size()) window.resize(placed.size());
  // By the inside's way: the widget's own idea of its frame may be an old one.
  window.move(window.pos() + placed.topLeft() - window.geometry().topLeft());
}

}  // namespace

void KeepInsideAvailableArea(QWidget& window) {
  window.setProperty(kFrameUnknown, QVariant());
  if (!Placeable(window)) return;
  PlaceFitted(window, window.geometry(), FrameOf(window));
  // Shown before the frame is known: where the frame was put (the inside, without it),
  // for the refit by the frame.
  if (!KnownFrame(window)) window.setProperty(kFrameUnknown, window.geometry().topLeft());
}

void KeepFramedInsideAvailableArea(QWidget& window) {
  const QVariant put = window.property(kFrameUnknown);
  if (!put.isValid() || !KnownFrame(window)) return;
  window.setProperty(kFrameUnknown, QVariant());
  if (!Placeable(window)) return;
  // Right after framing, the window system may still report the inside where the frame
  // began (at the screen's corner): the place the frame was put counts.
  const QMargins frame = FrameOf(window);
  PlaceFitted(window, QRect(put.toPoint() + QPoint(frame.left(), frame.top()), window.size()), frame);
}

void FollowStatedFrames([[maybe_unused]] QCoreApplication& app) {
#ifdef STOVREL_X11
  app.installNativeEventFilter(new FrameExtentsFollower(&app));
#endif
}

void PlaceOver(QWidget& window, const QWidget* owner) {
  const QRect over = owner != nullptr ? owner->window()->frameGeometry() : AvailableScreenArea();
  QRect outer = window.geometry().marginsAdded(FrameOf(window));
  outer.moveCenter(over.center());
  window.move(outer.topLeft());
  KeepInsideAvailableArea(window);
}

void MaximizeInsideAvailableArea(QWidget& window) {
  window.setWindowState(window.windowState() & ~(Qt::WindowMinimized | Qt::WindowFullScreen |
                                                 Qt::WindowMaximized));
  // The normal place leaves room for a frame: restored, the window is whole on the screen.
  const QRect area = AvailableScreenArea();
  // With no window manager to maximize it, the window fills the area itself.
  window.setGeometry(ManagerRuns() ? FittedInside(area, FrameOf(window), area) : area);
  window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

namespace {
constexpr char kUntiledSize[] = "ui_untiledSize";
}  // namespace

void MarkTiled(QWidget& window) {
  if (!window.property(kUntiledSize).isValid()) window.setProperty(kUntiledSize, window.size());
}

QSize SizeBeforeTiling(const QWidget& window) { return window.property(kUntiledSize).toSize(); }

QSize Untiled(QWidget& window) {
  const QSize before = SizeBeforeTiling(window);
  window.setProperty(kUntiledSize, QVariant());
  return before.isValid() ? before : window.size();
}

}  // namespace ui
