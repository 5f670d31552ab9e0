#include "platform/x11/WindowManagerHints.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rules/CurrentWorkArea.h"
#include "platform/rules/UnheardRequests.h"
#include "platform/x11/RepliesAhead.h"
#include "platform/x11/WindowProperty.h"

namespace {

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
constexpr long motifFunctionsGiven = 1L << 0;
constexpr long motifDecorationsGiven = 1L << 1;
constexpr long motifResize = 1L << 1;
constexpr long motifMove = 1L << 2;
constexpr long motifMinimize = 1L << 3;
constexpr long motifMaximize = 1L << 4;
constexpr long motifClose = 1L << 5;
constexpr long decorBorder = 1L << 1;
constexpr long decorResizeHandle = 1L << 2;
constexpr long decorTitle = 1L << 3;
constexpr long decorMenu = 1L << 4;
constexpr long decorMinimize = 1L << 5;
constexpr long decorMaximize = 1L << 6;

// _NET_ACTIVE_WINDOW's source: a pager, which window managers obey without weighing it.
constexpr long sourcePager = 2;
// _NET_WM_STATE's action and source: an application's own request.
constexpr long stateRemove = 0;
constexpr long stateAdd = 1;
constexpr long sourceApplication = 1;

std::span<const unsigned long> programIcon;

// The message whose copy tells whether the root hears the program: a type no window manager
// acts on, one of the atoms every server has, so that it goes out before any atom is interned.
constexpr Atom echoType = XA_INTEGER;

Bool IsEcho(Display*, XEvent* event, XPointer)
{
    return event->type == ClientMessage && event->xclient.message_type == echoType &&
           event->xclient.window == DefaultRootWindow(event->xclient.display);
}

// Sent to the root with the notify mask, which the program selects there for that moment
// only: every client that selects it gets a copy, this one too, unless the server dropped it.
// The toolkit's own selection on the root, the property changes, is kept.
void SendEcho(Display* display)
{
    const Window root = DefaultRootWindow(display);
    XSelectInput(display, root, PropertyChangeMask | SubstructureNotifyMask);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = root;
    event.xclient.message_type = echoType;
    event.xclient.format = 32;
    XSendEvent(display, root, False, SubstructureNotifyMask, &event);
    XSelectInput(display, root, PropertyChangeMask);
}

} // namespace

void UseWindowIcon(std::span<const unsigned long> icon) { programIcon = icon; }

WindowManagerHints::WindowManagerHints(_XDisplay* display) : display_(display)
{
    SendEcho(display_);
    const char* names[] = {"_NET_WM_STATE",
                           "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_ACTIVE_WINDOW",
                           "_MOTIF_WM_HINTS",
                           "_NET_WM_ICON"};
    Atom atoms[7] = {};
    XInternAtoms(display_, const_cast<char**>(names), 7, False, atoms);
    wmState_ = atoms[0];
    maximizedVertically_ = atoms[1];
    maximizedHorizontally_ = atoms[2];
    skipTaskbar_ = atoms[3];
    activeWindow_ = atoms[4];
    motifHints_ = atoms[5];
    icon_ = atoms[6];
}

void WindowManagerHints::SetIcon(XResourceId window) const
{
    if (programIcon.empty()) {
        return;
    }
    // Format 32 takes longs, whatever their width: the icon is kept in them.
    XChangeProperty(display_, window, icon_, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(programIcon.data()),
                    static_cast<int>(programIcon.size()));
}

void WindowManagerHints::AddSkipTaskbar(XResourceId window) const
{
    Atom added = skipTaskbar_;
    // Appended: the toolkit may have put its own states there already.
    XChangeProperty(display_, window, wmState_, XA_ATOM, 32, PropModeAppend,
                    reinterpret_cast<unsigned char*>(&added), 1);
}

void WindowManagerHints::SetStartStates(XResourceId window, bool fullScreen, bool maximized,
                                        bool skipTaskbar) const
{
    std::vector<Atom> states;
    if (fullScreen) {
        states.push_back(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
    }
    if (maximized) {
        states.insert(states.end(), {maximizedVertically_, maximizedHorizontally_});
    }
    if (skipTaskbar) {
        states.push_back(skipTaskbar_);
    }
    XChangeProperty(display_, window, wmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
}

UnheardRequests WindowManagerHints::Route() const
{
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    return UnheardRequests::For((root.all_event_masks & SubstructureRedirectMask) != 0,
                                MessagesReachRoot());
}

void WindowManagerHints::AskSkipTaskbar(XResourceId window) const
{
    SendToRoot(window, wmState_,
               {stateAdd, static_cast<long>(skipTaskbar_), 0, sourceApplication});
    XFlush(display_);
}

void WindowManagerHints::Maximize(XResourceId window) const
{
    SendToRoot(window, wmState_,
               {stateAdd, static_cast<long>(maximizedVertically_),
                static_cast<long>(maximizedHorizontally_), sourceApplication});
    XFlush(display_);
}

void WindowManagerHints::Unmaximize(XResourceId window) const
{
    SendToRoot(window, wmState_,
               {stateRemove, static_cast<long>(maximizedVertically_),
                static_cast<long>(maximizedHorizontally_), sourceApplication});
    XFlush(display_);
}

void WindowManagerHints::SetOwner(XResourceId window, XResourceId owner) const
{
    // No dialog window type with it: the functions above already keep a dialog to moving
    // and closing where a window manager lets them, and one (mutter) puts every dialog
    // without an owner on the taskbar.
    XSetTransientForHint(display_, window, owner);
}

void WindowManagerHints::SendToRoot(XResourceId window, XResourceId message,
                                    std::array<long, 4> data) const
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = message;
    event.xclient.format = 32;
    for (size_t i = 0; i < data.size(); ++i) {
        event.xclient.data.l[i] = data[i];
    }
    XSendEvent(display_, DefaultRootWindow(display_), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void WindowManagerHints::SetFunctions(XResourceId window, Functions functions) const
{
    long hints[5] = {motifFunctionsGiven | motifDecorationsGiven, motifMove | motifClose,
                     decorBorder | decorTitle | decorMenu, 0, 0};
    if (functions.resize) {
        hints[1] |= motifResize;
        hints[2] |= decorResizeHandle;
    }
    if (functions.minimize) {
        hints[1] |= motifMinimize;
        hints[2] |= decorMinimize;
    }
    if (functions.maximize) {
        hints[1] |= motifMaximize;
        hints[2] |= decorMaximize;
    }
    XChangeProperty(display_, window, motifHints_, motifHints_, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(hints), 5);
}

XResourceId WindowManagerHints::FocusedWindow() const
{
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display_, &focused, &revertTo);
    return focused == PointerRoot ? 0 : static_cast<XResourceId>(focused);
}

bool WindowManagerHints::Activate(XResourceId window, unsigned long time) const
{
    // The window manager is the client that redirects the root's children.
    XWindowAttributes root{};
    XGetWindowAttributes(display_, DefaultRootWindow(display_), &root);
    const bool managed = (root.all_event_masks & SubstructureRedirectMask) != 0;
    const UnheardRequests route = UnheardRequests::For(managed, MessagesReachRoot());
    if (route.askWindowManager) {
        SendToRoot(window, activeWindow_, {sourcePager, static_cast<long>(time), 0, 0});
        return true;
    }
    // Nobody would answer the request, or none can hear it: the window is raised and focused
    // here, once it can take the focus (focusing a window that is not viewable is an error).
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return false;
    }
    XRaiseWindow(display_, window);
    if (route.takeFocusFirst) {
        XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    }
    XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
    // Sent now: the window's first draw may still wait for its fonts.
    XFlush(display_);
    return true;
}

bool WindowManagerHints::TakeEcho(const XEvent& event) const
{
    if (!IsEcho(nullptr, const_cast<XEvent*>(&event), nullptr)) {
        return false;
    }
    echo_ = Echo::Seen;
    return true;
}

bool WindowManagerHints::MessagesReachRoot() const
{
    if (echo_ == Echo::Awaited) {
        // Called after a reply to a later request has come: the copy, if sent, came before it.
        XEvent event{};
        echo_ = XCheckIfEvent(display_, &event, &IsEcho, nullptr) ? Echo::Seen : Echo::Missing;
    }
    return echo_ == Echo::Seen;
}

void WindowManagerHints::NameUnmanaged(XResourceId window, const char* caption,
                                       const char* className) const
{
    XStoreName(display_, window, caption);
    XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(caption),
                    static_cast<int>(std::strlen(caption)));
    // As the toolkit names its other windows: the class is the instance with a capital.
    std::string instance = className;
    std::string classOf = instance;
    if (!classOf.empty()) {
        classOf[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(classOf[0])));
    }
    XClassHint hint{instance.data(), classOf.data()};
    XSetClassHint(display_, window, &hint);
}

void WindowManagerHints::Unminimize(XResourceId window) const
{
    XMapRaised(display_, window);
    XFlush(display_);
}

Withdrawal::Standing WindowManagerHints::StandingOf(XResourceId window) const
{
    // As the server has it now: replies asked ahead for this turn's events (RepliesAhead) may
    // be older than the last of those events, the window manager letting go.
    RepliesAhead::EndTurn();
    Withdrawal::Standing standing;
    const Atom icccmState = XInternAtom(display_, "WM_STATE", False);
    const std::vector<long> state = PropertyLongs(display_, window, icccmState, icccmState);
    if (!state.empty() && state[0] == NormalState) {
        standing.manager = Withdrawal::Manager::Normal;
    } else if (!state.empty() && state[0] == IconicState) {
        standing.manager = Withdrawal::Manager::Iconic;
    }
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0) {
        return standing;
    }
    standing.viewable = attributes.map_state == IsViewable;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
        standing.onRoot = parent == root;
        standing.parent = parent;
        if (children != nullptr) {
            XFree(children);
        }
    }
    const Atom fullScreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
    const std::vector<long> states = PropertyLongs(display_, window, wmState_, XA_ATOM);
    standing.fullScreen =
        std::find(states.begin(), states.end(), static_cast<long>(fullScreen)) != states.end();
    return standing;
}

void WindowManagerHints::MapWithdrawn(XResourceId window, bool fullScreen, bool skipTaskbar,
                                      bool outOfOtherWindow) const
{
    std::vector<Atom> states;
    if (fullScreen) {
        states.push_back(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False));
    }
    if (skipTaskbar) {
        states.push_back(skipTaskbar_);
    }
    XChangeProperty(display_, window, wmState_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(states.data()),
                    static_cast<int>(states.size()));
    if (outOfOtherWindow) {
        // Where it is on the screen: the window manager places it from there.
        const Window root = DefaultRootWindow(display_);
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child);
        XReparentWindow(display_, window, root, x, y);
    }
    XMapRaised(display_, window);
    XFlush(display_);
}

void WindowManagerHints::AskFullScreen(XResourceId window) const
{
    SendToRoot(window, wmState_,
               {stateAdd,
                static_cast<long>(XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False)), 0,
                sourceApplication});
    XFlush(display_);
}

std::optional<PixelRect> WindowManagerHints::DesktopWorkArea() const
{
    const auto longs = [&](const char* name) {
        // A work area per desktop, four items each.
        return PropertyLongs(display_, DefaultRootWindow(display_),
                             XInternAtom(display_, name, False), XA_CARDINAL, 1024);
    };
    return CurrentWorkArea(longs("_NET_CURRENT_DESKTOP"), longs("_NET_WORKAREA"));
}

std::optional<PixelRect> WindowManagerHints::PlaceOnScreen(XResourceId window) const
{
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window, &attributes) == 0 ||
        attributes.map_state != IsViewable) {
        return std::nullopt;
    }
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window, attributes.root, 0, 0, &x, &y, &child);
    return PixelRect{x, y, attributes.width, attributes.height};
}
