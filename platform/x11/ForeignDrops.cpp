/*
 * Removes a window's drop-target property and recognises four kinds of drag-and-drop client
 * message by their type atom.
 */
#include "platform/x11/ForeignDrops.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <array>

namespace {

// Interned as the display opens, so these come from Xlib's cache without a round trip.
Atom DropTargetAtom(Display* display) { return XInternAtom(display, "XdndAware", False); }

const std::array<Atom, 4>& DropMessages(Display* display)
{
    // Filled on the first call and then kept, so later calls ignore their display argument.
    static const std::array<Atom, 4> messages = {
        XInternAtom(display, "XdndEnter", False), XInternAtom(display, "XdndPosition", False),
        XInternAtom(display, "XdndLeave", False), XInternAtom(display, "XdndDrop", False)};
    return messages;
}

} // namespace

void RefuseDrops(Display* display, XResourceId window)
{
    // Must follow the property's setting: set again later, it offers the window anew.
    XDeleteProperty(display, window, DropTargetAtom(display));
}

bool IsDropMessage(Display* display, const XEvent& event)
{
    // XEvent is a union, so message_type is meaningful only in a client message.
    if (event.type != ClientMessage) {
        return false;
    }
    const std::array<Atom, 4>& messages = DropMessages(display);
    return std::find(messages.begin(), messages.end(), event.xclient.message_type) !=
           messages.end();
}
