// What each program asks of the X server, read on the wire by a relay between the program and
// the server: nothing waited for while the server is held for the program alone, and one
// request for one mark of the brush.

#include "tests/e2e/support/E2e.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "harness/XRelay.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

namespace {

using namespace e2e;

constexpr int kGrabServer = 36;
constexpr int kUngrabServer = 37;
constexpr int kMapWindow = 8;
constexpr int kGetInputFocus = 43;
// Xlib sends a sync of its own once some 61,000 requests have gone without a reply, to keep
// count of their numbers: a display's drawing gets there in its first second.
constexpr unsigned long kXlibsOwnSyncs = 32768;
constexpr int kPolyPoint = 64;
constexpr int kPolyFillRectangle = 70;
constexpr int kPolyFillArc = 71;

std::vector<XRelay::Request> OfConnection(const std::vector<XRelay::Request>& requests,
                                          int connection)
{
    std::vector<XRelay::Request> of;
    std::copy_if(requests.begin(), requests.end(), std::back_inserter(of),
                 [&](const XRelay::Request& r) { return r.connection == connection; });
    return of;
}

class StartOverRelay : public E2eTest, public testing::WithParamInterface<Program> {};

// While a program holds the server every other client waits, the window manager included: a
// reply waited for then stalls the whole display for a round trip.
TEST_P(StartOverRelay, WaitsForNoReplyWhileItHoldsTheServer)
{
    const Program& program = GetParam();
    XRelay relay(Desktop().Name(), {});
    ChildProcess app(program.path, {.display = relay.Name()});
    Desktop().Windows().WaitForWindow(program.mainCaption);
    std::this_thread::sleep_for(Scaled(300ms)); // its first activation and drawing too

    const std::vector<XRelay::Request> requests = OfConnection(relay.Requests(), 0);
    ASSERT_TRUE(std::any_of(requests.begin(), requests.end(), [](const XRelay::Request& r) {
        return r.major == kMapWindow;
    })) << "the relay saw no MapWindow of the program's";
    std::ostringstream waited;
    int held = 0;
    for (const XRelay::Request& request : requests) {
        if (request.major == kGrabServer) {
            ++held;
        } else if (request.major == kUngrabServer) {
            held = std::max(held - 1, 0);
        } else if (held > 0 && request.replied) {
            waited << " " << relay.NameOf(request) << " (#" << request.sequence << ")";
        }
    }
    EXPECT_EQ(held, 0) << "the server is still held";
    EXPECT_EQ(waited.str(), "") << "replies asked for while the server was held";
}

// Over a slow link the window manager's events keep coming while the program handles those
// read before them, and what the program reads back for one event must not be what was true
// before a later one: the main window ends in the state it asked for, drawn to its edges.
TEST_P(StartOverRelay, EndsDrawnToItsEdgesOverASlowLink)
{
    const Program& program = GetParam();
    XRelay relay(Desktop().Name(), {.oneWayDelaySeconds = 0.005});
    ChildProcess app(program.path, {.display = relay.Name()});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const Rect client = windows.WaitUntil(
        main, [](const Rect& r) { return r.width > 1000 && r.height > 700; },
        "maximized or full screen");
    // The screen's own background is a weave of black and white pixels; the programs draw
    // none such. A corner left undrawn shows it.
    const auto undrawnCorners = [](const Image& shown) {
        const int inset = 3;
        int undrawn = 0;
        for (const auto& [x, y] : {std::pair{inset, inset},
                                   {shown.Width() - 2 - inset, inset},
                                   {inset, shown.Height() - 1 - inset},
                                   {shown.Width() - 2 - inset, shown.Height() - 1 - inset}}) {
            const Rgb here = shown.At(x, y);
            const Rgb next = shown.At(x + 1, y);
            undrawn += (here == Rgb{0, 0, 0} && next == Rgb{255, 255, 255}) ||
                       (here == Rgb{255, 255, 255} && next == Rgb{0, 0, 0});
        }
        return undrawn;
    };
    Desktop().Screen().WaitUntil(
        client, [&](const Image& shown) { return undrawnCorners(shown) == 0; },
        "the window drawn to its four corners, not the screen's background");
}

// Over a slow link the program's own first paint comes a round trip after the window
// manager maps its window; the server paints the window's background as it maps it, so the
// window never shows what was behind it (here, a window of another client's in magenta).
TEST_P(StartOverRelay, ShowsItsBackgroundAsItIsMapped)
{
    const Program& program = GetParam();
    Display* other = XOpenDisplay(Desktop().Name().c_str());
    ASSERT_NE(other, nullptr);
    const Rgb magenta{255, 0, 255};
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = 0xFF00FF;
    const Window behind =
        XCreateWindow(other, DefaultRootWindow(other), 0, 0, 1024, 768, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapWindow(other, behind);
    XLowerWindow(other, behind); // under every window the window manager stacks
    XSync(other, False);
    Desktop().Screen().WaitForPixel({512, 384}, magenta);

    XRelay relay(Desktop().Name(), {.oneWayDelaySeconds = 0.15});
    ChildProcess app(program.path, {.display = relay.Name()});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(program.mainCaption);
    const Rect client = windows.Geometry(main);
    const Image shown = Desktop().Screen().Grab(client);
    int behindShown = 0;
    for (int y = 2; y < shown.Height(); y += 8) {
        for (int x = 2; x < shown.Width(); x += 8) {
            behindShown += shown.At(x, y) == magenta;
        }
    }
    EXPECT_EQ(behindShown, 0) << "places of " << client.width << "x" << client.height
                              << " that show the window behind";
    XCloseDisplay(other);
}

// Whether the server refused the picture is learnt from its answer, read once later requests
// have been answered: a sync (the request whose only use is its reply) waits a whole round
// trip, on a remote display before the first picture.
TEST_P(StartOverRelay, LearnsOfItsPictureWithoutASync)
{
    const Program& program = GetParam();
    XRelay relay(Desktop().Name(), {});
    ChildProcess app(program.path, {.display = relay.Name()});
    Desktop().Windows().WaitForWindow(program.mainCaption);
    std::this_thread::sleep_for(Scaled(300ms)); // its first picture, and a display's drawing

    std::ostringstream syncs;
    for (const XRelay::Request& request : OfConnection(relay.Requests(), 0)) {
        if (request.major == kGetInputFocus && request.sequence < kXlibsOwnSyncs) {
            syncs << " #" << request.sequence;
        }
    }
    EXPECT_EQ(syncs.str(), "") << "syncs sent";
}

INSTANTIATE_TEST_SUITE_P(EachProgram, StartOverRelay, testing::ValuesIn(AllPrograms()),
                         ProgramTestName);

class PaintOverRelay : public E2eTest {};

// A mark is seven plots of the pen at one pixel: the same dot, sent once.
TEST_F(PaintOverRelay, EachMarkIsOneFillRequest)
{
    const Program& paint = ProgramNamed("zorv2");
    XRelay relay(Desktop().Name(), {});
    ChildProcess app(paint.path, {.display = relay.Name()});
    WindowInspector windows = Desktop().Windows();
    const XWindow main = windows.WaitForWindow(paint.mainCaption);
    const Rect client = windows.WaitUntil(
        main, [](const Rect& r) { return r.width > 400 && r.height > 300; }, "maximized");
    const Point start{client.x + 100, client.y + 100};
    InputDriver input = Desktop().Input();
    input.MoveTo(start);
    Desktop().Screen().WaitUntilStill(client);
    // A loaded machine can leave the program's last expose after the screen looks still: the
    // count starts once the program has sent nothing for a while.
    for (std::size_t sent = 0; sent != relay.Requests().size();) {
        sent = relay.Requests().size();
        std::this_thread::sleep_for(Scaled(300ms));
    }

    // A mark is as small as the brush; a fill over the whole area is the window's background.
    const auto drawn = [&] {
        int count = 0;
        for (const XRelay::Request& r : OfConnection(relay.Requests(), 0)) {
            const bool wholeArea = r.major == kPolyFillRectangle && r.Card16(16) > 100;
            count += (r.major == kPolyFillRectangle && !wholeArea) || r.major == kPolyPoint ||
                     r.major == kPolyFillArc;
        }
        return count;
    };
    const int before = drawn();
    constexpr int kMarks = 4;
    input.Press();
    for (int mark = 1; mark <= kMarks; ++mark) {
        std::this_thread::sleep_for(Scaled(60ms)); // moves in one burst would merge
        input.MoveTo({start.x + 20 * mark, start.y});
    }
    input.Release();
    const Point last{start.x + 20 * kMarks, start.y};
    Desktop().Screen().WaitUntil(
        {last.x, last.y, 1, 1},
        [](const Image& i) {
            return i.At(0, 0) != Rgb{0, 0, 0};
        },
        "the last mark on the screen");
    Desktop().Screen().WaitUntilStill(client);
    EXPECT_EQ(drawn() - before, kMarks);
}

} // namespace
