/*
 * Reads from the X server what the toolkit does not expose. A connection is given only under the
 * xcb platform, and a window id only once the platform window exists. Atoms are looked up without
 * being created. Window-manager support is read from _NET_SUPPORTED on the root window of the
 * given window's tree. Each server reply is held in Freed, which frees it when it goes out of
 * scope.
 */
#include "platform/ui/XServer.h"

#ifdef STOVREL_X11

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstring>

namespace ui::x11 {

xcb_connection_t* Connection() {
  // Other platforms may offer the interface too (offscreen does), without a connection.
  auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  return x11->connection();
}

xcb_window_t WindowOf(const QWidget& window) {
  const QWindow* handle = window.windowHandle();
  // Checking the platform window first matters because QWindow::winId() would otherwise create
  // one.
  return handle != nullptr && handle->handle() != nullptr ? static_cast<xcb_window_t>(handle->winId())
                                                          : xcb_window_t{XCB_NONE};
}

xcb_atom_t ExistingAtom(xcb_connection_t* c, const char* name) {
  const Freed<xcb_intern_atom_reply_t> reply{
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, std::strlen(name), name), nullptr)};
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool ManagerSupports(xcb_connection_t* c, xcb_window_t window, const char* feature) {
  const Freed<xcb_query_tree_reply_t> tree{xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr)};
  const xcb_atom_t supported = ExistingAtom(c, "_NET_SUPPORTED");
  const xcb_atom_t wanted = ExistingAtom(c, feature);
  if (!tree || supported == XCB_ATOM_NONE || wanted == XCB_ATOM_NONE) return false;
  const Freed<xcb_get_property_reply_t> reply{
      xcb_get_property_reply(c, xcb_get_property(c, 0, tree->root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr)};
  if (!reply || reply->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.reply));
  const int count = xcb_get_property_value_length(reply.reply) / static_cast<int>(sizeof(xcb_atom_t));
  return std::find(atoms, atoms + count, wanted) != atoms + count;
}

}  // namespace ui::x11

#endif
