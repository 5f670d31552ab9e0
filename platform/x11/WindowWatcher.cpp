#include "platform/x11/WindowWatcher.h"

#include <X11/Xlib.h>

#include <algorithm>

void WindowWatcher::Add(XResourceId window, Watched& watched)
{
    entries_.push_back(Entry{window, &watched});
}

void WindowWatcher::Remove(XResourceId window)
{
    std::erase_if(entries_, [&](const Entry& entry) { return entry.window == window; });
}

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
                if (activation_.FirstMapped(entry->window)) {
                    watched.BecameActive();
                }
            } else if (entry->unmapped) {
                entry->unmapped = false;
                watched.Remapped();
            }
        }
        break;
    case UnmapNotify:
        if (Entry* entry = Find(event.xunmap.window);
            entry != nullptr && entry->mapped && !event.xunmap.send_event) {
            entry->unmapped = true;
        }
        break;
    case FocusIn:
        // Grabs come and go with dropdown menus; pointer focus is no choice of the user's.
        if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab ||
            event.xfocus.detail == NotifyPointer) {
            break;
        }
        if (Entry* entry = Find(event.xfocus.window);
            entry != nullptr && activation_.FocusMovedTo(entry->window)) {
            entry->watched->BecameActive();
        }
        break;
    case KeyPress: SeeOrigin(event.xkey); break;
    case ButtonPress: SeeOrigin(event.xbutton); break;
    case EnterNotify: SeeOrigin(event.xcrossing); break;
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

bool WindowWatcher::IsDeleteRequest(const XEvent& event)
{
    // Interned on the first client message only: that costs a round trip.
    static const Atom protocols = XInternAtom(event.xclient.display, "WM_PROTOCOLS", False);
    static const Atom deleteWindow = XInternAtom(event.xclient.display, "WM_DELETE_WINDOW", False);
    return event.xclient.message_type == protocols && event.xclient.format == 32 &&
           static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}
