// The program's first start under a window manager: the real program on an Xvfb and an
// openbox of the test's own, with a fresh settings folder holding a remembered placement,
// closed with its Exit key as a user would.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/registry/Hive.h"
#include "tests/platform/ui/x11/Xvfb.h"

namespace {

using x11test::Rect;

// Bounds for a stuck server or program, not a speed expected (ms).
constexpr int kBound = 120000;
constexpr int kTwipsPerPixel = 15;  // the display's 96 dots per inch
// The placement's values in the registry.
const std::pair<const char*, int Rect::*> kPlacement[] = {
    {"left", &Rect::x}, {"top", &Rect::y}, {"width", &Rect::width}, {"height", &Rect::height}};

std::string Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

Rect Twips(const Rect& pixels) {
  Rect twips;
  for (const auto& [name, part] : kPlacement) twips.*part = pixels.*part * kTwipsPerPixel;
  return twips;
}

// The placement saved in the registry file of `folder`, in twips; -1 for a value missing.
Rect SavedPlacement(const QString& folder) {
  const reg::Hive hive = reg::Hive::Parse(Read(folder + QStringLiteral("/HKEY_CURRENT_USER.hive")));
  const reg::Key* pref = hive.FindKey("Software\\Dornvale\\Stovrel\\Pref");
  Rect saved;
  for (const auto& [name, part] : kPlacement) {
    const reg::Value* value = pref != nullptr ? pref->FindValue(name) : nullptr;
    saved.*part = value != nullptr ? std::atoi(value->data.c_str()) : -1;  // the text may end with its NUL
  }
  return saved;
}

// The program on an Xvfb of `size` under an openbox of the test's own, its settings
// folder holding `pref` (lines of the Pref key); programs of the test are sent SIGTERM
// when still running at the end.
class FirstStart {
 public:
  FirstStart(const std::string& size, const QByteArray& pref)
      : registry_(folder_.filePath(QStringLiteral("reg"))), server_(size), display_(server_.Name()) {
    const QString home = folder_.filePath(QStringLiteral("home")), tmp = folder_.filePath(QStringLiteral("tmp"));
    for (const QString& dir : {registry_, home, tmp}) QDir().mkpath(dir);
    QFile hive(registry_ + QStringLiteral("/HKEY_CURRENT_USER.hive"));
    if (hive.open(QIODevice::WriteOnly)) hive.write("[Software\\Dornvale\\Stovrel\\Pref]\n" + pref);
    log_ = folder_.filePath(QStringLiteral("log")).toStdString();
    env_ = {"DISPLAY=" + server_.Name(), "HOME=" + home.toStdString(), "TMPDIR=" + tmp.toStdString(),
            "XDG_RUNTIME_DIR=" + tmp.toStdString(), "XDG_CONFIG_HOME=" + home.toStdString() + "/.config",
            "STOVREL_REGISTRY_DIR=" + registry_.toStdString(), "QT_QPA_PLATFORM=xcb",
            "DBUS_SESSION_BUS_ADDRESS=disabled:"};
  }

  const x11test::Display& Display() const { return display_; }
  const QString& Registry() const { return registry_; }
  std::string Log() const { return Read(QString::fromStdString(log_)); }
  proctest::Child& Program() { return *program_; }
  xcb_window_t Main() const { return main_; }

  std::function<int(int, int)> Run(std::vector<std::string> argv) const {
    return [this, argv](int, int) { return x11test::Exec(argv, env_, log_); };
  }

  // Starts openbox (unless `manager` is false), then the program; done once the splash has
  // gone and the main window alone is left, and active (where a manager says so).
  ::testing::AssertionResult Start(bool manager = true) {
    if (server_.Name() == ":" || !display_.Open()) return ::testing::AssertionFailure() << "Xvfb did not start";
    if (manager) {
      manager_ = std::make_unique<proctest::Child>(Run({"openbox", "--sm-disable"}), SIGTERM);
      if (!QTest::qWaitFor([&] { return !display_.Cardinals("_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW).empty(); },
                           kBound))
        return ::testing::AssertionFailure() << "openbox did not start";
    }
    program_ = std::make_unique<proctest::Child>(Run({STOVREL_PROGRAM}), SIGTERM);
    if (!QTest::qWaitFor(
            [&] {
              const std::vector<xcb_window_t> clients =
                  manager ? display_.ClientsOf(program_->pid()) : display_.ShownOf(program_->pid());
              main_ = clients.size() == 1 ? clients[0] : XCB_NONE;
              return main_ != XCB_NONE &&
                     (!manager || display_.Cardinals("_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW) == clients);
            },
            kBound))
      return ::testing::AssertionFailure() << "the main window did not come up alone; the program wrote: " << Log();
    return ::testing::AssertionSuccess();
  }

  // File > Exit by its key, sent to the active main window; the program's exit code.
  int Exit() {
    EXPECT_EQ(proctest::Child(Run({"xdotool", "key", "--clearmodifiers", "ctrl+x"})).Finish(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !program_->Running(); }, kBound)) << "the program did not end";
    return program_->Finish();
  }

 private:
  QTemporaryDir folder_;
  QString registry_;
  x11test::Xvfb server_;
  x11test::Display display_;
  std::string log_;
  std::vector<std::string> env_;
  std::unique_ptr<proctest::Child> manager_, program_;
  xcb_window_t main_ = XCB_NONE;
};

// The remembered window comes up whole on the screen, as near as the screen lets it to
// where it was (its frame's corner at the remembered position), at its size, and the
// position saved on exit is the frame's shown place.
TEST(FirstStartPlacementTest, ShowsTheRememberedFrameInsideTheScreenAndSavesWhereItIs) {
  if (const char* tool = x11test::Missing({"Xvfb", "openbox", "xdotool"})) GTEST_SKIP() << tool << " is not installed";
  const struct {
    int screenWidth, screenHeight;
    Rect remembered;  // the frame's position and the inside's size, in pixels
  } cases[] = {
      {800, 600, {700, 500, 400, 300}},   // right and bottom borders past the screen's edges
      {800, 600, {300, 200, 600, 500}},   // the same, a window nearly the screen's size
      {1366, 768, {700, 500, 400, 300}},  // the bottom border alone past the edge
      {1366, 768, {100, 80, 600, 500}},   // whole on the screen: it stays where it was
  };
  for (const auto& c : cases) {
    const std::string size = std::to_string(c.screenWidth) + 'x' + std::to_string(c.screenHeight);
    SCOPED_TRACE(testing::Message() << size << " screen, window " << c.remembered);
    QByteArray pref = "\"windowstate\"=sz:\"0\"\n";
    for (const auto& [name, part] : kPlacement)
      pref += '"' + QByteArray(name) + "\"=sz:\"" + QByteArray::number(Twips(c.remembered).*part) + "\"\n";
    FirstStart start(size, pref);
    ASSERT_TRUE(start.Start());
    const x11test::Display& display = start.Display();

    // The window is first shown with a frame guessed, then moved once the manager has
    // framed it; how long that takes depends on the machine's load, so the test waits
    // for the place it expects (bounded) and then checks the last place read.
    std::optional<Rect> frame, inside;
    Rect shown;
    const auto placed = [&] {
      frame = display.Geometry(start.Main(), true);
      inside = display.Geometry(start.Main(), false);
      if (!frame || !inside) return false;
      shown = Rect{std::min(c.remembered.x, c.screenWidth - frame->width),
                   std::min(c.remembered.y, c.screenHeight - frame->height), c.remembered.width,
                   c.remembered.height};
      return Rect{frame->x, frame->y, inside->width, inside->height} == shown;
    };
    static_cast<void>(QTest::qWaitFor(placed, kBound));  // the checks below tell what was read last
    ASSERT_TRUE(frame.has_value() && inside.has_value());
    EXPECT_GE(frame->x, 0);
    EXPECT_GE(frame->y, 0);
    EXPECT_LE(frame->x + frame->width, c.screenWidth) << "the right border is off the screen: " << *frame;
    EXPECT_LE(frame->y + frame->height, c.screenHeight) << "the bottom border is off the screen: " << *frame;
    EXPECT_EQ((Rect{frame->x, frame->y, inside->width, inside->height}), shown);
    const Rect toSave{frame->x, frame->y, c.remembered.width, c.remembered.height};

    EXPECT_EQ(start.Exit(), 0) << start.Log();
    EXPECT_EQ(SavedPlacement(start.Registry()), Twips(toSave));
  }
}

// A first start comes up maximized; restored (the title bar's button: the manager takes
// the maximized state away), the window and its frame lie whole on the screen.
TEST(FirstStartPlacementTest, AMaximizedFirstStartRestoredFitsWithItsFrame) {
  if (const char* tool = x11test::Missing({"Xvfb", "openbox", "xdotool"})) GTEST_SKIP() << tool << " is not installed";
  for (const std::string size : {"800x600", "1366x768"}) {
    SCOPED_TRACE(size + " screen");
    FirstStart start(size, {});
    ASSERT_TRUE(start.Start());
    const x11test::Display& display = start.Display();
    ASSERT_TRUE(display.Maximized(start.Main()));
    const std::optional<Rect> maximized = display.Geometry(start.Main(), false);
    display.SetMaximized(start.Main(), false);
    // Restored once the inside has left its maximized place (the manager tells the state
    // before it moves the window).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !display.Maximized(start.Main()) && display.Geometry(start.Main(), false) != maximized; }, kBound));
    const xcb_screen_t& screen = display.Screen();
    std::optional<Rect> frame;
    const auto fits = [&] {
      frame = display.Geometry(start.Main(), true);
      return frame && frame->x >= 0 && frame->y >= 0 && frame->x + frame->width <= screen.width_in_pixels &&
             frame->y + frame->height <= screen.height_in_pixels;
    };
    EXPECT_TRUE(QTest::qWaitFor(fits, kBound)) << "frame " << (frame ? *frame : Rect{});
    EXPECT_EQ(start.Exit(), 0) << start.Log();
  }
}

// Without a window manager the first start's maximized window fills the screen itself.
TEST(FirstStartPlacementTest, AMaximizedFirstStartWithoutAManagerFillsTheScreen) {
  if (const char* tool = x11test::Missing({"Xvfb"})) GTEST_SKIP() << tool << " is not installed";
  for (const Rect screen : {Rect{0, 0, 640, 480}, Rect{0, 0, 800, 600}}) {
    const std::string size = std::to_string(screen.width) + 'x' + std::to_string(screen.height);
    SCOPED_TRACE(size + " screen");
    FirstStart start(size, {});
    ASSERT_TRUE(start.Start(false));
    // The splash may still be up: the program's window that fills the screen is looked for.
    std::vector<Rect> shown;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          shown.clear();
          for (const xcb_window_t w : start.Display().ShownOf(start.Program().pid()))
            if (const std::optional<Rect> inside = start.Display().Geometry(w, false)) shown.push_back(*inside);
          return std::find(shown.begin(), shown.end(), screen) != shown.end();
        },
        kBound))
        << (shown.empty() ? Rect{} : shown.back());
  }
}

}  // namespace
