// The harness checked against programs whose behaviour is known: xev (x11-utils), which prints
// every event it receives, and windows this test creates itself with raw Xlib, whose pixels
// and hints are known exactly.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

namespace {

using namespace e2e;
using namespace std::string_literals;

constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kGreen{0, 255, 0};

// Channels are packed with red highest: Rgb{1, 2, 3} becomes 0x010203, and kRed becomes 0xff0000.
// The result goes straight to Xlib as a pixel value with no colour allocation, which holds only
// while the screen has that 24-bit layout; ScreenSizeIsTheOneAskedFor checks the depth.
unsigned long PixelOf(Rgb c)
{
    // The server's visual is 24-bit TrueColor: 0xRRGGBB.
    return (static_cast<unsigned long>(c.r) << 16) | (static_cast<unsigned long>(c.g) << 8) | c.b;
}

// A client of the test's own on a display: plain windows with a background colour that the
// server paints by itself, so the screen's content is known without drawing code.
class RawClient {
public:
    // Opens a connection separate from the harness's own, so the windows belong to an ordinary
    // client and the harness has to find them from outside, as it would a program's.
    explicit RawClient(const VirtualDisplay& display) : dpy(XOpenDisplay(display.Name().c_str()))
    {
        // XOpenDisplay returns null when it cannot connect. The other members, the destructor
        // included, use dpy without a check, so construction must not complete with a null one.
        if (!dpy) {
            Fail("cannot connect to " + display.Name());
        }
    }
    // Closing the connection also makes the server destroy the windows created through it, so
    // tests need no XDestroyWindow. A RawClient must therefore outlive the checks made on its
    // windows.
    ~RawClient() { XCloseDisplay(dpy); }
    // The object owns its connection; a copy would close the same Display twice.
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // Creates the window but does not show it; Map does that. A parent of 0 stands for the root
    // window. The position counts from the parent's corner, and the border is 0 wide, so the
    // rectangle is exactly the painted area. Width and height must be positive, since X rejects a
    // zero size.
    Window Create(const std::string& name, Rect at, Rgb background, Window parent = 0)
    {
        const Window window =
            XCreateSimpleWindow(dpy, parent ? parent : DefaultRootWindow(dpy), at.x, at.y,
                                static_cast<unsigned>(at.width), static_cast<unsigned>(at.height),
                                0, 0, PixelOf(background));
        // An empty name leaves the window without a WM_NAME property, which suits child windows
        // that no test looks up.
        if (!name.empty()) {
            XStoreName(dpy, window, name.c_str());
        }
        return window;
    }

    // The XSync makes sure the server has handled the request on return. Under a window manager
    // that request is redirected to the manager, so the window may not be on screen yet; tests
    // still wait for it through WindowInspector.
    void Map(Window window)
    {
        XMapWindow(dpy, window);
        XSync(dpy, False);
    }

    void Unmap(Window window)
    {
        XUnmapWindow(dpy, window);
        XSync(dpy, False);
    }

    void Repaint(Window window, Rgb background)
    {
        // A new background does not alter what is already drawn. XClearWindow makes the server
        // fill the window with it, so both calls are needed, in this order.
        XSetWindowBackground(dpy, window, PixelOf(background));
        XClearWindow(dpy, window);
        XSync(dpy, False);
    }

    // False means the atom is created if the server does not know it yet, so a hint can be set
    // even when no other client has used its name.
    Atom Intern(const char* name) { return XInternAtom(dpy, name, False); }

    // Public so that tests can make raw Xlib calls, such as XSetWMNormalHints, on the same
    // connection that created the windows.
    Display* dpy;
};

class Harness : public E2eTest {};

// xev prints one block per event; `action` must make a block containing all of `expected`.
void ExpectEventBlock(ChildProcess& xev, const std::function<void()>& action,
                      const std::vector<std::string>& expected, const std::string& label)
{
    // Remembers how much xev had printed before the action, so that a matching event from an
    // earlier step cannot satisfy this one.
    const size_t before = xev.Stdout().size();
    action();
    WaitUntil(
        [&] {
            const std::string fresh = xev.Stdout().substr(before);
            // Cuts the new output at blank lines and looks at one block at a time. For "A\n\nB"
            // the first block ends at 1 and the next starts at 3. The last block may still be
            // growing; it counts as soon as it holds the expected texts, otherwise the next poll
            // sees more of it.
            size_t start = 0;
            while (start < fresh.size()) {
                size_t end = fresh.find("\n\n", start);
                end = end == std::string::npos ? fresh.size() : end;
                const std::string block = fresh.substr(start, end - start);
                bool all = true;
                // The texts must occur in the same block: a ButtonPress in one event and the right
                // coordinates in another are no match.
                for (const auto& text : expected) {
                    all = all && block.find(text) != std::string::npos;
                }
                if (all) {
                    return true;
                }
                // After the last block this lies beyond the end of the text, which ends the loop.
                start = end + 2;
            }
            return false;
        },
        "xev to report " + label, DefaultTimeout(),
        [&] { return "; xev printed:\n" + xev.Stdout().substr(before); });
}

TEST_F(Harness, XevReceivesSyntheticButtonsAndKeys)
{
    ChildProcess& xev = Launch("xev");
    const XWindow window = Desktop().Windows().WaitForWindow("Event Tester");
    xev.WaitForOutput("MapNotify");
    InputDriver input = Desktop().Input();
    // These coordinates are relative to the window, and the "button 1" case below expects xev to
    // report the same pair, so the two must be changed together.
    input.MoveTo(window, {120, 110}); // clear of xev's inner window

    const struct {
        // The expected texts keep their closing comma or bracket so that a prefix cannot match:
        // "state 0x1," does not accept 0x11, where a lock modifier is on as well as Shift.
        std::string label;
        std::function<void()> action;
        std::vector<std::string> expected;
    } cases[] = {
        {"button 1", [&] { input.Click(1); }, {"ButtonPress event", "(120,110)", "button 1,"}},
        {"button 3", [&] { input.Click(3); }, {"ButtonRelease event", "button 3,"}},
        {"letter", [&] { input.Tap("a"); }, {"KeyPress event", "(keysym 0x61, a)"}},
        {"digit", [&] { input.Tap("7"); }, {"KeyPress event", "(keysym 0x37, 7)"}},
        {"Escape", [&] { input.Tap("Escape"); }, {"KeyPress event", "(keysym 0xff1b, Escape)"}},
        {"Return", [&] { input.Tap("Return"); }, {"KeyPress event", "(keysym 0xff0d, Return)"}},
        {"space", [&] { input.Tap("space"); }, {"KeyPress event", "(keysym 0x20, space)"}},
        {"arrow", [&] { input.Tap("Left"); }, {"KeyPress event", "(keysym 0xff51, Left)"}},
        {"F1", [&] { input.Tap("F1"); }, {"KeyPress event", "(keysym 0xffbe, F1)"}},
        {"Shift alone", [&] { input.Tap("Shift_L"); }, {"KeyRelease event", "Shift_L)"}},
        {"capital through Shift",
         [&] { input.Type("Q"); },
         {"KeyPress event", "state 0x1,", "(keysym 0x51, Q)"}},
        {"Alt+letter",
         [&] {
             // X reports the modifiers as they were just before an event, so the press of Alt
             // itself does not carry 0x8 (Mod1); the press of x that follows it does.
             input.Chord({"Alt_L", "x"});
         },
         {"KeyPress event", "state 0x8,", "(keysym 0x78, x)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ExpectEventBlock(xev, c.action, c.expected, c.label);
    }
}

TEST_F(Harness, DragsReachTheWindowAsSeparateMotionsEndingWhereAsked)
{
    ChildProcess& xev = Launch("xev");
    WindowInspector windows = Desktop().Windows();
    const XWindow window = windows.WaitForWindow("Event Tester");
    xev.WaitForOutput("MapNotify");
    // The client area in root coordinates, needed to predict the second pair xev prints. With the
    // client at (10,30), the release at (170,160) should read root:(180,190).
    const Rect client = windows.Geometry(window);
    // Taken before the drag so that the motions counted below are the drag's and not those of the
    // start-up.
    const size_t before = xev.Stdout().size();

    const std::string endAt = "(170,160), root:(" + std::to_string(client.x + 170) + "," +
                              std::to_string(client.y + 160) + ")";
    // The release is the last event of the drag, so once xev has printed it the motions are in the
    // output too and can be counted without another wait.
    ExpectEventBlock(
        xev,
        [&] {
            // The 14 steps here are the number of motions expected at the end of the test.
            Desktop().Input().Drag(window, InputDriver::Line({80, 80}, {170, 160}, 14));
        },
        {"ButtonRelease event", endAt, "button 1,"}, "the release");
    const std::string events = xev.Stdout().substr(before);
    // Motions with button 1 held (state 0x100): one per move, none merged by the server.
    // xev gives the state on the third line of each event.
    int motions = 0;
    const std::string motion = "MotionNotify event";
    for (size_t at = events.find(motion); at != std::string::npos;
         at = events.find(motion, at + 1)) {
        // Finds the end of the event's first and second lines, then the first character after the
        // third line's indentation. A missing newline is passed on as npos instead of being
        // searched from: npos + 1 wraps to 0 and would restart at the top of the output.
        const size_t firstEnd = events.find('\n', at);
        const size_t secondEnd =
            firstEnd == std::string::npos ? firstEnd : events.find('\n', firstEnd + 1);
        const size_t state = secondEnd == std::string::npos
                                 ? secondEnd
                                 : events.find_first_not_of(" \t", secondEnd + 1);
        // "state 0x100," is 12 characters long. Motions before the button goes down carry no
        // button bit and are not counted.
        if (state != std::string::npos && events.compare(state, 12, "state 0x100,") == 0) {
            ++motions;
        }
    }
    EXPECT_EQ(motions, 14) << events;
}

TEST_F(Harness, ClosingThroughTheWindowManagerEndsXev)
{
    ChildProcess& xev = Launch("xev");
    WindowInspector windows = Desktop().Windows();
    const XWindow window = windows.WaitForWindow("Event Tester");
    const auto protocols = windows.Protocols(window);
    // A client that lists this protocol is asked to close by a ClientMessage and can end by
    // itself. That is why the test expects exit status 0 and the message in xev's output.
    EXPECT_NE(std::find(protocols.begin(), protocols.end(), "WM_DELETE_WINDOW"), protocols.end());

    windows.Close(window);

    EXPECT_EQ(xev.WaitExit(), ExitStatus::Exited(0)) << xev.Stderr();
    EXPECT_NE(xev.Stdout().find("ClientMessage event"), std::string::npos);
    windows.WaitUntilNoWindow("Event Tester");
}

TEST_F(Harness, KnownColoursReadBackExactlyInsideTheClientArea)
{
    RawClient client(Desktop());
    const Window red = client.Create("Colours", {0, 0, 160, 90}, kRed);
    // The child covers columns 20 to 49 and rows 10 to 29 of its parent. The pixel checks below
    // test both corners and the first pixel past them.
    client.Create("", {20, 10, 30, 20}, kBlue, red);
    // Mapping the child while its parent is still hidden shows nothing yet; it appears together
    // with the parent, so the red window is not seen without it.
    XMapSubwindows(client.dpy, red);
    client.Map(red);

    WindowInspector windows = Desktop().Windows();
    const XWindow found = windows.WaitForWindow("Colours");
    ASSERT_EQ(found, red);
    const Rect area = windows.Geometry(found);
    EXPECT_EQ(area.Dimensions(), (Size{160, 90}));
    EXPECT_NE(windows.Frame(found), found) << "openbox frames its clients";

    ScreenReader screen = Desktop().Screen();
    // 160 * 90 - 30 * 20 = 13800 red pixels. The exact count is reached only when the whole client
    // area is painted and nothing covers it.
    const Image picture = screen.WaitUntil(
        area, [](const Image& i) { return i.Count(kRed) == 160 * 90 - 30 * 20; },
        "the red window with its blue child");
    EXPECT_EQ(picture.Count(kBlue), 30 * 20);
    // Comparing the whole set shows that no third colour, such as a piece of the frame or the
    // pointer, got into the picture.
    EXPECT_EQ(picture.Colours(), (std::set<Rgb>{kRed, kBlue}));
    EXPECT_EQ(picture.At(20, 10), kBlue);
    EXPECT_EQ(picture.At(49, 29), kBlue);
    EXPECT_EQ(picture.At(50, 30), kRed);
    // ScreenReader::Pixel takes root coordinates, whereas Image::At above counts from the
    // picture's corner; hence the offset by the area's position. Column 19 is the last red one
    // before the blue child.
    EXPECT_EQ(screen.Pixel({area.x + 19, area.y + 10}), kRed);
    // Just outside the client area is the frame, not the window.
    EXPECT_NE(screen.Pixel({area.x - 1, area.y - 1}), kRed);
    EXPECT_NE(screen.Pixel({area.x + area.width, area.y + area.height}), kRed);
}

TEST_F(Harness, WithoutAWindowManagerWindowsAreFoundWhereTheyAsked)
{
    VirtualDisplay& display = StartDesktop({.windowManager = false});
    EXPECT_EQ(display.WindowManagerProcess(), nullptr);
    Display* dpy = display.Connection();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    // Asks the root window for the property by which a window manager announces itself. For a
    // property that does not exist, Xlib succeeds and reports the type None, so the type is what
    // the test checks.
    XGetWindowProperty(dpy, display.Root(), display.Intern("_NET_SUPPORTING_WM_CHECK"), 0, 1, False,
                       AnyPropertyType, &type, &format, &count, &left, &data);
    EXPECT_EQ(type, static_cast<Atom>(None)) << "no window manager announced itself";
    if (data) {
        XFree(data);
    }

    RawClient client(display);
    const Window green = client.Create("Unmanaged", {30, 40, 120, 80}, kGreen);
    client.Map(green);

    WindowInspector windows = display.Windows();
    const XWindow found = windows.WaitForWindow("Unmanaged");
    EXPECT_EQ(found, green);
    // With no manager to redirect the map request, the server puts the window exactly where it was
    // created, and no frame is put around it: Frame gives back the window itself.
    EXPECT_EQ(windows.Geometry(found), (Rect{30, 40, 120, 80}));
    EXPECT_EQ(windows.Frame(found), found);
    EXPECT_FALSE(windows.ActiveWindow().has_value());
    display.Screen().WaitUntil(
        {30, 40, 120, 80}, [](const Image& i) { return i.Count(kGreen) == 120 * 80; },
        "the green window");
    // The pixel diagonally outside the top left corner, which shows that the window does not start
    // earlier than asked.
    EXPECT_NE(display.Screen().Pixel({29, 39}), kGreen);
}

TEST_F(Harness, ScreenSizeIsTheOneAskedFor)
{
    const Size sizes[] = {{800, 600}, {1024, 768}, {640, 480}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(testing::Message() << size);
        VirtualDisplay& display = StartDesktop({.width = size.width, .height = size.height});
        Display* dpy = display.Connection();
        EXPECT_EQ(DisplayWidth(dpy, DefaultScreen(dpy)), size.width);
        EXPECT_EQ(DisplayHeight(dpy, DefaultScreen(dpy)), size.height);
        // PixelOf and the exact colour comparisons in this file rely on this depth.
        EXPECT_EQ(DefaultDepth(dpy, DefaultScreen(dpy)), 24);
        const Image all = display.Screen().GrabAll();
        EXPECT_EQ(all.Area(), (Rect{0, 0, size.width, size.height}));
        // No panel reserves an edge here, so the work area is the whole screen.
        EXPECT_EQ(display.Windows().WorkArea(), (Rect{0, 0, size.width, size.height}));
    }
}

TEST_F(Harness, ReadsTheHintsAWindowSets)
{
    RawClient client(Desktop());
    const Window owner = client.Create("Owner", {0, 0, 100, 100}, kBlue);
    const Window dialog = client.Create("Dialog", {0, 0, 200, 120}, kRed);

    XSizeHints size{};
    // Readers of the property take notice of just the fields named in flags. The position differs
    // from the (0,0) the window was created at, so reading back (50,60) shows that the hint was
    // read and not the window's place.
    size.flags = PMinSize | PMaxSize | USPosition;
    size.x = 50;
    size.y = 60;
    size.min_width = size.max_width = 200;
    size.min_height = size.max_height = 120;
    XSetWMNormalHints(client.dpy, dialog, &size);
    // XClassHint holds pointers to non-const char, so string literals cannot be used here.
    char instance[] = "probe";
    char className[] = "Probe";
    XClassHint classHint{instance, className};
    XSetClassHint(client.dpy, dialog, &classHint);
    XSetTransientForHint(client.dpy, dialog, owner);
    // Xlib expects format 32 data as an array of long, even where long has 64 bits; an array of
    // int would be read wrongly. The leading 1 says that the functions field is valid, and 0x2c is
    // 0x04 + 0x08 + 0x20: move, minimize and close.
    const long motif[5] = {1, 0x2c, 0, 0, 0}; // functions: move, close, ... (no resize/max)
    const Atom motifAtom = client.Intern("_MOTIF_WM_HINTS");
    XChangeProperty(client.dpy, dialog, motifAtom, motifAtom, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(motif), 5);
    // A client may write _NET_WM_STATE itself only before the window is mapped; afterwards the
    // window manager owns it and changes go through requests. The hints are therefore set ahead of
    // both Map calls.
    const Atom skip = client.Intern("_NET_WM_STATE_SKIP_TASKBAR");
    XChangeProperty(client.dpy, dialog, client.Intern("_NET_WM_STATE"), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&skip), 1);
    client.Map(owner);
    client.Map(dialog);

    WindowInspector windows = Desktop().Windows();
    const XWindow found = windows.WaitForWindow("Dialog");
    const SizeHints hints = windows.NormalHints(found);
    EXPECT_EQ(hints.min, (Size{200, 120}));
    EXPECT_EQ(hints.max, (Size{200, 120}));
    EXPECT_EQ(hints.position, (Point{50, 60}));
    EXPECT_EQ(windows.Class(found), (WindowClass{"probe", "Probe"}));
    EXPECT_EQ(windows.TransientFor(found), owner);
    // The owner sets neither this hint nor the Motif one, which checks that an absent property
    // reads as empty and not as zeros.
    EXPECT_EQ(windows.TransientFor(windows.WaitForWindow("Owner")), std::nullopt);
    // Stops the test here if the hint is missing, because the next lines dereference the optional.
    ASSERT_TRUE(windows.Motif(found).has_value());
    EXPECT_EQ(windows.Motif(found)->flags, 1u);
    EXPECT_EQ(windows.Motif(found)->functions, 0x2cu);
    EXPECT_TRUE(windows.HasState(found, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(windows.HasState(found, "_NET_WM_STATE_FULLSCREEN"));
    EXPECT_FALSE(windows.Motif(windows.WaitForWindow("Owner")).has_value());
}

TEST_F(Harness, WindowManagerRequestsMaximizeRestoreResizeAndFillTheScreen)
{
    RawClient client(Desktop());
    const Window window = client.Create("Sizes", {0, 0, 200, 100}, kGreen);
    client.Map(window);
    WindowInspector windows = Desktop().Windows();
    windows.WaitForWindow("Sizes");
    const Rect workArea = windows.WorkArea().value();

    windows.RequestMaximized(window, true);
    windows.WaitForState(window, "_NET_WM_STATE_MAXIMIZED_VERT");
    windows.WaitForState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    // The state and the geometry arrive separately, so each is waited for. The frame is compared,
    // not the client: decorations take up part of the work area, and the client alone would be
    // smaller.
    windows.WaitUntil(
        window, [&](const Rect&) { return windows.FrameGeometry(window) == workArea; },
        "the frame to fill the work area");

    windows.RequestMaximized(window, false);
    windows.WaitForState(window, "_NET_WM_STATE_MAXIMIZED_VERT", false);
    windows.WaitUntil(
        window,
        [](const Rect& r) {
            return r.Dimensions() == Size{200, 100};
        },
        "the design size back");

    windows.RequestSize(window, {300, 150});
    windows.WaitUntil(
        window,
        [](const Rect& r) {
            return r.Dimensions() == Size{300, 150};
        },
        "the new size");

    // Position and size here are those of the client area, as the check on r shows, not those of
    // the frame around it.
    windows.RequestGeometry(window, {100, 120, 250, 140});
    windows.WaitUntil(
        window,
        [](const Rect& r) {
            return r == Rect{100, 120, 250, 140};
        },
        "the client at the asked place and size");

    // A fullscreen window has its client area over the whole screen, so this time the client is
    // compared. 1024 x 768 is the size Desktop() has by default, which
    // ScreenshotsAreTheScreenAsPng relies on too.
    windows.RequestFullscreen(window, true);
    windows.WaitForState(window, "_NET_WM_STATE_FULLSCREEN");
    windows.WaitUntil(
        window,
        [](const Rect& r) {
            return r == Rect{0, 0, 1024, 768};
        },
        "the whole screen");
    // The right geometry does not yet mean that the pixels are painted, so the content gets a wait
    // of its own.
    Desktop().Screen().WaitUntil(
        {0, 0, 1024, 768}, [](const Image& i) { return i.Count(kGreen) == 1024 * 768; },
        "green everywhere");
}

TEST_F(Harness, ActivationAndCountingOfSameNamedWindows)
{
    RawClient client(Desktop());
    const Window first = client.Create("Twin", {0, 0, 120, 80}, kRed);
    const Window second = client.Create("Twin", {0, 0, 120, 80}, kBlue);
    client.Map(first);
    client.Map(second);
    WindowInspector windows = Desktop().Windows();
    WaitUntil([&] { return windows.VisibleTopLevels("Twin").size() == 2; }, "two twins");
    // The client list is in the order of mapping, so it tells the two windows apart although their
    // names are equal.
    EXPECT_EQ(windows.Clients(), (std::vector<XWindow>{first, second}));

    // Neighbouring targets differ, so the second and third rounds need a real change of focus and
    // order, whichever twin was active at the start.
    for (Window target : {first, second, first}) {
        windows.Activate(target);
        // openbox publishes the focus and the new stacking order one after the other.
        WaitUntil(
            [&] {
                // The stacking list runs from bottom to top, so its last entry is the window on
                // top. Both conditions are polled together, since either may come true first.
                return windows.ActiveWindow() == target &&
                       windows.ClientsStacking().back() == target;
            },
            "the twin to be active and on top");
    }

    // Unmapping hides the window without destroying it: the inspector should no longer count it as
    // visible, yet still find that it exists.
    client.Unmap(second);
    WaitUntil([&] { return windows.VisibleTopLevels("Twin").size() == 1; }, "one twin left");
    EXPECT_EQ(windows.VisibleTopLevels("Twin"), (std::vector<XWindow>{first}));
    EXPECT_FALSE(windows.Viewable(second));
    EXPECT_TRUE(windows.Exists(second));
}

TEST_F(Harness, ChangesOnScreenAreSeenAndStillnessIsDetected)
{
    RawClient client(Desktop());
    const Window window = client.Create("Changing", {0, 0, 100, 100}, kRed);
    client.Map(window);
    WindowInspector windows = Desktop().Windows();
    const Rect area = windows.Geometry(windows.WaitForWindow("Changing"));
    ScreenReader screen = Desktop().Screen();
    screen.WaitForPixel(area.Centre(), kRed);

    client.Repaint(window, kBlue);
    // Blue must be seen before stillness is asked for; a screen that still showed the old red
    // would be just as still.
    screen.WaitForPixel(area.Centre(), kBlue);
    const Image still = screen.WaitUntilStill(area, 200ms);
    EXPECT_EQ(still.Colours(), (std::set<Rgb>{kBlue}));
}

// The exception's text, or "" if the call did not fail.
template <class Call>
std::string FailureOf(Call call)
{
    // Exceptions of other types pass through and fail the test. With the empty string, a search
    // for an expected text finds nothing, so a call that wrongly succeeds fails the caller's
    // check.
    try {
        call();
    } catch (const HarnessFailure& failure) {
        return failure.what();
    }
    return "";
}

TEST_F(Harness, FailedWaitsSayWhatTheyWaitedForAndSaw)
{
    ChildProcess& xev = Launch("xev");
    WindowInspector windows = Desktop().Windows();
    const XWindow window = windows.WaitForWindow("Event Tester");
    const Rect area = windows.Geometry(window);

    // These waits are meant to run out, so a short timeout is passed to keep the test quick. The
    // message should name the calling source file, the window sought and the windows that were
    // there.
    const std::string noWindow = FailureOf([&] { windows.WaitForWindow("Nobody", 200ms); });
    EXPECT_NE(noWindow.find("harness_test.cpp"), std::string::npos) << noWindow;
    EXPECT_NE(noWindow.find("\"Nobody\""), std::string::npos) << noWindow;
    EXPECT_NE(noWindow.find("\"Event Tester\""), std::string::npos) << "lists the windows seen";

    const std::string noPixel = FailureOf([&] {
        // Rgb{1, 2, 3} is written as #010203 in the message, so the check also covers the zero
        // padding of small channel values.
        Desktop().Screen().WaitForPixel(area.Centre(), Rgb{1, 2, 3}, 200ms);
    });
    EXPECT_NE(noPixel.find("#010203"), std::string::npos) << noPixel;
    EXPECT_NE(noPixel.find("it is #"), std::string::npos) << noPixel;

    const std::string stillRunning = FailureOf([&] { xev.WaitExit(200ms); });
    EXPECT_NE(stillRunning.find("still runs"), std::string::npos) << stillRunning;

    const std::string noProgram = FailureOf([] { ChildProcess("/nonexistent/program", {}); });
    EXPECT_NE(noProgram.find("cannot find the program /nonexistent/program"), std::string::npos)
        << noProgram;
}

TEST_F(Harness, KilledServerEndsTheProgramAndLaterCallsFail)
{
    ChildProcess& xev = Launch("xev");
    // xev must be connected with its window up before the server goes; otherwise it would fail to
    // open the display instead of reporting a broken connection.
    Desktop().Windows().WaitForWindow("Event Tester");

    Desktop().KillServer();

    // Xlib's default handler for a lost connection prints a message and ends the program with
    // status 1.
    EXPECT_EQ(xev.WaitExit(), ExitStatus::Exited(1));
    EXPECT_NE(xev.Stderr().find("X connection to " + Desktop().Name() + " broken"),
              std::string::npos)
        << xev.Stderr();
    EXPECT_FALSE(Desktop().ServerRunning());
    // After KillServer a call should blame the test's own deed; the next test expects a different
    // message for a server that died unannounced.
    EXPECT_NE(FailureOf([&] { Desktop().Windows().Clients(); }).find("was killed by the test"),
              std::string::npos);
    EXPECT_EQ(Desktop().WindowManagerProcess()->WaitExit(), ExitStatus::Exited(1))
        << "openbox ends with its server";
}

TEST_F(Harness, ServerDyingUnderTheHarnessIsAFailureNotAnExit)
{
    Desktop().Windows().Clients();
    // The signal goes to the process directly and not through KillServer, so the harness learns of
    // the death only from its broken connection.
    Desktop().ServerProcess().Signal(SIGKILL);
    EXPECT_EQ(Desktop().ServerProcess().WaitExit(), ExitStatus::KilledBy(SIGKILL));

    const std::string failure = FailureOf([&] {
        // The loop has no exit of its own: it runs until Sync throws, however many calls that
        // takes.
        for (;;) {
            Desktop().Sync();
        }
    });
    EXPECT_NE(failure.find("lost the connection to the X server " + Desktop().Name()),
              std::string::npos)
        << failure;
}

TEST_F(Harness, ParallelServersAreSeparateDisplays)
{
    VirtualDisplay a;
    VirtualDisplay b({.width = 800, .height = 600});
    EXPECT_NE(a.Name(), b.Name());
    RawClient onA(a);
    RawClient onB(b);
    onA.Map(onA.Create("On A", {0, 0, 50, 50}, kRed));
    onB.Map(onB.Create("On B", {0, 0, 50, 50}, kBlue));

    const Rect areaA = a.Windows().Geometry(a.Windows().WaitForWindow("On A"));
    const Rect areaB = b.Windows().Geometry(b.Windows().WaitForWindow("On B"));
    // Both windows are known to be up by now, so an empty list means separation and not just that
    // the other window is late.
    EXPECT_TRUE(a.Windows().VisibleTopLevels("On B").empty());
    EXPECT_TRUE(b.Windows().VisibleTopLevels("On A").empty());
    a.Screen().WaitForPixel(areaA.Centre(), kRed);
    b.Screen().WaitForPixel(areaB.Centre(), kBlue);
    EXPECT_EQ(b.Screen().GrabAll().Area(), (Rect{0, 0, 800, 600}));
}

// Ended: no such process, or a zombie that nobody has reaped yet.
bool Gone(pid_t pid)
{
    // Signal 0 delivers nothing and merely checks that the process exists. A zombie still passes
    // that check, hence the look at its state below.
    if (kill(pid, 0) != 0 && errno == ESRCH) {
        return true;
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The line looks like "1234 (xev) Z 1 ...". The name may itself contain brackets or spaces, so
    // the last ')' is sought; the state letter is two characters after it. If the process vanished
    // and the file could not be read, the line is empty and the answer is false.
    const size_t afterName = line.rfind(')');
    return afterName != std::string::npos && line.substr(afterName + 2, 1) == "Z";
}

TEST_F(Harness, NothingOutlivesAnAbandonedTest)
{
    std::vector<pid_t> pids;
    try {
        VirtualDisplay display;
        ChildProcess xev = display.Launch("xev");
        display.Windows().WaitForWindow("Event Tester");
        // The ids are copied while the processes live, because the objects are gone once the
        // exception has left the block. Unwinding destroys xev first, then the display.
        pids = {display.ServerProcess().Pid(), display.WindowManagerProcess()->Pid(), xev.Pid()};
        throw std::runtime_error("the test gives up");
    } catch (const std::runtime_error&) {
    }
    // Without three ids the loop below would check too little, or nothing, and still pass.
    ASSERT_EQ(pids.size(), 3u);
    for (pid_t pid : pids) {
        // Checked at once with no wait: the destructors must have ended the processes before they
        // returned.
        EXPECT_TRUE(Gone(pid)) << pid;
    }
}

TEST_F(Harness, NothingOutlivesACrashedTestProcess)
{
    // The child process sends the ids through this pipe, as its memory is not shared with the
    // parent.
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t test = fork();
    if (test == 0) {
        close(report[0]);
        VirtualDisplay display;
        ChildProcess xev = display.Launch("xev");
        display.Windows().WaitForWindow("Event Tester");
        const pid_t pids[] = {display.ServerProcess().Pid(), display.WindowManagerProcess()->Pid(),
                              xev.Pid()};
        [[maybe_unused]] auto n = write(report[1], pids, sizeof pids);
        abort(); // no destructor runs
    }
    // While the parent held its own write end open, the read below could not see the end of the
    // pipe, and would hang if the child died before it reported.
    close(report[1]);
    pid_t pids[3] = {};
    const ssize_t got = read(report[0], pids, sizeof pids);
    close(report[0]);
    int status = 0;
    waitpid(test, &status, 0);
    // Asserted after the pipe is closed and the child reaped, so a failure leaves neither behind.
    // It also keeps unset ids out of the loop: kill with pid 0 addresses the caller's own process
    // group.
    ASSERT_EQ(got, static_cast<ssize_t>(sizeof pids));
    EXPECT_TRUE(WIFSIGNALED(status));
    // They die with the process that started them.
    for (pid_t pid : pids) {
        // Polled, unlike in the test before, because the deaths follow the child's own with some
        // delay. These are grandchildren, so waitpid cannot be used on them; Gone accepts one that
        // is dead but not yet reaped.
        WaitUntil([&] { return Gone(pid); }, "process " + std::to_string(pid) + " to end");
    }
}

TEST(ProgramsWithoutADisplay, SayWhichDisplayTheyCouldNotOpen)
{
    // With no display given, xev reports an empty name; with one given, it must report that very
    // name, which shows that the option reaches the program.
    const struct {
        std::optional<std::string> display;
        std::string named;
    } cases[] = {
        {std::nullopt, "unable to open display ''"},
        {":987", "unable to open display ':987'"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunToEnd("xev", {.display = c.display});
        EXPECT_EQ(result.status, ExitStatus::Exited(1)) << result.stderrText;
        EXPECT_NE(result.stderrText.find(c.named), std::string::npos) << result.stderrText;
        EXPECT_EQ(result.stdoutText, "");
    }
}

// An X server that cannot start says why on its last lines, after a hundred thousand others
// (as Xvfb does that cannot make its socket: it tries every display number in turn). The
// failure names the reason in its first line and quotes the end of the server's stderr alone.
TEST(ServerThatCannotStart, FailsWithItsReasonAndTheEndOfItsStderr)
{
    // The process id in the name keeps test processes that run at the same time from sharing the
    // folder.
    const std::filesystem::path bin = std::filesystem::temp_directory_path() /
                                      ("zorv-unstartable-" + std::to_string(getpid()));
    std::filesystem::create_directories(bin);
    // The temporary stream is closed at the end of this statement, so the script is complete
    // before it is run. It prints 50000 * 3 lines and then 4 more, which makes the 150004 in the
    // expected message.
    std::ofstream(bin / "Xvfb") << R"(#!/bin/sh
awk 'BEGIN { for (i = 0; i < 50000; i++) {
    print "_XSERVTransSocketCreateListener: failed to bind listener"
    print "_XSERVTransSocketUNIXCreateListener: ...SocketCreateListener() failed"
    print "_XSERVTransMakeAllCOTSServerListeners: failed to create listener for unix" } }' >&2
printf '(EE) \nFatal server error:\n(EE) Failed to find a socket to listen on(EE) \n(EE) \n' >&2
exit 1
)";
    // A newly written file is not executable; without this the script could not be started as a
    // program.
    std::filesystem::permissions(bin / "Xvfb", std::filesystem::perms::owner_all);
    // Put in front of the existing path, so that this Xvfb is found before an installed one while
    // sh and awk are still found.
    setenv("PATH", (bin.string() + ":" + getenv("PATH")).c_str(), 1);

    std::string message;
    try {
        VirtualDisplay display({.windowManager = false});
        ADD_FAILURE() << "a server that ended at once gave the display " << display.Name();
    } catch (const HarnessFailure& failure) {
        message = failure.what();
    }
    std::filesystem::remove_all(bin);

    const std::string firstLine = message.substr(0, message.find('\n'));
    // The reason is expected without the "(EE)" marks that surround it in the script's output.
    EXPECT_TRUE(firstLine.ends_with("Xvfb ended before reporting a display (exit status 1): "
                                    "Failed to find a socket to listen on"))
        << firstLine;
    EXPECT_NE(message.find("\nthe last 30 of the 150004 lines of its stderr:\n"), std::string::npos)
        << message;
    EXPECT_TRUE(message.ends_with("failed to create listener for unix\n(EE) \nFatal server "
                                  "error:\n(EE) Failed to find a socket to listen on(EE) \n(EE) "))
        << message;
    // The first line, the heading and 30 quoted lines make 31 line breaks, so the limit allows
    // hardly more than that and catches a message that carries the whole output.
    EXPECT_LT(std::count(message.begin(), message.end(), '\n'), 33) << message;
}

// Read back through libpng's own reader: what a viewer would show.
Image ReadPng(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return {};
    }
    // Must be set between the two read calls: the first fills in the file's own format, and this
    // asks the second for three bytes a pixel, so an indexed file comes out as plain colours.
    png.format = PNG_FORMAT_RGB;
    // PNG_IMAGE_SIZE is in bytes: 40 x 30 pixels give 3600, hence 1200 entries. Reading straight
    // into the vector needs Rgb to be exactly three bytes without padding.
    std::vector<Rgb> pixels(PNG_IMAGE_SIZE(png) / 3);
    if (!png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        return {};
    }
    return Image({0, 0, static_cast<int>(png.width), static_cast<int>(png.height)}, pixels);
}

bool IsIndexedPng(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Filled with zeros, so a missing or short file fails the signature check and counts as not
    // indexed. Byte 25 follows from 8 bytes of signature, 4 of length, 4 of chunk type, 4 each of
    // width and height, and 1 of bit depth.
    std::string head(26, '\0');
    in.read(head.data(), 26);
    // The signature, then the IHDR chunk; its colour type is byte 25.
    return head.starts_with("\x89PNG\r\n\x1a\n") && head[25] == PNG_COLOR_TYPE_PALETTE;
}

struct PngCase {
    // Serves as the file's name and as the test's suffix, so it must keep to letters, digits and
    // underscores.
    const char* name;
    int colours; // distinct colours in a 40 x 30 picture
    bool indexed;
};

class PngFiles : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngFiles, ReadBackAsTheyWereWritten)
{
    const PngCase& c = GetParam();
    std::vector<Rgb> pixels;
    for (int i = 0; i < 40 * 30; ++i) {
        const int n = i % c.colours;
        // Keeps the colours distinct up to the 257 needed. For n = 256 the first two channels wrap
        // to 0 just as for n = 0, but the third is 170 instead of 255.
        pixels.push_back({static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n * 7),
                          static_cast<std::uint8_t>(255 - n / 3)});
    }
    const Image picture({0, 0, 40, 30}, pixels);
    const std::string path = ArtifactDirectory() + "/harness_test/" + c.name + ".png";
    picture.SavePng(path);

    // Comparing pixels alone would not show which kind of file was written, since ReadPng turns
    // both into RGB.
    EXPECT_EQ(IsIndexedPng(path), c.indexed);
    EXPECT_EQ(ReadPng(path), picture);
}

// A PNG palette holds at most 256 colours, so the cases sit at that limit and one past it, where
// the writer has to change to full colour.
INSTANTIATE_TEST_SUITE_P(Harness, PngFiles,
                         ::testing::Values(PngCase{"two_colours", 2, true},
                                           PngCase{"a_full_palette", 256, true},
                                           PngCase{"more_than_a_palette", 257, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Harness, ScreenshotsAreTheScreenAsPng)
{
    RawClient client(Desktop());
    const Window window = client.Create("Shot", {0, 0, 64, 32}, kRed);
    client.Map(window);
    const Rect area = Desktop().Windows().Geometry(Desktop().Windows().WaitForWindow("Shot"));
    ScreenReader screen = Desktop().Screen();
    screen.WaitForPixel(area.Centre(), kRed);
    // The reference picture is taken once the whole screen has settled; anything still being drawn
    // could differ between it and the screenshot.
    const Image onScreen = screen.WaitUntilStill({0, 0, Desktop().Width(), Desktop().Height()});

    // The path is given without an extension; the returned one ends in ".png" and is the file to
    // read.
    const std::string shot = screen.SaveScreenshot(ArtifactDirectory() + "/harness_test/screen");
    EXPECT_TRUE(shot.ends_with("/screen.png")) << shot;
    const Image read = ReadPng(shot);
    EXPECT_EQ(read.Width(), 1024);
    EXPECT_EQ(read.Height(), 768);
    EXPECT_EQ(read.Pixels(), onScreen.Pixels());
}

} // namespace
