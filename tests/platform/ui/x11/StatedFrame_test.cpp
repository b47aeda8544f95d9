// The frame the program takes for a window on a real X server whose window manager
// states its frames, the manager played by the test on an Xvfb of its own.

#include <gtest/gtest.h>

#include <QMargins>
#include <QTest>
#include <QWidget>

#include "platform/ui/Placement.h"
#include "tests/platform/ui/x11/Xvfb.h"

namespace {

using x11test::kSettleMs;

class StatedFrameTest : public x11test::OwnServerTest {};

// While the manager frames a window, the inside at first at its frame's corner, a frame
// measured from where the window lies is not the window's; the frame the manager states
// is, once stated.
TEST_F(StatedFrameTest, AWindowsFrameIsTheOneItsManagerStates) {
  const x11test::Display display(ServerName());
  ASSERT_TRUE(display.Open());
  display.SetCardinals("_NET_SUPPORTED", XCB_ATOM_ATOM, {display.Atom("_NET_FRAME_EXTENTS")});

  QWidget window;
  window.setGeometry(100, 100, 200, 100);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, kSettleMs));
  xcb_connection_t* c = display.Connection();
  const auto inside = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t frame = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, frame, display.Screen().root, 99, 80, 202, 125, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, display.Screen().root_visual, 0, nullptr);
  xcb_reparent_window(c, inside, frame, 2, 2);
  xcb_map_window(c, frame);

  const struct {
    const char* step;
    QPoint at;                      // the inside's place in its frame
    std::vector<uint32_t> extents;  // left, right, top, bottom: none while not stated
    QMargins taken;                 // the frame the program takes (none: not known)
  } steps[] = {
      {"framed, the frame not stated yet", {0, 0}, {}, {}},
      {"the frame stated", {1, 20}, {1, 1, 20, 5}, {1, 20, 1, 5}},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    if (!s.extents.empty()) display.SetCardinals("_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, s.extents, inside);
    const uint32_t at[] = {static_cast<uint32_t>(s.at.x()), static_cast<uint32_t>(s.at.y())};
    xcb_configure_window(c, inside, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, at);
    xcb_flush(c);
    // Once the program has the inside where the manager put it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.geometry().topLeft() == QPoint(99, 80) + s.at; }, kSettleMs))
        << "inside at " << window.geometry().x() << ',' << window.geometry().y();
    const QMargins taken = ui::FrameOf(window);
    EXPECT_EQ(taken, s.taken) << taken.left() << ',' << taken.top() << ',' << taken.right() << ',' << taken.bottom();
  }
}

}  // namespace
