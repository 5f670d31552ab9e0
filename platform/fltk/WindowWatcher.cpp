/*
 * Sees X events ahead of the toolkit's own handling and turns them into calls on the Watched
 * object registered for the event's window. Handle looks that window up in entries_, so an event
 * of an unregistered window reaches no Watched of its own. front_ and activation_ carry state from
 * one event to the next, and their answers decide whether FrontTakenAway and BecameActive are
 * called.
 */
#include "platform/fltk/WindowWatcher.h"

#include <FL/Fl.H>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>

WindowWatcher::WindowWatcher() { Fl::add_system_handler(&WindowWatcher::OnEvent, this); }

WindowWatcher::~WindowWatcher() { Fl::remove_system_handler(&WindowWatcher::OnEvent); }

void WindowWatcher::Add(XResourceId window, Watched& watched)
{
    // Only the pointer is kept, so the Watched must stay alive until Remove is called for its
    // window.
    entries_.push_back(Entry{window, &watched});
}

void WindowWatcher::Remove(XResourceId window)
{
    std::erase_if(entries_, [&](const Entry& entry) { return entry.window == window; });
}

namespace {

FrontRequest::Milliseconds Now()
{
    // Steady time, so the times given to front_ do not jump when the system clock is set.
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
    // The pointer leads into the vector: an Add or Remove may leave it dangling.
    return found == entries_.end() ? nullptr : &*found;
}

int WindowWatcher::OnEvent(void* event, void* watcher)
{
    static_cast<WindowWatcher*>(watcher)->Handle(*static_cast<const XEvent*>(event));
    return 0; // the toolkit handles every event as usual
}

void WindowWatcher::Handle(const XEvent& event)
{
    switch (event.type) {
    case MapNotify:
        if (Entry* entry = Find(event.xmap.window); entry != nullptr && !event.xmap.send_event) {
            Watched& watched = *entry->watched;
            // mapped stays set once the window has been shown: map, unmap, map gives FirstMapped,
            // then sets unmapped, then gives Remapped. A further map without an unmap between
            // calls nothing.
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
        if (Entry* entry = Find(event.xfocus.window)) {
            // front_ answers with a window, which is looked up anew because it need not be the one
            // that got the focus; no entry for it means no call.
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
        SeeOrigin(event.xkey);
        break;
    case ButtonPress:
        front_.InputSeen();
        SeeOrigin(event.xbutton);
        break;
    case EnterNotify: SeeOrigin(event.xcrossing); break;
    case ClientMessage:
        // Without a grab the request is left to the toolkit's own handling.
        if (Fl::grab() != nullptr && IsDeleteRequest(event)) {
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
        // With the pointer at x 500 on the screen and 20 in the window, the origin's x is 480.
        entry->watched->OriginSeen(event.x_root - event.x, event.y_root - event.y);
    }
}

bool WindowWatcher::IsDeleteRequest(const XEvent& event)
{
    // Interned on the first client message only: that costs a round trip.
    static const Atom protocols = XInternAtom(event.xclient.display, "WM_PROTOCOLS", False);
    static const Atom deleteWindow = XInternAtom(event.xclient.display, "WM_DELETE_WINDOW", False);
    // Format 32 means the data is held as longs, so only then is data.l[0] read as an atom.
    return event.xclient.message_type == protocols && event.xclient.format == 32 &&
           static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow;
}
