#include "platform/x11/WindowWatcher.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/x11/WindowProperty.h"

void WindowWatcher::Add(XResourceId window, Watched& watched, bool fullScreen)
{
    entries_.push_back(Entry{window, &watched, false, false, false, FullScreenGrant(fullScreen)});
}

void WindowWatcher::Remove(XResourceId window)
{
    std::erase_if(entries_, [&](const Entry& entry) { return entry.window == window; });
}

namespace {

FrontRequest::Milliseconds Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

void WindowWatcher::FrontRequested(XResourceId window) { front_.Requested(window, Now()); }

WindowWatcher::Entry* WindowWatcher::Find(XResourceId window)
{
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const Entry& entry) { return entry.window == window; });
    return found == entries_.end() ? nullptr : &*found;
}

void WindowWatcher::Handle(const XEvent& event, bool menuHasGrab)
{
    switch (event.type) {
    case MapNotify:
        if (Entry* entry = Find(event.xmap.window); entry != nullptr && !event.xmap.send_event) {
            Watched& watched = *entry->watched;
            if (!entry->mapped) {
                entry->mapped = true;
                watched.FirstMapped();
                Follow(*entry, entry->fullScreenGrant.Mapped(entry->fullScreen));
                if (activation_.FirstMapped(entry->window)) {
                    watched.BecameActive();
                }
            } else if (entry->unmapped) {
                entry->unmapped = false;
                watched.Remapped();
            }
            watched.StandingChanged();
        }
        break;
    case UnmapNotify:
        if (Entry* entry = Find(event.xunmap.window);
            entry != nullptr && entry->mapped && !event.xunmap.send_event) {
            entry->unmapped = true;
            entry->watched->StandingChanged();
        }
        break;
    case ReparentNotify:
        if (Entry* entry = Find(event.xreparent.window)) {
            // Back on the root, no window manager frames it (one that ended leaves it there
            // still marked managed): the next to frame it marks it managed only after.
            if (event.xreparent.parent == DefaultRootWindow(event.xreparent.display)) {
                entry->managed = false;
                entry->otherWindow = 0;
            } else {
                entry->otherWindow = entry->managed ? event.xreparent.parent : 0;
            }
            entry->watched->StandingChanged();
        }
        break;
    case FocusOut:
        if (event.xfocus.mode == NotifyGrab && Find(event.xfocus.window) != nullptr) {
            WatchActiveWindow(event.xfocus.display);
        } else if (event.xfocus.mode == NotifyNormal && Find(event.xfocus.window) != nullptr) {
            keyboard_.KeyboardSeen();
        }
        break;
    case FocusIn:
        if (event.xfocus.mode == NotifyGrab && Find(event.xfocus.window) != nullptr) {
            WatchActiveWindow(event.xfocus.display);
        } else if (event.xfocus.mode == NotifyUngrab && event.xfocus.detail != NotifyPointer &&
                   Find(event.xfocus.window) != nullptr) {
            keyboard_.GrabEnded(event.xfocus.window, Now());
        }
        // Grabs come and go with dropdown menus; pointer focus is no choice of the user's.
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyPointer) {
            break;
        }
        keyboard_.KeyboardSeen();
        if (Entry* entry = Find(event.xfocus.window)) {
            if (Entry* again = Find(front_.FocusMovedTo(entry->window, Now()))) {
                again->watched->FrontTakenAway();
            }
            if (activation_.FocusMovedTo(entry->window)) {
                entry->watched->BecameActive();
            }
        }
        break;
    case KeyPress:
        front_.InputSeen();
        keyboard_.KeyboardSeen();
        SeeOrigin(event.xkey);
        break;
    case ButtonPress:
        front_.InputSeen();
        SeeOrigin(event.xbutton);
        break;
    case EnterNotify: SeeOrigin(event.xcrossing); break;
    case Expose:
        if (Entry* entry = Find(event.xexpose.window); entry != nullptr && !entry->exposed) {
            entry->exposed = true;
            entry->watched->FirstExposed();
        }
        break;
    case PropertyNotify:
        if (Entry* entry = Find(event.xproperty.window)) {
            StateChanged(*entry, event);
        } else if (keyboard_.Watching() &&
                   event.xproperty.window == DefaultRootWindow(event.xproperty.display)) {
            ActiveWindowChanged(event);
        }
        break;
    case DestroyNotify:
        // Another client destroyed the window: the toolkit takes that for its close box,
        // which it drops while a dropdown holds the pointer, as it drops the request below.
        if (menuHasGrab) {
            if (Entry* entry = Find(event.xdestroywindow.window)) {
                entry->watched->CloseRequestedDuringGrab();
            }
        }
        break;
    case ClientMessage:
        if (menuHasGrab && IsDeleteRequest(event)) {
            if (Entry* entry = Find(event.xclient.window)) {
                entry->watched->CloseRequestedDuringGrab();
            }
        }
        break;
    default: break;
    }
}

template <class PointerEvent>
void WindowWatcher::SeeOrigin(const PointerEvent& event)
{
    // The pointer in the window's and in the screen's coordinates: the window's origin is
    // their difference.
    if (Entry* entry = Find(event.window)) {
        entry->watched->OriginSeen(event.x_root - event.x, event.y_root - event.y);
    }
}

void WindowWatcher::StateChanged(Entry& entry, const XEvent& event)
{
    Display* display = event.xproperty.display;
    // Interned on the first property change only: that costs round trips.
    static const Atom wmState = XInternAtom(display, "WM_STATE", False);
    static const Atom netState = XInternAtom(display, "_NET_WM_STATE", False);
    static const Atom hidden = XInternAtom(display, "_NET_WM_STATE_HIDDEN", False);
    static const Atom fullScreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
    const Atom property = event.xproperty.atom;
    if (property == wmState) {
        // Told by the events, not by what a read finds: by the time it is read, the window
        // manager may have let go of the window again, or taken it on again.
        const bool deleted = event.xproperty.state == PropertyDelete;
        const std::vector<long> state =
            deleted ? std::vector<long>{} : PropertyLongs(display, entry.window, wmState, wmState);
        const bool withdrawn = deleted || (!state.empty() && state[0] == WithdrawnState);
        entry.managed = !withdrawn;
        if (!state.empty() && state[0] == IconicState) {
            entry.watched->Minimized();
        } else if (withdrawn) {
            entry.watched->Withdrawn(entry.otherWindow);
        }
        entry.watched->StandingChanged();
    } else if (property == netState && event.xproperty.state != PropertyDelete) {
        // Deleted, it is a window manager letting go of the window (ending, or handing over),
        // not one taking it out of full screen: that one writes the states it keeps.
        const std::vector<long> states = PropertyLongs(display, entry.window, netState, XA_ATOM);
        const auto has = [&](Atom state) {
            return std::find(states.begin(), states.end(), static_cast<long>(state)) !=
                   states.end();
        };
        if (has(hidden)) {
            // What it keeps of the other states while the window is hidden is its own affair.
            entry.watched->Minimized();
            return;
        }
        entry.fullScreen = has(fullScreen);
        Follow(entry, entry.fullScreenGrant.StatesRead(entry.fullScreen));
        entry.watched->StandingChanged();
    }
}

void WindowWatcher::Follow(Entry& entry, FullScreenGrant::Step step)
{
    switch (step) {
    case FullScreenGrant::Step::Nothing: break;
    case FullScreenGrant::Step::Ask: entry.watched->FullScreenNotTaken(); break;
    case FullScreenGrant::Step::Left: entry.watched->FullScreenLeft(); break;
    }
}

// Once, as the first dropdown takes the keyboard: the root's property changes are what say
// which window the window manager holds active.
void WindowWatcher::WatchActiveWindow(Display* display)
{
    if (watchingActiveWindow_) {
        return;
    }
    watchingActiveWindow_ = true;
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, root, &attributes);
    XSelectInput(display, root, attributes.your_event_mask | PropertyChangeMask);
}

void WindowWatcher::ActiveWindowChanged(const XEvent& event)
{
    Display* display = event.xproperty.display;
    static const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    if (event.xproperty.atom != activeWindow) {
        return;
    }
    const Window root = DefaultRootWindow(display);
    const std::vector<long> active = PropertyLongs(display, root, activeWindow, XA_WINDOW);
    Window focused = 0;
    int revertTo = 0;
    XGetInputFocus(display, &focused, &revertTo);
    const XResourceId window = keyboard_.ActiveWindowNamed(
        active.empty() ? 0 : static_cast<XResourceId>(active[0]), focused, Now());
    if (window != 0) {
        // Both in one go: the server moves the focus off and back at once, so no key falls
        // between, and the window manager sees the window take the focus anew.
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
        XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
        XFlush(display);
    }
}

bool WindowWatcher::IsDeleteRequest(const XEvent& event)
{
    // Interned on the first client message only: that costs a round trip.
    static const Atom protocols = XInternAtom(event.xclient.display, "WM_PROTOCOLS", False);
    static const Atom deleteWindow = XInternAtom(event.xclient.display, "WM_DELETE_WINDOW", False);
    return event.xclient.message_type == protocols && event.xclient.format == 32 &&
           static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}
