// States a window manager forces on a display against its design, as its title bar's menu or
// keys would: minimized (the dialog, or the display, which takes its dialog with it), and out
// of full screen. A display and its dialog are never left hidden; out of full screen the
// display has its design size, though not when a window manager only deletes its states.

#include "tests/e2e/support/E2e.h"

// After GoogleTest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <tuple>

namespace {

using namespace e2e;

// The harness's servers report 96 dpi: 15 twips a pixel.
constexpr int kTwipsPerPixel = 15;
constexpr Size kDisplayDesign{4680 / kTwipsPerPixel, 3195 / kTwipsPerPixel};

struct DisplayProgram {
    const char* label;
    const char* path;
    const char* caption;
};

const DisplayProgram kDisplays[] = {
    {"zorv5", ZORV5_PATH, "zorv5"}, {"zorv9", ZORV9_PATH, "zorv1"}, {"zorv6", ZORV6_PATH, "Form1"}};

// The window managers that offer Minimize on the dialog whatever its hints say.
const WindowManager kManagers[] = {WindowManager::Openbox, WindowManager::Kwin};

enum class Minimized { Dialog, Display };

// Sees a window unmapped, on a connection of its own: the program may map it again before
// a poll of the window's state would find it hidden.
class UnmapWatch {
public:
    UnmapWatch(const VirtualDisplay& display, XWindow window)
        : dpy(XOpenDisplay(display.Name().c_str())), window(window)
    {
        if (!dpy) {
            Fail("cannot connect to " + display.Name());
        }
        XSelectInput(dpy, window, StructureNotifyMask);
        XSync(dpy, False);
    }
    ~UnmapWatch() { XCloseDisplay(dpy); }
    UnmapWatch(const UnmapWatch&) = delete;
    UnmapWatch& operator=(const UnmapWatch&) = delete;

    void WaitForUnmap(const std::string& what)
    {
        WaitUntil(
            [&] {
                while (XPending(dpy) > 0) {
                    XEvent event;
                    XNextEvent(dpy, &event);
                    if (event.type == UnmapNotify && event.xunmap.window == window) {
                        return true;
                    }
                }
                return false;
            },
            what);
    }

private:
    Display* dpy;
    XWindow window;
};

// A shown window named `name` among the root's children: once the window manager is gone,
// the client list it kept is left behind, and new windows are not on it.
std::optional<XWindow> ShownOnRoot(const VirtualDisplay& display, const std::string& name)
{
    Display* dpy = display.Connection();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::optional<XWindow> found;
    if (XQueryTree(dpy, display.Root(), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count; ++i) {
            if (display.Windows().Name(children[i]) == name &&
                display.Windows().Viewable(children[i])) {
                found = children[i];
            }
        }
        XFree(children);
    }
    return found;
}

using Case = std::tuple<WindowManager, DisplayProgram>;

std::string CaseName(const testing::TestParamInfo<Case>& info)
{
    return NameOf(std::get<0>(info.param)) + "_" + std::get<1>(info.param).label;
}

class ForcedStates : public E2eTest, public testing::WithParamInterface<Case> {
protected:
    const DisplayProgram& TheDisplay() { return std::get<1>(GetParam()); }

    XWindow StartDisplay()
    {
        StartDesktop({.manager = std::get<0>(GetParam())});
        app = &Launch(TheDisplay().path);
        const XWindow main = Desktop().Windows().WaitForWindow(TheDisplay().caption);
        Desktop().Windows().WaitForState(main, "_NET_WM_STATE_FULLSCREEN");
        WaitUntil([&] { return Desktop().Windows().ActiveWindow() == main; }, "the display active");
        return main;
    }

    ChildProcess* app = nullptr;
};

TEST_P(ForcedStates, MinimizedTheDisplayAndItsDialogAreShownAgainAtOnceTheDialogActive)
{
    const XWindow main = StartDisplay();
    WindowInspector windows = Desktop().Windows();
    const struct {
        const char* what;
        Minimized minimized;
    } cases[] = {{"the dialog minimized", Minimized::Dialog},
                 {"the display minimized", Minimized::Display}};
    Desktop().Input().Tap("a");
    const XWindow dialog = WaitForAbout(Desktop());
    WaitUntil([&] { return windows.ActiveWindow() == dialog; }, "the dialog active");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const XWindow target = c.minimized == Minimized::Dialog ? dialog : main;
        UnmapWatch watch(Desktop(), target);
        // As the window manager's Minimize does it (ICCCM: WM_CHANGE_STATE to IconicState).
        windows.SendToRoot(target, "WM_CHANGE_STATE", {IconicState, 0, 0, 0, 0});
        watch.WaitForUnmap("the window manager to minimize it");
        WaitUntil(
            [&] {
                return windows.Viewable(main) && windows.Viewable(dialog) &&
                       windows.ActiveWindow() == dialog;
            },
            "display and dialog shown, the dialog active", DefaultTimeout(),
            [&] {
                return std::string("; display ") + (windows.Viewable(main) ? "" : "not ") +
                       "shown, dialog " + (windows.Viewable(dialog) ? "" : "not ") +
                       "shown, active " + std::to_string(windows.ActiveWindow().value_or(0));
            });
        // And it stays so: the window manager's own minimizing has ended.
        HoldsFor(
            Scaled(300ms), [&] { return windows.Viewable(main) && windows.Viewable(dialog); },
            "display or dialog hidden again");
    }
}

TEST_P(ForcedStates, TakenOutOfFullScreenTheDisplayHasItsDesignSize)
{
    const XWindow main = StartDisplay();
    WindowInspector windows = Desktop().Windows();
    windows.RequestFullscreen(main, false);
    windows.WaitForState(main, "_NET_WM_STATE_FULLSCREEN", false);
    windows.WaitUntil(
        main, [&](const Rect& r) { return r.Dimensions() == kDisplayDesign; }, "the design size");
    EXPECT_EQ(windows.WaitUntilStill(main).Dimensions(), kDisplayDesign);
}

// A window manager letting go of its windows (ending, or handing over to another) may delete
// their states: that takes no window out of full screen. With no window manager left to hold
// the display at the screen's size, a display that took its design size would stay so.
TEST_P(ForcedStates, StateDeletedAsTheWindowManagerLetsGoTheDisplayStillCoversTheScreen)
{
    const XWindow main = StartDisplay();
    WindowInspector windows = Desktop().Windows();
    const Rect whole{0, 0, Desktop().Width(), Desktop().Height()};
    windows.WaitUntil(
        main, [&](const Rect& r) { return r == whole; }, "the screen");
    Desktop().KillWindowManager();
    XDeleteProperty(Desktop().Connection(), main, Desktop().Intern("_NET_WM_STATE"));
    Desktop().Sync();
    // The click reaches the program after the deletion: the dialog it opens says the program
    // has seen both.
    Desktop().Input().ClickAt(main, {40, 40});
    std::optional<XWindow> dialog;
    WaitUntil(
        [&] {
            dialog = ShownOnRoot(Desktop(), "About");
            return dialog.has_value();
        },
        "the About dialog");
    HoldsFor(
        Scaled(500ms), [&] { return windows.Geometry(main) == whole; },
        "the display left the screen's size");
    EXPECT_EQ(windows.Geometry(main), whole);

    Desktop().Input().ClickAt(*dialog, AboutOkCentre(Desktop(), *dialog));
    EXPECT_EQ(app->WaitExit(), ExitStatus::Exited(0)) << app->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Managers, ForcedStates,
                         testing::Combine(testing::ValuesIn(kManagers),
                                          testing::ValuesIn(kDisplays)),
                         CaseName);

} // namespace
