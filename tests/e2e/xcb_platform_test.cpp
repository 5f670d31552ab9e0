// The new X layer behind the programs' interface, as a program runs on it: the tests' drawing
// form (tests/e2e/drawing) built on it, its start read on the wire by a relay, its end by the
// window manager's close.

#include "tests/e2e/support/E2e.h"

#include <sstream>
#include <string>
#include <vector>

#include "harness/XRelay.h"

namespace {

using namespace e2e;

constexpr Rgb kBackground{0, 0, 0};
constexpr Rgb kPen{255, 255, 0};

bool AllBackground(const Image& image)
{
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (image.At(x, y) != kBackground) {
                return false;
            }
        }
    }
    return true;
}

class XcbPlatformRun : public E2eTest {};

// A program's start on a remote display pays a round trip for each reply it waits for: the
// connection's (its atoms and extensions, the root's properties, the window manager's check)
// and nothing more, up to its first picture and the first figure a click draws.
TEST_F(XcbPlatformRun, WaitsAtMostThreeTimesUntilItsFirstFigureIsShown)
{
    XRelay relay(Desktop().Name(), {});
    ChildProcess app(E2E_DRAWING_FORM_XCB_PATH, {.args = {"dot"}, .display = relay.Name()});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("Drawing");
    const Rect area = windows.Geometry(main);
    ScreenReader screen = Desktop().Screen();
    screen.WaitUntil(area, AllBackground, "the window shown, all background");
    Desktop().Input().ClickAt(main, {300, 220});
    screen.WaitUntil(
        area, [](const Image& image) { return image.At(100, 100) == kPen; }, "the click's dot");

    // Each wait sends its next batch once an answer is in: counted so, a wait for any of a
    // batch's answers is seen, not only one for the batch's last request.
    std::ostringstream replied;
    for (const XRelay::Request& request : relay.Requests()) {
        if (request.connection == 0 && request.replied) {
            replied << " " << relay.NameOf(request) << " (#" << request.sequence << ")";
        }
    }
    EXPECT_LE(relay.RequestsAfterAnswers(0), 3) << "requests answered:" << replied.str();
}

// The window manager's close reaches the form, which closes its window; with no window open
// the event loop returns and the program ends as it should.
TEST_F(XcbPlatformRun, EndsOnceItsOnlyWindowIsClosed)
{
    ChildProcess& app = Launch(E2E_DRAWING_FORM_XCB_PATH, {"line"});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow("Drawing");
    WaitUntil([&] { return windows.ActiveWindow() == main; }, "the window active");
    windows.Close(main);
    EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0));
}

} // namespace
