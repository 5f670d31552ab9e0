#pragma once

#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "harness/VirtualDisplay.h"

namespace e2e {

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    bool operator==(const Rect&) const = default;
    Size Dimensions() const { return {width, height}; }
    Point Centre() const { return {x + width / 2, y + height / 2}; }
    bool Contains(Point p) const
    {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    bool Contains(const Rect& r) const
    {
        return r.x >= x && r.y >= y && r.x + r.width <= x + width && r.y + r.height <= y + height;
    }
};

std::ostream& operator<<(std::ostream& out, const Point& p);
std::ostream& operator<<(std::ostream& out, const Size& s);
std::ostream& operator<<(std::ostream& out, const Rect& r);

// WM_NORMAL_HINTS: the sizes a window asks the window manager to keep to.
struct SizeHints {
    std::optional<Size> min;
    std::optional<Size> max;
    std::optional<Point> position; // USPosition or PPosition was set (the stored position)
};

// _MOTIF_WM_HINTS as stored: which functions and decorations the window asks for.
struct MotifHints {
    unsigned long flags = 0; // 1: functions valid, 2: decorations valid
    unsigned long functions = 0;
    unsigned long decorations = 0;
};

// WM_CLASS: instance and class names.
struct WindowClass {
    std::string instance;
    std::string className;
    bool operator==(const WindowClass&) const = default;
};

// Where a window is and what the window manager holds of it at one moment: to compare a
// window with itself before and after a minimize or a restore.
struct Placement {
    Rect client;
    Rect frame;
    std::set<std::string> states; // _NET_WM_STATE atom names
    bool operator==(const Placement&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Placement& p);

// What the window manager and the X server know about windows on a VirtualDisplay, and the
// requests a user makes through the window manager (close, maximize, resize, activate).
// "Client" means a program's own top-level window (under openbox it sits inside a frame).
// Every VirtualDisplay hosts one program under test, so "the program's windows" are all of them.
//
//     WindowInspector windows = display.Windows();
//     XWindow main = windows.WaitForWindow("zorv2");
//     EXPECT_TRUE(windows.HasState(main, "_NET_WM_STATE_MAXIMIZED_VERT"));
//     windows.RequestMaximized(main, false);
//     windows.WaitUntil(main, [](const Rect& r) { return r.width == 312; }, "restored size");
//     windows.Close(main);
class WindowInspector {
public:
    explicit WindowInspector(const VirtualDisplay& display);

    // Client windows: the window manager's _NET_CLIENT_LIST (in mapping order), the windows
    // it marked with WM_STATE where it keeps no list, or, without a window manager, the
    // root's children that carry a name.
    std::vector<XWindow> Clients() const;
    // Clients bottom to top (_NET_CLIENT_LIST_STACKING, or the root's stacking order).
    std::vector<XWindow> ClientsStacking() const;
    // Viewable clients named `name` (to count dialogs, say).
    std::vector<XWindow> VisibleTopLevels(const std::string& name) const;
    // The toolkit's dropdown menus and their title highlights: override-redirect windows
    // shown on the root, outside the window manager's management (not its hidden helper).
    std::vector<Rect> Popups() const;
    // The open dropdown menu: the tallest of the shown popups (the title's highlight is lower).
    std::optional<Rect> OpenDropdown() const;
    // Waits until a viewable client named `name` exists; returns the last one mapped.
    XWindow WaitForWindow(const std::string& name, Duration timeout = DefaultTimeout(),
                          std::source_location where = std::source_location::current()) const;
    // Waits until no viewable client named `name` is left.
    void WaitUntilNoWindow(const std::string& name, Duration timeout = DefaultTimeout(),
                           std::source_location where = std::source_location::current()) const;

    bool Exists(XWindow window) const;
    bool Viewable(XWindow window) const;    // mapped, and all its ancestors are mapped
    std::string Name(XWindow window) const; // _NET_WM_NAME, else WM_NAME
    // The client area, in root coordinates. Under weston, once the screen shows the window's
    // frame there: weston moves a frame on the programs' server only after it shows it moved.
    Rect Geometry(XWindow window,
                  std::source_location where = std::source_location::current()) const;
    // The top-level ancestor (the frame under a window manager).
    Rect FrameGeometry(XWindow window,
                       std::source_location where = std::source_location::current()) const;
    // Where the programs' server has the client area, whether or not the screen shows it
    // there yet: the same as Geometry but under weston, where a window may be on its way, or
    // behind another.
    Rect ServerGeometry(XWindow window) const;
    Rect ServerFrameGeometry(XWindow window) const;
    XWindow Frame(XWindow window) const;
    XWindow Parent(XWindow window) const;

    // The names of the atoms an atom-list property holds ("_NET_WM_ALLOWED_ACTIONS"...).
    std::set<std::string> AtomNames(XWindow window, const std::string& property) const;
    std::set<std::string> States(XWindow window) const; // _NET_WM_STATE atom names
    bool HasState(XWindow window, const std::string& state) const;
    // Once the window has held still (see WaitUntilStill).
    Placement
    PlacementWhenStill(XWindow window,
                       std::source_location where = std::source_location::current()) const;
    SizeHints NormalHints(XWindow window) const;
    std::optional<MotifHints> Motif(XWindow window) const;
    std::optional<WindowClass> Class(XWindow window) const;
    std::optional<XWindow> TransientFor(XWindow window) const;
    std::optional<XWindow> ActiveWindow() const;              // _NET_ACTIVE_WINDOW (none: nullopt)
    XWindow FocusWindow() const;                              // the X input focus
    std::optional<Rect> WorkArea() const;                     // _NET_WORKAREA of desktop 0
    std::vector<std::string> Protocols(XWindow window) const; // WM_PROTOCOLS atom names

    // Requests through the window manager, as a pager or the title bar would make them.
    // They return at once: wait for the effect with WaitUntil.
    // _NET_CLOSE_WINDOW, on which openbox sends WM_DELETE_WINDOW; where the window manager
    // takes no such request, WM_DELETE_WINDOW as its title bar's close button sends it.
    void Close(XWindow window) const;
    // _NET_ACTIVE_WINDOW: raises and focuses. openbox does not focus a newly mapped
    // SKIP_TASKBAR window by itself, so keys reach one only after this.
    void Activate(XWindow window) const;
    // WM_CHANGE_STATE to IconicState (ICCCM), as a title bar's minimize button asks.
    void Minimize(XWindow window) const;
    void RequestMaximized(XWindow window, bool maximized) const;
    void RequestFullscreen(XWindow window, bool fullscreen) const;
    void RequestGeometry(XWindow window, Rect rect) const; // _NET_MOVERESIZE_WINDOW
    void RequestSize(XWindow window, Size size) const;     // _NET_MOVERESIZE_WINDOW, size only
    // Any such message: a client message about `window` to the root, where the window manager
    // takes it (EWMH, ICCCM), its five items given; returns once the server has sent it on.
    void SendToRoot(XWindow window, const std::string& message, const long (&data)[5]) const;

    // Waits until `holds(Geometry(window))`.
    template <class Predicate>
    Rect WaitUntil(XWindow window, Predicate holds, const std::string& what,
                   Duration timeout = DefaultTimeout(),
                   std::source_location where = std::source_location::current()) const
    {
        Rect last;
        e2e::WaitUntil([&] { return holds(last = Geometry(window, where)); }, what, timeout,
                       [&] { return "; last geometry " + Describe(last); }, where);
        return last;
    }
    // Waits until the window's place and size have not changed for `quiet`; returns them.
    // Window managers may move a window in steps (weston resizes it where it was, then moves
    // it to its place).
    Rect WaitUntilStill(XWindow window, Duration quiet = 300ms, Duration timeout = DefaultTimeout(),
                        std::source_location where = std::source_location::current()) const;
    // Waits until the window has (or, with `present` false, lacks) the _NET_WM_STATE atom.
    void WaitForState(XWindow window, const std::string& state, bool present = true,
                      Duration timeout = DefaultTimeout(),
                      std::source_location where = std::source_location::current()) const;

private:
    static std::string Describe(const Rect& r);
    struct TitleBar {
        bool drawn = true; // false: the window is gone
        int opaque = 0;    // pixels compared; none where the window has no title bar
        int agreeing = 0;
    };
    TitleBar TitleBarOnScreen(XWindow window) const;
    void WaitUntilShownWhereItIs(XWindow window, std::source_location where) const;
    std::vector<XWindow> Children(XWindow window) const;
    std::vector<XWindow> ManagedByState() const;

    const VirtualDisplay& display;
};

} // namespace e2e
