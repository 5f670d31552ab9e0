// The programs under each window manager users run: one table of window managers times the
// behaviours that depend on the window manager (start states, the About dialog's hints and
// place, the displays' full screen, what comes in front, the end), and the window manager
// itself ending or being replaced while a program runs.
//
// Where a window manager cannot do what is asked, the row says so by name (a limit), and a
// bare Xlib window shows that it is the window manager's limit and not the programs'.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "harness/XInternal.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using namespace e2e;

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};

// The design's sizes in pixels at a resolution: the harness's server reports 96 dpi, 15 twips
// a pixel, and a desktop may set its own (Xft.dpi), which the programs follow.
struct DesignSizes {
    int menuBar;
    Size menuClient;
    Size aboutClient;
    Point okButtonCentre;
};

DesignSizes SizesAt(double dpi)
{
    const auto px = [&](double twips) {
        return static_cast<int>(std::floor(twips * dpi / 1440 + 0.5));
    };
    const int menuBar = px(375);
    return {menuBar,
            {px(4680), px(3195) + menuBar},
            {px(4680), px(2160)},
            {px(1920 + 855 / 2.0), px(1440 + 375 / 2.0)}};
}

const DesignSizes kAt96 = SizesAt(96);

struct Program {
    std::string label;
    std::string path;
    std::string caption;
};

const Program kPaint{"zorv2", ZORV2_PATH, "zorv2"};
const Program kPattern{"zorv1", ZORV1_PATH, "zorv1"};
const Program kCircles{"zorv5", ZORV5_PATH, "zorv5"};
const Program kTunnel{"zorv9", ZORV9_PATH, "zorv1"};
const Program kPoints{"zorv6", ZORV6_PATH, "Form1"};

void PrintTo(const Program& program, std::ostream* out) { *out << program.label; }

std::string Join(const std::set<std::string>& names)
{
    std::string all;
    for (const std::string& name : names) {
        all += (all.empty() ? "" : " ") + name;
    }
    return all;
}

// What a window manager does whatever a program asks. Each entry is checked on a bare Xlib
// window with the programs' hints, so it is known to be the window manager's, and to hold still.
struct Limits {
    // Allowed actions it gives every fixed-size dialog, whatever its hints say.
    std::set<std::string> dialogActions;
    // Its panel or taskbar shows over a full-screen window once that window's dialog is active.
    bool panelOverFullScreen = false;
    // Its compositor, on the virtual server, at times stops showing a full-screen window that
    // redraws quickly: the screen keeps an earlier frame for good while the window holds the
    // new ones. A bare Xlib window copying a thousand full-screen frames was left so in one
    // run of six, so the window's own picture is what tells what the program drew.
    bool staleFullScreen = false;
    // It keeps in _NET_WM_STATE only the states it acts on (maximized, full screen): a window's
    // SKIP_TASKBAR is gone once it is mapped. It has no taskbar to keep the window off.
    bool dropsSkipTaskbar = false;
    // It places a dialog that belongs to another window where it likes, not where the dialog
    // asks to be (centred).
    bool placesOwnedDialogs = false;
    // A dialog over a full-screen window that draws may be left behind it, unseen, as it
    // opens or after a click on the window, though it stays in front in the stacking order
    // and keeps the keyboard.
    bool dialogMayHideBehindFullScreen = false;
    // It shows a popup window (override-redirect: a dropdown) only once it next redraws the
    // screen for something else, such as its own pointer moving over the desktop.
    bool popupsShownOnNextRedraw = false;
    // How far beyond a frame its compositor draws the frame's shadow.
    int shadowReach = 40;
    // It shows a window that asks for full screen over the whole screen, but takes
    // _NET_WM_STATE_FULLSCREEN out of its states.
    bool dropsFullScreenState = false;
    // It tiles every window but dialogs: a window fills its tile whatever size it asks, and
    // a request to maximize it or restore it changes nothing, nor names a maximized state.
    bool tiles = false;
    // Started again, or taking over, it may name no window active while the window that had
    // the focus keeps it, and a pager's request to activate that window changes nothing. A
    // bare full-screen window goes the same way, in a race of marco's own: in 6 of 6 runs
    // beside other tests and 2 of 3 alone, too seldom to be shown again in every run.
    bool losesActiveOverAChange = false;
};

Limits LimitsOf(WindowManager manager)
{
    switch (manager) {
    case WindowManager::Openbox:
        return {.dialogActions = {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_FULLSCREEN"}};
    case WindowManager::Xfwm4: return {.dialogActions = {"_NET_WM_ACTION_FULLSCREEN"}};
    case WindowManager::Icewm:
        return {.dialogActions = {"_NET_WM_ACTION_FULLSCREEN"}, .panelOverFullScreen = true};
    case WindowManager::Kwin: return {.dialogActions = {"_NET_WM_ACTION_MINIMIZE"}};
    case WindowManager::KwinWayland:
        return {.dialogActions = {"_NET_WM_ACTION_MINIMIZE"}, .shadowReach = 70};
    case WindowManager::Mutter:
        return {.dialogActions = {}, .panelOverFullScreen = false, .staleFullScreen = true};
    case WindowManager::Weston:
        return {.dialogActions = {},
                .panelOverFullScreen = true,
                .staleFullScreen = false,
                .dropsSkipTaskbar = true,
                .placesOwnedDialogs = true,
                .dialogMayHideBehindFullScreen = true,
                .popupsShownOnNextRedraw = true};
    case WindowManager::Enlightenment: return {.dialogActions = {}, .dropsFullScreenState = true};
    case WindowManager::I3: return {.dialogActions = {}, .tiles = true};
    case WindowManager::Marco: return {.dialogActions = {}, .losesActiveOverAChange = true};
    default: return {};
    }
}

// A client of the test's own: windows with the hints the programs give theirs, and a
// background colour the server paints by itself.
class BareClient {
public:
    explicit BareClient(const VirtualDisplay& display) : dpy(XOpenDisplay(display.Name().c_str()))
    {
        if (!dpy) {
            Fail("cannot connect to " + display.Name());
        }
    }
    ~BareClient() { XCloseDisplay(dpy); }
    BareClient(const BareClient&) = delete;
    BareClient& operator=(const BareClient&) = delete;

    // Fixed size, moving and closing its only functions, off the taskbar, centred on the
    // screen as a user would have placed it: the About dialog.
    Window Dialog(Window owner = 0)
    {
        const Rect centred{(DisplayWidth(dpy, 0) - kAt96.aboutClient.width) / 2,
                           (DisplayHeight(dpy, 0) - kAt96.aboutClient.height) / 2,
                           kAt96.aboutClient.width, kAt96.aboutClient.height};
        const Window window = Create("bare dialog", centred, 0xC0C0C0);
        XSizeHints size{};
        size.flags = USPosition | PMinSize | PMaxSize;
        size.x = centred.x;
        size.y = centred.y;
        size.min_width = size.max_width = kAt96.aboutClient.width;
        size.min_height = size.max_height = kAt96.aboutClient.height;
        XSetWMNormalHints(dpy, window, &size);
        const long motif[5] = {1 | 2, (1 << 2) | (1 << 5), (1 << 1) | (1 << 3) | (1 << 4), 0, 0};
        const Atom motifHints = Intern("_MOTIF_WM_HINTS");
        XChangeProperty(dpy, window, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        SetStates(window, {"_NET_WM_STATE_SKIP_TASKBAR"});
        if (owner != 0) {
            XSetTransientForHint(dpy, window, owner);
        }
        XMapWindow(dpy, window);
        XSync(dpy, False);
        return window;
    }

    // At the menu windows' design size, asked maximized once mapped, as the programs ask.
    Window Maximized()
    {
        const Window window = Create(
            "bare window", {0, 0, kAt96.menuClient.width, kAt96.menuClient.height}, 0x0000FF);
        XMapWindow(dpy, window);
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = Intern("_NET_WM_STATE");
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_VERT"));
        event.xclient.data.l[2] = static_cast<long>(Intern("_NET_WM_STATE_MAXIMIZED_HORZ"));
        event.xclient.data.l[3] = 1; // an application's request
        XSendEvent(dpy, DefaultRootWindow(dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
        XSync(dpy, False);
        return window;
    }

    // Outside the window manager's care, shown where it asks: a dropdown.
    Window Popup(Rect at, unsigned long colour)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = colour;
        const Window window =
            XCreateWindow(dpy, DefaultRootWindow(dpy), at.x, at.y, static_cast<unsigned>(at.width),
                          static_cast<unsigned>(at.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
        XMapWindow(dpy, window);
        XSync(dpy, False);
        return window;
    }

    void Destroy(Window window)
    {
        XDestroyWindow(dpy, window);
        XSync(dpy, False);
    }

    // A new picture, as a program that draws gives one.
    void Repaint(Window window, unsigned long colour)
    {
        XSetWindowBackground(dpy, window, colour);
        XClearWindow(dpy, window);
        XSync(dpy, False);
    }

    // Full screen, without a border or a taskbar entry: a display's window.
    Window FullScreen(unsigned long colour)
    {
        const Window window = Create("bare display", {0, 0, 1024, 768}, colour);
        const long motif[5] = {2, 0, 0, 0, 0};
        const Atom motifHints = Intern("_MOTIF_WM_HINTS");
        XChangeProperty(dpy, window, motifHints, motifHints, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(motif), 5);
        SetStates(window, {"_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR"});
        XMapWindow(dpy, window);
        XSync(dpy, False);
        return window;
    }

private:
    Window Create(const std::string& name, Rect at, unsigned long colour)
    {
        const Window window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), at.x, at.y,
                                                  static_cast<unsigned>(at.width),
                                                  static_cast<unsigned>(at.height), 0, 0, colour);
        XStoreName(dpy, window, name.c_str());
        return window;
    }

    void SetStates(Window window, std::initializer_list<const char*> names)
    {
        std::vector<Atom> atoms;
        for (const char* name : names) {
            atoms.push_back(Intern(name));
        }
        XChangeProperty(dpy, window, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(atoms.data()),
                        static_cast<int>(atoms.size()));
    }

    Atom Intern(const char* name) { return XInternAtom(dpy, name, False); }

    Display* dpy;
};

// Empty where the two pictures agree; else how many pixels differ, and where.
std::string Difference(const Image& picture, const Image& expected)
{
    int count = 0;
    Rect box;
    int right = 0;
    int bottom = 0;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const Point onScreen{picture.Area().x + x, picture.Area().y + y};
            if (picture.At(x, y) == expected.AtScreen(onScreen)) {
                continue;
            }
            if (count++ == 0) {
                box = {onScreen.x, onScreen.y, 1, 1};
                right = onScreen.x;
                bottom = onScreen.y;
            }
            box.x = std::min(box.x, onScreen.x);
            box.y = std::min(box.y, onScreen.y);
            right = std::max(right, onScreen.x);
            bottom = std::max(bottom, onScreen.y);
        }
    }
    if (count == 0) {
        return "";
    }
    std::ostringstream out;
    out << count << " pixels differ, within "
        << Rect{box.x, box.y, right - box.x + 1, bottom - box.y + 1};
    return out.str();
}

class DesktopTest : public E2eTest {
protected:
    VirtualDisplay& StartOn(WindowManager manager) { return StartDesktop({.manager = manager}); }

    WindowInspector Windows() { return Desktop().Windows(); }
    InputDriver Input() { return Desktop().Input(); }
    ScreenReader Screen() { return Desktop().Screen(); }

    // At the resolution the desktop sets, else the server's: Enlightenment sets 75 dpi.
    const DesignSizes& Design()
    {
        if (!design) {
            Display* dpy = Desktop().Connection();
            const auto resources = x::ReadString(
                dpy, Desktop().Root(), XInternAtom(dpy, "RESOURCE_MANAGER", False), XA_STRING);
            double dpi = 96;
            const std::string key = "Xft.dpi:";
            if (const size_t at = resources ? resources->find(key) : std::string::npos;
                at != std::string::npos) {
                dpi = std::stod(resources->substr(at + key.size()));
            }
            design = SizesAt(dpi);
        }
        return *design;
    }

    // Maximized as the design starts it; where the window manager tiles, in its tile, the
    // screen, named by no maximized state.
    void WaitUntilMaximized(XWindow window)
    {
        if (LimitsOf(Desktop().Manager()).tiles) {
            const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
            WaitUntil([&] { return Windows().FrameGeometry(window) == whole; },
                      "the window in its tile");
            return;
        }
        Windows().WaitForState(window, "_NET_WM_STATE_MAXIMIZED_VERT");
        Windows().WaitForState(window, "_NET_WM_STATE_MAXIMIZED_HORZ");
    }

    std::set<std::string> Atoms(XWindow window, const std::string& property)
    {
        return Windows().AtomNames(window, property);
    }

    bool Supports(const std::string& hint)
    {
        return Atoms(Desktop().Root(), "_NET_SUPPORTED").contains(hint);
    }

    // The window in front of `behind`, shown and active: as the window manager stacks them,
    // or, where it keeps no stacking list, as the screen shows them.
    bool InFront(XWindow window, XWindow behind)
    {
        WindowInspector windows = Windows();
        if (windows.ActiveWindow() != window) {
            return false;
        }
        const auto stacking = windows.ClientsStacking();
        const auto top = std::find(stacking.begin(), stacking.end(), window);
        const auto below = std::find(stacking.begin(), stacking.end(), behind);
        return top != stacking.end() && below != stacking.end() && top > below;
    }

    void WaitUntilInFront(XWindow window, XWindow behind, const std::string& what,
                          std::source_location where = std::source_location::current())
    {
        WaitUntil([&] { return InFront(window, behind); }, what, DefaultTimeout(),
                  [&] {
                      std::ostringstream out;
                      out << "; active " << Windows().ActiveWindow().value_or(0) << ", stacking:";
                      for (XWindow w : Windows().ClientsStacking()) {
                          out << " " << w;
                      }
                      return out.str();
                  },
                  where);
    }

    // The About dialog as the design has it under every window manager: one, of its size,
    // centred, fixed, off the taskbar, with no action beyond moving and closing.
    void ExpectDesignedDialog(XWindow dialog)
    {
        WindowInspector windows = Windows();
        EXPECT_EQ(windows.VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
        const Rect client = windows.ServerGeometry(dialog);
        EXPECT_EQ(client.Dimensions(), Design().aboutClient);
        const SizeHints hints = windows.NormalHints(dialog);
        EXPECT_EQ(hints.min, Design().aboutClient);
        EXPECT_EQ(hints.max, Design().aboutClient);
        const Limits limits = LimitsOf(Desktop().Manager());
        if (!limits.dropsSkipTaskbar) {
            // kwin_wayland writes the window's states a moment after it shows the window.
            windows.WaitForState(dialog, "_NET_WM_STATE_SKIP_TASKBAR");
        }
        if (limits.placesOwnedDialogs && windows.TransientFor(dialog)) {
            // Asked for centred, as the user's own place for it.
            ASSERT_TRUE(hints.position.has_value());
            const Point asked{hints.position->x + client.width / 2,
                              hints.position->y + client.height / 2};
            const Point centre{Desktop().Width() / 2, Desktop().Height() / 2};
            EXPECT_LE(std::abs(asked.x - centre.x), 1) << "asked for " << *hints.position;
            EXPECT_LE(std::abs(asked.y - centre.y), 1) << "asked for " << *hints.position;
        } else {
            EXPECT_EQ(OffCentre(dialog), "");
        }
        if (!Supports("_NET_WM_ALLOWED_ACTIONS")) {
            std::cout << NameOf(Desktop().Manager())
                      << " publishes no allowed actions: the dialog's are not checked\n";
            return;
        }
        // Window managers settle the actions in steps as they read the hints: wait for them.
        const std::set<std::string>& allowedAnyway = limits.dialogActions;
        std::set<std::string> actions;
        std::set<std::string> wrong;
        WaitUntil(
            [&] {
                actions = Atoms(dialog, "_NET_WM_ALLOWED_ACTIONS");
                wrong.clear();
                for (const char* refused :
                     {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                      "_NET_WM_ACTION_MAXIMIZE_VERT", "_NET_WM_ACTION_FULLSCREEN",
                      "_NET_WM_ACTION_RESIZE"}) {
                    if (actions.contains(refused) && !allowedAnyway.contains(refused)) {
                        wrong.insert(refused);
                    }
                }
                for (const char* kept : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE"}) {
                    if (!actions.contains(kept)) {
                        wrong.insert(std::string("no ") + kept);
                    }
                }
                return wrong.empty();
            },
            "the dialog's allowed actions to be moving and closing", DefaultTimeout(),
            [&] { return "; wrong: " + Join(wrong) + "; all: " + Join(actions); });
    }

    // The window manager's limits hold still: a bare window with the programs' hints meets
    // them too. Where one is gone, the programs' windows are to be checked for it again.
    void ExpectLimitsHold()
    {
        const WindowManager manager = Desktop().Manager();
        const Limits limits = LimitsOf(manager);
        // One connection for every bare window: the server gives a new connection the ids of
        // one just closed, and weston was seen to leave a window with such an id unmanaged.
        BareClient bare(Desktop());
        if (limits.panelOverFullScreen || limits.placesOwnedDialogs) {
            constexpr Rgb kGreen{0, 255, 0};
            const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
            const XWindow display = bare.FullScreen(0x00FF00);
            Windows().WaitUntil(
                display, [&](const Rect& r) { return r == whole; }, "the bare window full screen");
            const XWindow dialog = bare.Dialog(display);
            WaitUntil([&] { return Windows().ActiveWindow() == dialog; }, "the bare dialog active");
            if (limits.panelOverFullScreen) {
                // Its panel shows over a bare full-screen window too, once that window's
                // dialog is active.
                const Rect frame = Windows().FrameGeometry(dialog);
                const int uncovered = whole.width * whole.height - frame.width * frame.height;
                Screen().WaitUntil(
                    whole, [&](const Image& i) { return i.Count(kGreen) < uncovered; },
                    NameOf(manager) + "'s panel over the bare full-screen window");
            }
            if (limits.placesOwnedDialogs) {
                EXPECT_NE(OffCentre(dialog), "")
                    << NameOf(manager) << " now centres a bare dialog of a bare window";
            }
            bare.Destroy(dialog);
            bare.Destroy(display);
        }
        if (limits.dropsFullScreenState) {
            const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
            const XWindow display = bare.FullScreen(0x00FF00);
            Windows().WaitUntil(
                display, [&](const Rect& r) { return r == whole; }, "the bare window full screen");
            Windows().WaitForState(display, "_NET_WM_STATE_FULLSCREEN", false);
            bare.Destroy(display);
        }
        if (limits.tiles) {
            // Given its tile, from the top of the screen to the bottom and beside the
            // windows already there, not its size; and never named maximized.
            const XWindow window = bare.Maximized();
            WaitUntil(
                [&] {
                    return Windows().FrameGeometry(window).height == Desktop().Height() &&
                           Windows().ServerGeometry(window).Dimensions() != kAt96.menuClient;
                },
                "the bare window in its tile");
            Windows().WaitUntilStill(window);
            EXPECT_FALSE(Windows().HasState(window, "_NET_WM_STATE_MAXIMIZED_VERT"))
                << NameOf(manager) << " now maximizes a bare window";
            bare.Destroy(window);
        }
        if (limits.dialogMayHideBehindFullScreen) {
            ExpectBareDialogBehindADrawingWindowAtTimes(bare);
        }
        if (limits.popupsShownOnNextRedraw) {
            ExpectBarePopupShownOnNextRedraw(bare);
        }
        if (limits.dropsSkipTaskbar) {
            const XWindow dialog = bare.Dialog();
            // Rewritten as the window manager takes the window on.
            WaitUntil(
                [&] {
                    const std::vector<XWindow> clients = Windows().Clients();
                    return std::find(clients.begin(), clients.end(), dialog) != clients.end();
                },
                "the bare dialog managed");
            Windows().WaitForState(dialog, "_NET_WM_STATE_SKIP_TASKBAR", false);
            bare.Destroy(dialog);
        }
        if (!limits.dialogActions.empty()) {
            const std::set<std::string> bareActions =
                AllowedActions(bare.Dialog(), "the bare dialog's allowed actions");
            for (const std::string& limit : limits.dialogActions) {
                EXPECT_TRUE(bareActions.contains(limit))
                    << NameOf(manager) << " no longer gives a dialog " << limit;
            }
        }
    }

    // Of a few bare dialogs, each opened over a bare full-screen window that draws meanwhile,
    // one stays unseen behind it (in most tries: each a race of the window manager's).
    void ExpectBareDialogBehindADrawingWindowAtTimes(BareClient& bare)
    {
        constexpr Rgb kDialogGrey{0xC0, 0xC0, 0xC0};
        const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
        bool behind = false;
        for (int trial = 0; trial < 8 && !behind; ++trial) {
            const XWindow display = bare.FullScreen(0x00FF00);
            Windows().WaitUntil(
                display, [&](const Rect& r) { return r == whole; }, "the bare window full screen");
            const XWindow dialog = bare.Dialog(display);
            for (int frame = 0; frame < 30; ++frame) {
                bare.Repaint(display, frame % 2 == 0 ? 0x00FE00 : 0x00FF00);
                std::this_thread::sleep_for(16ms);
            }
            behind = Screen().WaitUntilStill(whole).Count(kDialogGrey) == 0;
            bare.Destroy(dialog);
            bare.Destroy(display);
        }
        EXPECT_TRUE(behind) << NameOf(Desktop().Manager())
                            << " showed each bare dialog over its drawing full-screen window";
    }

    // A bare popup mapped while nothing else changes on the screen stays unseen, and shows once
    // the pointer moves over the desktop. Of two such at least one: a clock on a panel redraws
    // now and then, but not twice so soon.
    void ExpectBarePopupShownOnNextRedraw(BareClient& bare)
    {
        constexpr Rgb kMagenta{255, 0, 255};
        const Rect at{Desktop().Width() / 2 - 50, Desktop().Height() / 2 - 50, 100, 100};
        const int whole = at.width * at.height;
        const Rect screen{0, 0, Desktop().Width(), Desktop().Height()};
        int unseen = 0;
        for (int trial = 0; trial < 2; ++trial) {
            Screen().WaitUntilStill(screen);
            const XWindow popup = bare.Popup(at, 0xFF00FF);
            WaitUntil([&] { return Windows().Viewable(popup); }, "the bare popup mapped");
            unseen += Screen().WaitUntilStill(at).Count(kMagenta) < whole;
            bare.Destroy(popup);
        }
        EXPECT_GE(unseen, 1) << NameOf(Desktop().Manager()) << " shows a bare popup by itself";
        Screen().WaitUntilStill(screen);
        const XWindow popup = bare.Popup(at, 0xFF00FF);
        WaitUntil(
            [&] {
                MovePointerOverTheDesktop(at);
                return Screen().Grab(at).Count(kMagenta) == whole;
            },
            "the bare popup once the pointer moves over the desktop");
        bare.Destroy(popup);
    }

    // To a spot of the desktop beside the windows and `away` (where a window manager that draws
    // its own pointer there redraws for it), from one spot to another so that each call moves it.
    void MovePointerOverTheDesktop(const Rect& away)
    {
        const int w = Desktop().Width();
        const int h = Desktop().Height();
        std::vector<Rect> taken{away};
        for (XWindow client : Windows().Clients()) {
            taken.push_back(Windows().ServerFrameGeometry(client));
        }
        for (const Rect& popup : Windows().Popups()) {
            taken.push_back(popup);
        }
        const int step = 8 * (pointerMoves++ % 2);
        for (const Point spot : {Point{w - 20 - step, h - 20}, Point{20 + step, h - 20},
                                 Point{w - 20 - step, 60}, Point{20 + step, 60}}) {
            if (std::none_of(taken.begin(), taken.end(),
                             [&](const Rect& r) { return r.Contains(spot); })) {
                Input().MoveTo(spot);
                return;
            }
        }
        Fail("no spot of the desktop is free of windows");
    }

    // Empty where the dialog is centred up to the window manager's frame, which is added
    // around it; else where it is.
    std::string OffCentre(XWindow dialog)
    {
        // Where it settles: weston shows a new window at the screen's corner for a moment.
        const Rect client = Windows().WaitUntilStill(dialog);
        const Rect frame = Windows().FrameGeometry(dialog);
        const Point centre{Desktop().Width() / 2, Desktop().Height() / 2};
        if (std::abs(client.Centre().x - centre.x) <= 1 + (frame.width - client.width) / 2 &&
            std::abs(client.Centre().y - centre.y) <= 1 + (frame.height - client.height)) {
            return "";
        }
        std::ostringstream out;
        out << "client " << client << ", frame " << frame;
        return out.str();
    }

    // The popup shown on the screen as the program drew it, once it drew more than its
    // background: in front of the window it belongs to, where the window manager put nothing.
    // Where popups wait for the next redraw, after the pointer moves.
    void WaitUntilPopupShownAsDrawn(const Rect& at, const std::string& what)
    {
        const bool redrawn = LimitsOf(Desktop().Manager()).popupsShownOnNextRedraw;
        std::string difference = "no popup window there";
        WaitUntil(
            [&] {
                if (redrawn) {
                    // As a user's hand on the mouse does.
                    MovePointerOverTheDesktop(at);
                }
                const std::optional<XWindow> popup = PopupWindowAt(at);
                if (!popup) {
                    return false;
                }
                const Image drawn = Screen().GrabWindow(*popup);
                difference = drawn.Colours().size() > 2 ? Difference(Screen().Grab(at), drawn)
                                                        : "only its background drawn";
                return difference.empty();
            },
            what, DefaultTimeout(), [&] { return "; " + difference; });
    }

    std::optional<XWindow> PopupWindowAt(const Rect& at)
    {
        Display* dpy = Desktop().Connection();
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<XWindow> found;
        if (XQueryTree(dpy, Desktop().Root(), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && !found; ++i) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect &&
                    a.map_state == IsViewable && Rect{a.x, a.y, a.width, a.height} == at) {
                    found = children[i];
                }
            }
            XFree(children);
        }
        return found;
    }

    std::set<std::string> AllowedActions(XWindow window,
                                         const std::string& what = "the dialog's allowed actions")
    {
        std::set<std::string> actions;
        WaitUntil([&] { return !(actions = Atoms(window, "_NET_WM_ALLOWED_ACTIONS")).empty(); },
                  what);
        return actions;
    }

    void ClickOk(XWindow dialog)
    {
        if (LimitsOf(Desktop().Manager()).dialogMayHideBehindFullScreen &&
            Windows().TransientFor(dialog)) {
            // It may be unseen: pressed from the keyboard, which the dialog has.
            Input().Chord({"Alt_L", "o"});
            return;
        }
        // A window manager may keep a press that comes right after it moved the focus to the
        // dialog (mutter under load), and the program never sees it: the user then presses
        // again, once the dialog has clearly stayed.
        for (int press = 0; press < 3; ++press) {
            Input().ClickAt(dialog, Design().okButtonCentre);
            const auto until = std::chrono::steady_clock::now() + Scaled(2s);
            while (std::chrono::steady_clock::now() < until) {
                if (!Windows().Exists(dialog) || !Windows().Viewable(dialog)) {
                    return;
                }
                std::this_thread::sleep_for(kPollInterval);
            }
        }
    }

    void ExpectCleanExit(ChildProcess& app)
    {
        EXPECT_EQ(app.WaitExit(), ExitStatus::Exited(0)) << app.Stderr();
        EXPECT_EQ(app.Stderr(), "");
    }

    int pointerMoves = 0;
    std::optional<DesignSizes> design;
};

// The window managers the table runs under: all the harness starts.
const auto& kManagers = kWindowManagers;
using MenuCase = std::tuple<WindowManager, Program>;
using DisplayCase = std::tuple<WindowManager, Program>;

template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return NameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
}

// ---------------------------------------------------------------------------------------------
// The menu windows

class MenuWindow : public DesktopTest, public testing::WithParamInterface<MenuCase> {
protected:
    XWindow StartMaximized(const Program& program)
    {
        StartOn(std::get<0>(GetParam()));
        app = &Launch(program.path);
        const XWindow main = Windows().WaitForWindow(program.caption);
        WaitUntilMaximized(main);
        WaitUntil([&] { return Windows().ActiveWindow() == main; }, "the main window active");
        return main;
    }

    // A dropdown opens as two popups: the title's highlight over the bar and, below it, the
    // list of items.
    std::optional<std::pair<Rect, Rect>> OpenDropdown()
    {
        const std::vector<Rect> popups = Windows().Popups();
        for (const Rect& list : popups) {
            for (const Rect& title : popups) {
                if (title.y + title.height <= list.y && list.height > 100) {
                    return std::pair(title, list);
                }
            }
        }
        return std::nullopt;
    }

    // Asked out of maximized, at the design size in its place; where the window manager
    // tiles, left in its tile. Where it is, without its frame.
    Rect Restored(XWindow main)
    {
        if (LimitsOf(Desktop().Manager()).tiles) {
            return Windows().WaitUntilStill(main);
        }
        Windows().RequestMaximized(main, false);
        // weston gives the size first, where the maximized window was, and moves the window a
        // moment later.
        Windows().WaitUntil(
            main, [&](const Rect& r) { return r.Dimensions() == Design().menuClient; },
            "the design size");
        return Windows().WaitUntilStill(main);
    }

    ChildProcess* app = nullptr;
};

TEST_P(MenuWindow, StartsMaximizedRestoresDropsTheColorMenuAtItsTitleAndKeepsItsDialogApart)
{
    const Program& program = std::get<1>(GetParam());
    const XWindow main = StartMaximized(program);
    const Rect workArea = Windows().WorkArea().value_or(Rect{0, 0, 1024, 768});
    Windows().WaitUntil(
        main, [&](const Rect& r) { return r.width > Design().menuClient.width * 2; },
        "the maximized size");

    const bool tiled = LimitsOf(Desktop().Manager()).tiles;
    const Placement maximized = Windows().PlacementWhenStill(main);
    const Rect restored = Restored(main);
    if (!tiled) {
        EXPECT_EQ(restored.Dimensions(), Design().menuClient);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_VERT", false);
        Windows().WaitForState(main, "_NET_WM_STATE_MAXIMIZED_HORZ", false);
        EXPECT_TRUE(
            StatesKeptBut(maximized, Windows().PlacementWhenStill(main),
                          {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}));
    }
    EXPECT_TRUE(workArea.Contains(Windows().FrameGeometry(main)))
        << "frame " << Windows().FrameGeometry(main) << " in work area " << workArea;

    // The Color dropdown right below its title, which sits in the window's menu bar.
    Input().Chord({"Alt_L", "c"});
    std::optional<std::pair<Rect, Rect>> dropdown;
    WaitUntil([&] { return (dropdown = OpenDropdown()).has_value(); }, "the Color dropdown");
    const auto [title, list] = *dropdown;
    EXPECT_TRUE((Rect{restored.x, restored.y, restored.width, Design().menuBar}.Contains(title)))
        << "title " << title << " in the bar of " << restored;
    EXPECT_EQ(list.x, title.x) << "list " << list << ", title " << title;
    EXPECT_LE(std::abs(list.y - (restored.y + Design().menuBar)), 3)
        << "list " << list << ", window " << restored;
    WaitUntilPopupShownAsDrawn(list, "the dropdown's items to show");
    Input().Tap("Escape");
    WaitUntil([&] { return Windows().Popups().empty(); }, "the dropdown to close", DefaultTimeout(),
              [&] {
                  std::ostringstream out;
                  for (const Rect& popup : Windows().Popups()) {
                      out << " " << popup;
                  }
                  return "; still shown:" + out.str();
              });

    if (program.label == kPaint.label) {
        // A drag paints, in the drawing area below the bar.
        const Rect area{restored.x, restored.y + Design().menuBar, restored.width,
                        restored.height - Design().menuBar};
        Screen().WaitUntilStill(area);
        Input().Drag(
            main, InputDriver::Line({40, Design().menuBar + 60}, {200, Design().menuBar + 60}, 16));
        Screen().WaitUntil(
            {area.x + 40, area.y + 58, 161, 5},
            [](const Image& i) { return i.Count(kWhite) >= 120; }, "the dragged line");
    }

    Input().Chord({"Alt_L", "a"});
    const XWindow dialog = Windows().WaitForWindow("About");
    WaitUntil([&] { return Windows().ActiveWindow() == dialog; }, "the dialog active");
    ExpectDesignedDialog(dialog);
    EXPECT_EQ(Windows().TransientFor(dialog), std::nullopt) << "a window of its own";

    ClickOk(dialog);
    Windows().WaitUntilNoWindow("About");
    EXPECT_TRUE(app->Running());
    EXPECT_EQ(Windows().VisibleTopLevels(program.caption), (std::vector<XWindow>{main}));
    ExpectLimitsHold();
}

INSTANTIATE_TEST_SUITE_P(Desktops, MenuWindow,
                         testing::Combine(testing::ValuesIn(kManagers),
                                          testing::Values(kPaint, kPattern)),
                         CaseName<MenuCase>);

// However a dropdown closes, the keyboard is the window's again: a window manager or
// compositor that took the dropdown's grab for the window losing the keyboard would leave
// Alt+A opening nothing.
TEST_P(MenuWindow, AltAOpensTheDialogAfterTheDropdownClosesByEscapeAnItemOrAClickOutside)
{
    const Program& program = std::get<1>(GetParam());
    const XWindow main = StartMaximized(program);
    // At its design size, so that some desktop shows beside it (where weston's pointer moves
    // to have a popup shown).
    const Rect client = Restored(main);
    // Inside the window, right of the list and below the bar: the drawing area.
    const Point outside{client.width - 40, Design().menuBar + client.height / 2};
    // On the desktop beside the frame, where keys would go were the focus left to follow the
    // pointer.
    const Rect frame = Windows().FrameGeometry(main);
    const int besideRight = frame.x + frame.width + 40;
    const Point beside{besideRight < Desktop().Width() ? besideRight : frame.x - 40,
                       frame.y + frame.height / 2};
    const std::vector<std::pair<std::string, std::function<void(const Rect&)>>> closings = {
        {"Escape", [&](const Rect&) { Input().Tap("Escape"); }},
        {"Escape, the pointer beside the window",
         [&](const Rect&) {
             Input().MoveTo(beside);
             Input().Tap("Escape");
         }},
        {"an item",
         [&](const Rect& list) {
             Input().ClickAt({list.x + 30, list.y + 8});
         }},
        {"a click outside", [&](const Rect&) { Input().ClickAt(main, outside); }},
    };
    for (const auto& [closing, close] : closings) {
        SCOPED_TRACE("the dropdown closed by " + closing);
        Input().Chord({"Alt_L", "c"});
        std::optional<std::pair<Rect, Rect>> dropdown;
        WaitUntil([&] { return (dropdown = OpenDropdown()).has_value(); }, "the Color dropdown");
        WaitUntilPopupShownAsDrawn(dropdown->second, "the dropdown's items to show");
        close(dropdown->second);
        WaitUntil([&] { return Windows().Popups().empty(); }, "the dropdown to close");

        Input().Chord({"Alt_L", "a"});
        const XWindow dialog = Windows().WaitForWindow("About");
        WaitUntil([&] { return Windows().ActiveWindow() == dialog; }, "the dialog active");
        // From the keyboard too, which the dialog has: under weston a click after the dropdown's
        // clicks was seen to land where weston's pointer had drifted to, off the button.
        Input().Chord({"Alt_L", "o"});
        Windows().WaitUntilNoWindow("About");
        WaitUntil([&] { return Windows().ActiveWindow() == main; },
                  "the main window active again after the dialog");
    }
    EXPECT_TRUE(app->Running()) << app->Stderr();
}

class PaintClosed : public DesktopTest, public testing::WithParamInterface<WindowManager> {};

TEST_P(PaintClosed, MainWindowClosedWithTheDialogOpenKeepsTheProgramUntilTheDialogCloses)
{
    StartOn(GetParam());
    ChildProcess& app = Launch(kPaint.path);
    const XWindow main = Windows().WaitForWindow(kPaint.caption);
    WaitUntilMaximized(main);
    WaitUntil([&] { return Windows().ActiveWindow() == main; }, "the main window active");
    Input().Chord({"Alt_L", "a"});
    const XWindow dialog = Windows().WaitForWindow("About");
    WaitUntil([&] { return Windows().ActiveWindow() == dialog; }, "the dialog active");

    Windows().Close(main);
    Windows().WaitUntilNoWindow(kPaint.caption);
    EXPECT_EQ(app.TryWaitExit(Scaled(500ms)), std::nullopt) << app.Stderr();
    EXPECT_EQ(Windows().VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));
    ClickOk(dialog);
    ExpectCleanExit(app);
}

INSTANTIATE_TEST_SUITE_P(Desktops, PaintClosed, testing::ValuesIn(kManagers),
                         [](const auto& info) { return NameOf(info.param); });

// ---------------------------------------------------------------------------------------------
// The displays

class DisplayWindow : public DesktopTest, public testing::WithParamInterface<DisplayCase> {};

TEST_P(DisplayWindow, CoversTheScreenOpensTheDialogInFrontOfItAndEndsWithIt)
{
    const WindowManager manager = std::get<0>(GetParam());
    const Program& program = std::get<1>(GetParam());
    StartOn(manager);
    ChildProcess& app = Launch(program.path);
    const XWindow main = Windows().WaitForWindow(program.caption);
    const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
    Windows().WaitUntil(
        main, [&](const Rect& r) { return r == whole; }, "the whole screen");
    EXPECT_EQ(Windows().FrameGeometry(main), whole) << "no frame around the picture";
    const bool namesFullScreen = !LimitsOf(manager).dropsFullScreenState;
    EXPECT_EQ(Windows().HasState(main, "_NET_WM_STATE_FULLSCREEN"), namesFullScreen);
    if (!LimitsOf(manager).dropsSkipTaskbar) {
        EXPECT_TRUE(Windows().HasState(main, "_NET_WM_STATE_SKIP_TASKBAR"));
    }
    // Keys reach it without a click.
    WaitUntil([&] { return Windows().ActiveWindow() == main; }, "the display active");

    std::optional<Image> before;
    if (program.label == kTunnel.label) {
        // The standing last frame, as it stands under openbox: drawn at full size from the
        // first frame on. A copy drawn at the design size before full screen would stay.
        Image expected;
        if (manager == WindowManager::Openbox) {
            expected = Screen().WaitUntilStill(whole, Scaled(1500ms), Scaled(120s));
        } else {
            VirtualDisplay reference;
            ChildProcess tunnel = reference.Launch(program.path);
            reference.Windows().WaitForWindow(program.caption);
            expected = reference.Screen().WaitUntilStill(whole, Scaled(1500ms), Scaled(120s));
        }
        Image last;
        bool shown = false;
        // Where the screen may stay behind, the window's picture is taken once the screen has
        // had a while to catch up with it.
        bool windowDrawn = false;
        std::chrono::steady_clock::time_point windowDrawnSince{};
        WaitUntil(
            [&] {
                shown = Difference(last = Screen().Grab(whole), expected).empty();
                if (shown) {
                    return true;
                }
                if (!LimitsOf(manager).staleFullScreen ||
                    !Difference(Screen().GrabWindow(main), expected).empty()) {
                    windowDrawn = false;
                    return false;
                }
                const auto now = std::chrono::steady_clock::now();
                if (!windowDrawn) {
                    windowDrawn = true;
                    windowDrawnSince = now;
                }
                return now - windowDrawnSince >= Scaled(3s);
            },
            "the last frame as under openbox", Scaled(30s),
            [&] {
                // Whether the program drew it and the screen does not show it, or the
                // program did not draw it.
                return "; on the screen " + Difference(last, expected) + "; in the window " +
                       Difference(Screen().GrabWindow(main), expected);
            });
        if (shown) {
            before = last;
        } else {
            std::cout << NameOf(manager) << " shows an earlier frame than the window holds: "
                      << Difference(last, expected) << "\n";
        }
    }

    Input().MoveTo(main, {60, 60});
    Input().Tap("a");
    const XWindow dialog = Windows().WaitForWindow("About");
    WaitUntilInFront(dialog, main, "the dialog in front");
    // Still full screen behind it: a window manager may take a request to focus the dialog
    // for the user leaving the display.
    EXPECT_EQ(Windows().HasState(main, "_NET_WM_STATE_FULLSCREEN"), namesFullScreen);
    EXPECT_EQ(Windows().ServerGeometry(main), whole);
    ExpectDesignedDialog(dialog);
    EXPECT_EQ(Windows().TransientFor(dialog), main) << "kept in front of the display";
    const bool panelLimit = LimitsOf(manager).panelOverFullScreen;
    if (before && !panelLimit) {
        // Nothing of the window manager's shows over the display beside the dialog: no panel,
        // no taskbar.
        // The frame's shadow aside, where a compositing window manager draws one.
        const int kShadow = LimitsOf(manager).shadowReach;
        const Rect frame = Windows().FrameGeometry(dialog);
        const Rect strips[] = {{0, 0, whole.width, frame.y - kShadow},
                               {0, frame.y + frame.height + kShadow, whole.width,
                                whole.height - frame.y - frame.height - kShadow}};
        for (const Rect& strip : strips) {
            EXPECT_EQ(Difference(Screen().Grab(strip), *before), "")
                << "in " << strip << " with the dialog open";
        }
    }

    // A click on the display brings the dialog back in front.
    Input().ClickAt(main, {40, 40});
    WaitUntilInFront(dialog, main, "the dialog back in front after a click");
    EXPECT_EQ(Windows().VisibleTopLevels("About"), (std::vector<XWindow>{dialog}));

    ClickOk(dialog);
    ExpectCleanExit(app);

    ExpectLimitsHold();
}

INSTANTIATE_TEST_SUITE_P(Desktops, DisplayWindow,
                         testing::Combine(testing::ValuesIn(kManagers),
                                          testing::Values(kCircles, kTunnel, kPoints)),
                         CaseName<DisplayCase>);

// sway, so far: the start, where sway writes its own states over the program's as it takes the
// window on, and the display still covers the screen, with the keyboard. Not yet a row of the
// table above: sway tiles the menu windows, does not always focus a dialog over a full-screen
// window (a bare one neither), and draws its cursor into what grim reads; and its Xwayland takes
// a display number below 33 only, which a machine busy with X servers may have none of.
class SwayDisplay : public DesktopTest, public testing::WithParamInterface<Program> {};

TEST_P(SwayDisplay, CoversTheScreenWithTheKeyboard)
{
    const Program& program = GetParam();
    StartOn(WindowManager::Sway);
    ChildProcess& app = Launch(program.path);
    const XWindow main = Windows().WaitForWindow(program.caption);
    const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
    Windows().WaitUntil(
        main, [&](const Rect& r) { return r == whole; }, "the whole screen");
    EXPECT_EQ(Windows().FrameGeometry(main), whole) << "no frame around the picture";
    // sway writes the state a moment after it gives the size.
    Windows().WaitForState(main, "_NET_WM_STATE_FULLSCREEN");
    WaitUntil([&] { return Windows().ActiveWindow() == main; }, "the display active");
    WaitUntil([&] { return Windows().FocusWindow() == main; }, "the display with the keyboard");
    Input().Tap("a");
    const XWindow dialog = Windows().WaitForWindow("About");
    // sway may leave the keyboard on the display (as with a bare dialog over a bare
    // full-screen window): closed as its close box does.
    Windows().Close(dialog);
    ExpectCleanExit(app);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SwayDisplay, testing::Values(kCircles, kTunnel, kPoints),
                         [](const auto& info) { return "sway_" + info.param.label; });

} // namespace

namespace {

// ---------------------------------------------------------------------------------------------
// The window manager itself ends, or another takes over, while a program runs

struct Running {
    Program program;
    bool fullScreen;
};

void PrintTo(const Running& running, std::ostream* out) { *out << running.program.label; }

using ReliabilityCase = std::tuple<WindowManager, Running>;

class WindowManagerChange : public DesktopTest,
                            public testing::WithParamInterface<ReliabilityCase> {
protected:
    // The window is still the program's, shown, in its state, at its size.
    void ExpectKept(XWindow main, const Running& running, const std::string& after)
    {
        SCOPED_TRACE(after);
        EXPECT_TRUE(app->Running()) << app->Stderr();
        const XWindow shown = Windows().WaitForWindow(running.program.caption);
        EXPECT_EQ(shown, main);
        const bool namesFullScreen = !LimitsOf(Desktop().Manager()).dropsFullScreenState;
        if (!running.fullScreen) {
            WaitUntilMaximized(main);
        } else if (namesFullScreen) {
            Windows().WaitForState(main, "_NET_WM_STATE_FULLSCREEN");
        }
        // A maximized window takes the work area of the window manager that runs now, which
        // may have its panel up later; a full-screen one has the screen again.
        if (running.fullScreen) {
            const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
            Windows().WaitUntil(
                main, [&](const Rect& r) { return r == whole; }, "the screen");
        }
    }

    ChildProcess* app = nullptr;
};

TEST_P(WindowManagerChange, ProgramGoesOnWithItsWindowsInTheirStates)
{
    const auto [manager, running] = GetParam();
    if (manager == WindowManager::Weston || IsWaylandDesktop(manager)) {
        GTEST_SKIP() << NameOf(manager)
                     << ": the programs' X server is the compositor's own Xwayland, which ends "
                        "with it; it cannot be replaced either";
    }
    StartOn(manager);
    app = &Launch(running.program.path);
    const XWindow main = Windows().WaitForWindow(running.program.caption);
    ExpectKept(main, running, "at the start");

    Desktop().KillWindowManager();
    EXPECT_EQ(app->TryWaitExit(Scaled(300ms)), std::nullopt) << "ended with the window manager";
    Desktop().StartWindowManager();
    ExpectKept(main, running, "after the window manager was killed and started again");

    if (Desktop().CanReplaceWindowManager()) {
        Desktop().StartWindowManager(true);
        ExpectKept(main, running, "after another window manager took over");
    } else {
        std::cout << NameOf(manager) << " cannot take over from a running window manager\n";
    }

    // Still usable, as a user finds it: a click on a display opens its dialog; a click gives
    // a menu window the keyboard, on which Alt+A opens its dialog.
    if (running.fullScreen) {
        // mutter, having taken over, may leave the display without the focus; a click then
        // focuses it first, and under load mutter keeps that press from the program. Given
        // the focus as a taskbar or Alt+Tab would, the display takes the click itself.
        if (Windows().ActiveWindow() != main) {
            Windows().Activate(main);
            if (LimitsOf(manager).losesActiveOverAChange) {
                // The keys still go to it.
                WaitUntil([&] { return Windows().FocusWindow() == main; }, "the display focused");
            } else {
                WaitUntil([&] { return Windows().ActiveWindow() == main; }, "the display active");
            }
        }
        Input().ClickAt(main, {40, 40});
    } else {
        Input().ClickAt(main, {40, Design().menuBar + 40});
        WaitUntil([&] { return Windows().FocusWindow() == main; }, "the keyboard after a click",
                  DefaultTimeout(),
                  [&] {
                      std::ostringstream out;
                      out << "; focus " << Windows().FocusWindow() << ", the window " << main;
                      return out.str();
                  });
        Input().Chord({"Alt_L", "a"});
    }
    const XWindow dialog = Windows().WaitForWindow("About");
    ClickOk(dialog);
    if (running.fullScreen) {
        ExpectCleanExit(*app);
    } else {
        Windows().WaitUntilNoWindow("About");
        Windows().Close(main);
        ExpectCleanExit(*app);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, WindowManagerChange,
    testing::Combine(testing::ValuesIn(kManagers),
                     testing::Values(Running{kPaint, false}, Running{kPattern, false},
                                     Running{kCircles, true}, Running{kTunnel, true},
                                     Running{kPoints, true})),
    [](const auto& info) {
        return NameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).program.label;
    });

} // namespace
