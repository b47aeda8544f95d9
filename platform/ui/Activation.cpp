#include "platform/ui/Activation.h"

#include <QWidget>

#include "platform/ui/XServer.h"

namespace ui {

namespace {

#ifdef STOVREL_X11

void FocusAtCurrentTime(const QWidget& window) {
  xcb_connection_t* c = x11::Connection();
  const xcb_window_t id = c != nullptr ? x11::WindowOf(window) : xcb_window_t{XCB_NONE};
  // Where the window manager activates windows on request, the toolkit asks it.
  if (id == XCB_NONE || x11::ManagerSupports(c, id, "_NET_ACTIVE_WINDOW")) return;
  // Checked: a window not yet viewable is refused here, not reported as an error.
  std::free(xcb_request_check(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME)));
}

#else

void FocusAtCurrentTime(const QWidget&) {}

#endif

}  // namespace

void ActivateWindow(QWidget& window) {
  window.activateWindow();
  FocusAtCurrentTime(window);
}

}  // namespace ui
