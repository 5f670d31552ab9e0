/*
 * Reads the state of windows from an X server, asks for changes to them, and waits until a change
 * has settled. Queries go over the programs' connection; where the screen is read over another
 * one, the geometry calls first wait until the frame's title bar looks the same on both. The list
 * of clients comes from a different source depending on the window manager, and the lookups by
 * name and the popup search build on it. A request returns without waiting for the window manager
 * to act on it, so a caller has to follow it with one of the waits before relying on the result.
 */
#include "harness/WindowInspector.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "harness/ScreenReader.h"
#include "harness/XInternal.h"

namespace e2e {

std::ostream& operator<<(std::ostream& out, const Point& p)
{
    return out << "(" << p.x << ", " << p.y << ")";
}

std::ostream& operator<<(std::ostream& out, const Size& s)
{
    return out << s.width << "x" << s.height;
}

std::ostream& operator<<(std::ostream& out, const Rect& r)
{
    return out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
}

std::ostream& operator<<(std::ostream& out, const Placement& p)
{
    out << "client " << p.client << ", frame " << p.frame << ", states {";
    for (const std::string& state : p.states) {
        out << " " << state;
    }
    return out << " }";
}

namespace {

std::string Hex(XWindow window)
{
    std::ostringstream out;
    out << "0x" << std::hex << window;
    return out.str();
}

// _NET_MOVERESIZE_WINDOW: which of x, y, width, height the message carries, and who asks.
constexpr long kMoveResizeX = 1 << 8;
constexpr long kMoveResizeY = 1 << 9;
constexpr long kMoveResizeWidth = 1 << 10;
constexpr long kMoveResizeHeight = 1 << 11;
constexpr long kSourcePager = 2; // acts like the user: window managers do not second-guess it
// The action that goes first in a _NET_WM_STATE message: 0 takes the named states away, 1 adds
// them.
constexpr long kStateRemove = 0;
constexpr long kStateAdd = 1;
// The bits of a resource id that one connection chooses; the others name the connection
// (the harness's servers keep their default of 256 clients).
constexpr XWindow kResourceIdMask = 0x1FFFFF;

} // namespace

WindowInspector::WindowInspector(const VirtualDisplay& display) : display(display) {}

std::string WindowInspector::Describe(const Rect& r)
{
    std::ostringstream out;
    out << r;
    return out.str();
}

// Chooses the source by what the window manager offers: the WM_STATE marks where its lists lag,
// otherwise its published list, and the marks again if that property cannot be read. Without a
// window manager nobody publishes a list, so the stacking variant's search of the root's children
// serves here too. The order therefore depends on the source: _NET_CLIENT_LIST runs from the
// oldest mapped window to the newest, the others from bottom to top.
std::vector<XWindow> WindowInspector::Clients() const
{
    Display* dpy = display.Connection();
    if (display.ClientListsLagBehind()) {
        return ManagedByState();
    }
    if (display.HasWindowManager()) {
        auto list =
            x::ReadLongs(dpy, display.Root(), display.Intern("_NET_CLIENT_LIST"), XA_WINDOW);
        return list ? *list : ManagedByState();
    }
    return ClientsStacking();
}

std::vector<XWindow> WindowInspector::ClientsStacking() const
{
    Display* dpy = display.Connection();
    if (display.ClientListsLagBehind()) {
        return ManagedByState();
    }
    if (display.HasWindowManager()) {
        auto list = x::ReadLongs(dpy, display.Root(), display.Intern("_NET_CLIENT_LIST_STACKING"),
                                 XA_WINDOW);
        return list ? *list : ManagedByState();
    }
    // With no window manager nothing marks a client, so a root child counts as one if it has a
    // name. This leaves out the unnamed helper windows that toolkits create.
    std::vector<XWindow> named;
    for (XWindow w : Children(display.Root())) {
        if (!Name(w).empty()) {
            named.push_back(w);
        }
    }
    return named;
}

// Gives the direct children from bottom to top, the order in which XQueryTree reports them. A
// window that has gone gives an empty list instead of an error, since the trap takes the X error;
// callers cannot tell that from a window without children.
std::vector<XWindow> WindowInspector::Children(XWindow window) const
{
    Display* dpy = display.Connection();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<XWindow> all;
    x::ErrorTrap trap(dpy);
    if (XQueryTree(dpy, window, &root, &parent, &children, &count)) {
        all.assign(children, children + count);
        XFree(children);
    }
    return all;
}

std::vector<XWindow> WindowInspector::ManagedByState() const
{
    // A window manager that lists nothing (weston's) still marks each client with WM_STATE,
    // on the root's child or inside its frame; the root's children are in stacking order.
    const XAtom wmState = display.Intern("WM_STATE");
    // The WM_STATE property has a type of the same name, so one atom serves as both property and
    // type. Its mere presence is the mark; the value is not looked at.
    const auto marked = [&](XWindow w) {
        return x::ReadLongs(display.Connection(), w, wmState, wmState).has_value();
    };
    std::vector<XWindow> clients;
    for (XWindow top : Children(display.Root())) {
        if (marked(top)) {
            clients.push_back(top);
            // A marked root child is a client without a frame. Its own children are not searched,
            // so nothing inside a client is listed as another one.
            continue;
        }
        for (XWindow inner : Children(top)) {
            if (marked(inner)) {
                clients.push_back(inner);
            }
        }
    }
    return clients;
}

// Keeps the order of Clients() and compares the whole name, so "Editor" does not match "Editor -
// file". Windows that are minimized or otherwise not viewable are left out.
std::vector<XWindow> WindowInspector::VisibleTopLevels(const std::string& name) const
{
    std::vector<XWindow> result;
    for (XWindow window : Clients()) {
        if (Viewable(window) && Name(window) == name) {
            result.push_back(window);
        }
    }
    return result;
}

// Takes the tallest popup, since a small one such as a tooltip may be open at the same time: of
// two popups 24 and 180 pixels high, the second is returned. Among equal heights the lowest in the
// stack wins, because the comparison is strict.
std::optional<Rect> WindowInspector::OpenDropdown() const
{
    std::optional<Rect> tallest;
    for (const Rect& popup : Popups()) {
        if (!tallest || popup.height > tallest->height) {
            tallest = popup;
        }
    }
    return tallest;
}

std::vector<Rect> WindowInspector::Popups() const
{
    Display* dpy = display.Connection();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Rect> popups;
    std::set<XWindow> clientMakers;
    for (XWindow client : Clients()) {
        // Clearing the low 21 bits leaves the part of the id that names the connection. A client
        // 0x1400003 gives 0x1400000, which a popup 0x1400021 shares, while a window 0x1600005
        // gives 0x1600000 and is taken for another program's. Without any client the set stays
        // empty and no popup is reported.
        clientMakers.insert(client & ~kResourceIdMask);
    }
    if (!XQueryTree(dpy, display.Root(), &root, &parent, &children, &count)) {
        return popups;
    }
    for (unsigned i = 0; i < count; ++i) {
        // Beyond being override-redirect and viewable, a popup has to start on the screen and be
        // wider than one pixel, which leaves out helper windows parked at negative coordinates or
        // kept at 1x1. For a child of the root, x and y are already screen coordinates.
        XWindowAttributes a{};
        // A popup may go between the two requests: the harness's error handler lets that pass.
        // Window managers keep windows of their own outside management too (edges, panels,
        // on-screen messages, fluxbox's frames): a popup is one of a program's, made by the
        // connection that made a client window.
        if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect &&
            a.map_state == IsViewable && a.x >= 0 && a.y >= 0 && a.width > 1 &&
            clientMakers.contains(children[i] & ~kResourceIdMask)) {
            popups.push_back({a.x, a.y, a.width, a.height});
        }
    }
    XFree(children);
    return popups;
}

XWindow WindowInspector::WaitForWindow(const std::string& name, Duration timeout,
                                       std::source_location where) const
{
    XWindow found = 0;
    e2e::WaitUntil(
        [&] {
            auto windows = VisibleTopLevels(name);
            // Several windows may share the name; the last one is taken. That is the newest in a
            // list in mapping order and the topmost in one in stacking order.
            found = windows.empty() ? 0 : windows.back();
            return found != 0;
        },
        "a window named \"" + name + "\" on " + display.Name(), timeout,
        [&] {
            // Lists the clients that are there, with those not viewable marked, so that a window
            // which exists but was never shown can be told from one that is missing.
            std::string seen;
            for (XWindow w : Clients()) {
                seen += " \"" + Name(w) + "\"" + (Viewable(w) ? "" : " (not viewable)");
            }
            return "; clients:" + (seen.empty() ? std::string(" none") : seen);
        },
        where);
    return found;
}

// A window that is hidden or minimized counts as gone, as VisibleTopLevels leaves it out. The wait
// also ends at once if the window has not appeared yet, so wait for it to open first.
void WindowInspector::WaitUntilNoWindow(const std::string& name, Duration timeout,
                                        std::source_location where) const
{
    e2e::WaitUntil([&] { return VisibleTopLevels(name).empty(); },
                   "no window named \"" + name + "\" left on " + display.Name(), timeout, where);
}

// Asks for the attributes just to see whether the server still knows the id. The trap keeps the
// BadWindow error of a closed window from reaching the general error handler.
bool WindowInspector::Exists(XWindow window) const
{
    Display* dpy = display.Connection();
    XWindowAttributes attributes;
    x::ErrorTrap trap(dpy);
    const bool ok = XGetWindowAttributes(dpy, window, &attributes) != 0;
    return trap.Finish() == Success && ok;
}

// IsViewable requires all ancestors to be mapped as well, so a mapped client inside an unmapped
// frame is not viewable. The attributes are looked at last, once the request is known to have
// filled them.
bool WindowInspector::Viewable(XWindow window) const
{
    Display* dpy = display.Connection();
    XWindowAttributes attributes;
    x::ErrorTrap trap(dpy);
    const bool ok = XGetWindowAttributes(dpy, window, &attributes) != 0;
    return trap.Finish() == Success && ok && attributes.map_state == IsViewable;
}

// Prefers the UTF-8 name and falls back to the older WM_NAME in whatever encoding type it has. A
// window with neither gives an empty string, which ClientsStacking takes to mean that it is no
// client.
std::string WindowInspector::Name(XWindow window) const
{
    Display* dpy = display.Connection();
    if (auto utf8 = x::ReadString(dpy, window, display.Intern("_NET_WM_NAME"),
                                  display.Intern("UTF8_STRING"))) {
        return *utf8;
    }
    return x::ReadString(dpy, window, XA_WM_NAME, AnyPropertyType).value_or("");
}

// Gives the client area in root coordinates, without the frame. The wait comes first so that the
// numbers also hold for what is on the screen, for example as a place to click.
Rect WindowInspector::Geometry(XWindow window, std::source_location where) const
{
    WaitUntilShownWhereItIs(window, where);
    return ServerGeometry(window);
}

// Weston draws each frame itself and shows it where it places it; it moves the frame on the
// programs' server a moment later (after a resize, after it placed a new window). The strip
// of its title bar above the client, as the programs' server has it, shows on the screen
// where that server has the frame once the two agree. A frame without a title bar (full
// screen) is where it is shown from the start.
WindowInspector::TitleBar WindowInspector::TitleBarOnScreen(XWindow window) const
{
    TitleBar bar;
    Display* dpy = display.Connection();
    // The screen and the programs share one server here, so there are no two views to compare. The
    // bar goes back with no pixel counted, and the wait built on it has nothing to hold it up.
    if (display.ScreenConnection() == dpy) {
        return bar;
    }
    const XWindow frame = Frame(window);
    // These receive the client's offset inside its frame, so y is the height of what lies above
    // the client.
    int x = 0;
    int y = 0;
    Window child = 0;
    constexpr int kStripHeight = 16;
    if (frame == window || !XTranslateCoordinates(dpy, window, frame, 0, 0, &x, &y, &child) ||
        y < kStripHeight + 4) {
        return bar;
    }
    const Rect client = ServerGeometry(window);
    // The strip ends two rows above the client, and the check for y of at least 20 leaves two rows
    // or more above it. With y at 32 it covers rows 14 to 29 of the frame.
    const Rect strip{x, y - kStripHeight - 2, client.width, kStripHeight};
    // XGetImage fails with an X error if the frame is gone, not viewable, or no longer contains
    // the strip, and each of these can come about between the requests.
    x::ErrorTrap trap(dpy);
    XImage* drawn = XGetImage(dpy, frame, strip.x, strip.y, static_cast<unsigned>(strip.width),
                              static_cast<unsigned>(strip.height), AllPlanes, ZPixmap);
    if (trap.Finish() != Success || !drawn) {
        if (drawn) {
            XDestroyImage(drawn);
        }
        // Tells "could not be read" apart from "no title bar": the first has to be tried again
        // while the window exists, the second needs no wait.
        bar.drawn = false;
        return bar;
    }
    // Subtracting the client's offset from its position gives the frame's origin on the screen.
    // For a client at (110, 232) with offset (10, 32) the frame is at (100, 200), and the strip at
    // (10, 14) inside it is grabbed at (110, 214).
    const Image shown = ScreenReader(display).Grab(
        {client.x - x + strip.x, client.y - y + strip.y, strip.width, strip.height});
    // Stops at the end of whichever image is smaller. Pixels beyond it enter neither count, so
    // they cannot keep the two from becoming equal.
    for (int row = 0; row < strip.height && row < shown.Height(); ++row) {
        for (int column = 0; column < strip.width && column < shown.Width(); ++column) {
            const unsigned long pixel = XGetPixel(drawn, column, row);
            // Its corners and shadow are blended with what lies below.
            if (drawn->depth == 32 && (pixel >> 24) != 0xFF) {
                continue;
            }
            ++bar.opaque;
            // Adds one where the colours match. The mask drops the top byte, which holds the alpha
            // value in a 32-bit image and is no part of the colour.
            bar.agreeing += shown.At(column, row) == Rgb::FromHex(pixel & 0xFFFFFF);
        }
    }
    XDestroyImage(drawn);
    return bar;
}

// Polls until each opaque pixel of the strip matches. A bar with no opaque pixel passes at once,
// as zero equals zero. The end of the wait does not prove that the window still exists, so the
// callers read the geometry afterwards and fail there if it has gone.
void WindowInspector::WaitUntilShownWhereItIs(XWindow window, std::source_location where) const
{
    TitleBar bar;
    e2e::WaitUntil(
        [&] {
            // Kept outside the lambda so that the message for a failed wait can report the counts
            // of the last try.
            bar = TitleBarOnScreen(window);
            if (!bar.drawn) {
                return !Exists(window); // gone: nothing left to wait for
            }
            // All of it: most title bars are mostly their background colour, which the one
            // shown there before, or another, has too.
            return bar.agreeing == bar.opaque;
        },
        "window " + Hex(window) + " shown where the programs' server has it", DefaultTimeout(),
        [&] {
            std::ostringstream out;
            out << "; " << bar.agreeing << " of " << bar.opaque
                << " pixels of its title bar agree there (" << ServerGeometry(window) << ")";
            return out.str();
        },
        where);
}

// The attributes give a position relative to the parent, which is the frame for a managed window.
// Translating the client's own corner (0, 0) to the root gives its screen position however deeply
// it is nested; the size can be taken from the attributes as it is.
Rect WindowInspector::ServerGeometry(XWindow window) const
{
    Display* dpy = display.Connection();
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = 0;
    x::ErrorTrap trap(dpy);
    const bool ok = XGetWindowAttributes(dpy, window, &attributes) != 0 &&
                    XTranslateCoordinates(dpy, window, display.Root(), 0, 0, &x, &y, &child);
    if (trap.Finish() != Success || !ok) {
        Fail("window " + Hex(window) + " no longer exists");
    }
    return {x, y, attributes.width, attributes.height};
}

XWindow WindowInspector::Parent(XWindow window) const
{
    Display* dpy = display.Connection();
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    x::ErrorTrap trap(dpy);
    const bool ok = XQueryTree(dpy, window, &root, &parent, &children, &count) != 0;
    // The children are not needed, but XQueryTree allocates the list and the caller has to free
    // it. This comes before the check below so that the list is released on the failing path too.
    if (children) {
        XFree(children);
    }
    if (trap.Finish() != Success || !ok) {
        Fail("window " + Hex(window) + " no longer exists");
    }
    return parent;
}

// Climbs until the next parent is the root and returns the window reached. For a client inside a
// container inside a frame, that is the frame; for a window without a frame, it is the window
// itself. The root given as argument comes straight back. Each step asks the server, so a window
// that goes away on the climb makes Parent fail.
XWindow WindowInspector::Frame(XWindow window) const
{
    const XWindow root = display.Root();
    while (window != root) {
        const XWindow parent = Parent(window);
        if (parent == root) {
            return window;
        }
        window = parent;
    }
    return window;
}

// The wait takes the client, not the frame, since TitleBarOnScreen finds the frame from it.
Rect WindowInspector::FrameGeometry(XWindow window, std::source_location where) const
{
    WaitUntilShownWhereItIs(window, where);
    return ServerFrameGeometry(window);
}

Rect WindowInspector::ServerFrameGeometry(XWindow window) const
{
    const XWindow frame = Frame(window);
    Display* dpy = display.Connection();
    XWindowAttributes attributes;
    x::ErrorTrap trap(dpy);
    const bool ok = XGetWindowAttributes(dpy, frame, &attributes) != 0;
    if (trap.Finish() != Success || !ok) {
        Fail("window " + Hex(frame) + " no longer exists");
    }
    // The border belongs to what the user sees.
    const int border = attributes.border_width;
    // For a child of the root, x and y already name the outer corner of the border, so they stay
    // as they are. The width and height exclude the border and gain it on both sides: 800 wide
    // with a border of 1 gives 802.
    return {attributes.x, attributes.y, attributes.width + 2 * border,
            attributes.height + 2 * border};
}

// A missing property gives the same empty set as an empty one. Being a set, the result ignores the
// order of the atoms, so two readings compare equal if just the order changed.
std::set<std::string> WindowInspector::AtomNames(XWindow window, const std::string& property) const
{
    std::set<std::string> names;
    auto atoms = x::ReadLongs(display.Connection(), window, display.Intern(property), XA_ATOM);
    for (XAtom atom : atoms.value_or(std::vector<XAtom>{})) {
        names.insert(display.AtomName(atom));
    }
    return names;
}

std::set<std::string> WindowInspector::States(XWindow window) const
{
    return AtomNames(window, "_NET_WM_STATE");
}

bool WindowInspector::HasState(XWindow window, const std::string& state) const
{
    return States(window).contains(state);
}

// The flags say which fields the program filled in; the others hold no meaning and stay unset in
// the result. Hints that are missing or cannot be read give a result with nothing set.
SizeHints WindowInspector::NormalHints(XWindow window) const
{
    Display* dpy = display.Connection();
    XSizeHints hints{};
    long supplied = 0;
    x::ErrorTrap trap(dpy);
    const bool ok = XGetWMNormalHints(dpy, window, &hints, &supplied) != 0;
    SizeHints result;
    if (trap.Finish() != Success || !ok) {
        return result;
    }
    if (hints.flags & PMinSize) {
        result.min = Size{hints.min_width, hints.min_height};
    }
    if (hints.flags & PMaxSize) {
        result.max = Size{hints.max_width, hints.max_height};
    }
    // A position counts whether the user or the program chose it; the result does not say which.
    if (hints.flags & (USPosition | PPosition)) {
        result.position = Point{hints.x, hints.y};
    }
    return result;
}

// The first three items of the property are its flags, functions and decorations. A shorter
// property is treated as absent, as reading it would go past the end.
std::optional<MotifHints> WindowInspector::Motif(XWindow window) const
{
    const XAtom atom = display.Intern("_MOTIF_WM_HINTS");
    auto items = x::ReadLongs(display.Connection(), window, atom, AnyPropertyType);
    if (!items || items->size() < 3) {
        return std::nullopt;
    }
    return MotifHints{(*items)[0], (*items)[1], (*items)[2]};
}

std::optional<WindowClass> WindowInspector::Class(XWindow window) const
{
    Display* dpy = display.Connection();
    XClassHint hint{};
    x::ErrorTrap trap(dpy);
    const bool ok = XGetClassHint(dpy, window, &hint) != 0;
    std::optional<WindowClass> result;
    if (trap.Finish() == Success && ok) {
        result =
            WindowClass{hint.res_name ? hint.res_name : "", hint.res_class ? hint.res_class : ""};
    }
    // Xlib allocated both strings, and the result holds copies by now. They are freed whether or
    // not the reading succeeded.
    if (hint.res_name) {
        XFree(hint.res_name);
    }
    if (hint.res_class) {
        XFree(hint.res_class);
    }
    return result;
}

// Returns the stored id as it stands, zero included, unlike ActiveWindow, which turns zero into no
// value.
std::optional<XWindow> WindowInspector::TransientFor(XWindow window) const
{
    auto owner = x::ReadLongs(display.Connection(), window, XA_WM_TRANSIENT_FOR, XA_WINDOW);
    if (!owner || owner->empty()) {
        return std::nullopt;
    }
    return (*owner)[0];
}

std::optional<XWindow> WindowInspector::ActiveWindow() const
{
    auto active = x::ReadLongs(display.Connection(), display.Root(),
                               display.Intern("_NET_ACTIVE_WINDOW"), XA_WINDOW);
    // Window managers write 0 here when no window is active, so that counts as none, just like a
    // missing property.
    if (!active || active->empty() || (*active)[0] == 0) {
        return std::nullopt;
    }
    return (*active)[0];
}

// This is the server's input focus, which may differ from the window manager's idea of the active
// window. It can be a child inside a client, or one of the special values None (0) and PointerRoot
// (1), so it is not always an id that other calls accept.
XWindow WindowInspector::FocusWindow() const
{
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display.Connection(), &focus, &revert);
    return focus;
}

// The property holds four numbers for each desktop; the first four, those of the first desktop,
// are used.
std::optional<Rect> WindowInspector::WorkArea() const
{
    auto area = x::ReadLongs(display.Connection(), display.Root(), display.Intern("_NET_WORKAREA"),
                             XA_CARDINAL);
    if (!area || area->size() < 4) {
        return std::nullopt;
    }
    return Rect{static_cast<int>((*area)[0]), static_cast<int>((*area)[1]),
                static_cast<int>((*area)[2]), static_cast<int>((*area)[3])};
}

std::vector<std::string> WindowInspector::Protocols(XWindow window) const
{
    auto atoms =
        x::ReadLongs(display.Connection(), window, display.Intern("WM_PROTOCOLS"), XA_ATOM);
    std::vector<std::string> names;
    for (XAtom atom : atoms.value_or(std::vector<XAtom>{})) {
        names.push_back(display.AtomName(atom));
    }
    return names;
}

// The window is the subject of the message, but the root is where it goes: the two masks deliver
// it to whoever manages the root's children. Syncing covers the sending alone. The window manager
// acts in its own time, so the effect still has to be waited for.
void WindowInspector::SendToRoot(XWindow window, const std::string& message,
                                 const long (&data)[5]) const
{
    Display* dpy = display.Connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = display.Intern(message);
    event.xclient.format = 32;
    std::copy(std::begin(data), std::end(data), event.xclient.data.l);
    XSendEvent(dpy, display.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &event);
    display.Sync();
}

void WindowInspector::Close(XWindow window) const
{
    const auto supported = x::ReadLongs(display.Connection(), display.Root(),
                                        display.Intern("_NET_SUPPORTED"), XA_ATOM);
    const XAtom closeWindow = display.Intern("_NET_CLOSE_WINDOW");
    // A window manager that publishes no _NET_SUPPORTED list is assumed to know the request. The
    // direct way below is taken when there is a list and it lacks the atom.
    if (!supported ||
        std::find(supported->begin(), supported->end(), closeWindow) != supported->end()) {
        SendToRoot(window, "_NET_CLOSE_WINDOW", {CurrentTime, kSourcePager, 0, 0, 0});
        return;
    }
    // A window manager that takes no such request (weston's) closes a window from its title
    // bar as every one does: it asks the program with WM_DELETE_WINDOW.
    Display* dpy = display.Connection();
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = display.Intern("WM_PROTOCOLS");
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(display.Intern("WM_DELETE_WINDOW"));
    event.xclient.data.l[1] = CurrentTime;
    // Goes to the window itself, not to the root. With an empty event mask the server delivers it
    // to the connection that created the window, whether or not it selected any events.
    XSendEvent(dpy, window, False, NoEventMask, &event);
    display.Sync();
}

void WindowInspector::Activate(XWindow window) const
{
    // The source comes before the timestamp here, the reverse of the order in _NET_CLOSE_WINDOW.
    SendToRoot(window, "_NET_ACTIVE_WINDOW", {kSourcePager, CurrentTime, 0, 0, 0});
}

void WindowInspector::Minimize(XWindow window) const
{
    SendToRoot(window, "WM_CHANGE_STATE", {IconicState, 0, 0, 0, 0});
}

void WindowInspector::RequestMaximized(XWindow window, bool maximized) const
{
    // One message can name two states, so both directions change together and no half-maximized
    // step is asked for in between.
    SendToRoot(window, "_NET_WM_STATE",
               {maximized ? kStateAdd : kStateRemove,
                static_cast<long>(display.Intern("_NET_WM_STATE_MAXIMIZED_VERT")),
                static_cast<long>(display.Intern("_NET_WM_STATE_MAXIMIZED_HORZ")), kSourcePager,
                0});
}

void WindowInspector::RequestFullscreen(XWindow window, bool fullscreen) const
{
    // The second state stays 0, but its place has to be kept because the source is read from the
    // fourth item.
    SendToRoot(window, "_NET_WM_STATE",
               {fullscreen ? kStateAdd : kStateRemove,
                static_cast<long>(display.Intern("_NET_WM_STATE_FULLSCREEN")), 0, kSourcePager, 0});
}

void WindowInspector::RequestGeometry(XWindow window, Rect rect) const
{
    // With no window manager nobody would act on a message to the root, so the window is moved
    // directly.
    if (!display.HasWindowManager()) {
        XMoveResizeWindow(display.Connection(), window, rect.x, rect.y,
                          static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height));
        display.Sync();
        return;
    }
    // Static gravity: x and y place the client area itself, not the frame.
    const long flags = StaticGravity | kMoveResizeX | kMoveResizeY | kMoveResizeWidth |
                       kMoveResizeHeight | (kSourcePager << 12);
    // The flags come to 0x2F0A: gravity 10 in the low byte, the four field bits 0xF00, and the
    // source 2 shifted to 0x2000.
    SendToRoot(window, "_NET_MOVERESIZE_WINDOW", {flags, rect.x, rect.y, rect.width, rect.height});
}

void WindowInspector::RequestSize(XWindow window, Size size) const
{
    if (!display.HasWindowManager()) {
        XResizeWindow(display.Connection(), window, static_cast<unsigned>(size.width),
                      static_cast<unsigned>(size.height));
        display.Sync();
        return;
    }
    // The bits for x and y are left out, so the zeros sent for them are ignored and do not move
    // the window to the corner. The low byte of 0 leaves the gravity to the window's own hints.
    const long flags = kMoveResizeWidth | kMoveResizeHeight | (kSourcePager << 12);
    SendToRoot(window, "_NET_MOVERESIZE_WINDOW", {flags, 0, 0, size.width, size.height});
}

// Restarts the quiet period each time a reading differs from the last. If the scaled period is 200
// ms and a move is seen after 150 ms, the wait ends at 350 ms at the earliest. A move that is
// undone between two readings goes unseen.
Rect WindowInspector::WaitUntilStill(XWindow window, Duration quiet, Duration timeout,
                                     std::source_location where) const
{
    Rect last = Geometry(window, where);
    auto unchangedSince = std::chrono::steady_clock::now();
    e2e::WaitUntil(
        [&] {
            const Rect now = Geometry(window, where);
            if (now != last) {
                last = now;
                unchangedSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchangedSince >= Scaled(quiet);
        },
        "window " + Hex(window) + " to stay in place for " + std::to_string(quiet.count()) + " ms",
        timeout, [&] { return "; last geometry " + Describe(last); }, where);
    return last;
}

Placement WindowInspector::PlacementWhenStill(XWindow window, std::source_location where) const
{
    // The states count too: a window manager may add one before it moves the window for it.
    const auto now = [&] {
        // The three parts are read one after another, so a single reading may mix old and new
        // values. Such a mix differs from the next reading and restarts the quiet period.
        return Placement{Geometry(window, where), FrameGeometry(window, where), States(window)};
    };
    Placement last = now();
    auto unchangedSince = std::chrono::steady_clock::now();
    e2e::WaitUntil(
        [&] {
            if (Placement seen = now(); seen != last) {
                last = std::move(seen);
                unchangedSince = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - unchangedSince >= Scaled(300ms);
        },
        "window " + Hex(window) + " to hold still", DefaultTimeout(),
        [&] {
            std::ostringstream out;
            out << "; last " << last;
            return out.str();
        },
        where);
    return last;
}

// The state is a full atom name such as "_NET_WM_STATE_FULLSCREEN". With present false, the wait
// ends at once if the window does not have the state, so it cannot show that the state was ever
// there.
void WindowInspector::WaitForState(XWindow window, const std::string& state, bool present,
                                   Duration timeout, std::source_location where) const
{
    e2e::WaitUntil([&] { return HasState(window, state) == present; },
                   std::string(present ? "" : "the end of ") + state + " on window " + Hex(window),
                   timeout,
                   [&] {
                       std::string now;
                       for (const auto& s : States(window)) {
                           now += " " + s;
                       }
                       return "; _NET_WM_STATE:" + (now.empty() ? std::string(" empty") : now);
                   },
                   where);
}

} // namespace e2e
