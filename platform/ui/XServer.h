#pragma once
// The X server behind the program's windows, for what the toolkit does not tell of it
// (platform/ui only). STOVREL_X11 is defined where both the build and the toolkit have
// X; the rest of this header exists only then. User-interface thread only.

#include <QtGui/qtguiglobal.h>

#if STOVREL_HAVE_XCB && QT_CONFIG(xcb)
#define STOVREL_X11 1

#include <xcb/xcb.h>

#include <cstdlib>

class QWidget;

namespace ui::x11 {

// A reply of the server, freed with the object.
template <class Reply>
struct Freed {
  Reply* reply;
  ~Freed() { std::free(reply); }
  Reply* operator->() const { return reply; }
  explicit operator bool() const { return reply != nullptr; }
};

// The program's connection where its windows are on an X server; nullptr elsewhere.
xcb_connection_t* Connection();

// The X window of the top-level `window`, XCB_NONE while it has none.
xcb_window_t WindowOf(const QWidget& window);

// The atom of `name`, XCB_ATOM_NONE where the server has none of that name.
xcb_atom_t ExistingAtom(xcb_connection_t* c, const char* name);

// Whether the window manager of the screen of `window` says it supports `feature` (the
// atom of that name).
bool ManagerSupports(xcb_connection_t* c, xcb_window_t window, const char* feature);

}  // namespace ui::x11

#endif
