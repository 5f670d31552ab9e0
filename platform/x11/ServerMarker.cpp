#include "platform/x11/ServerMarker.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <utility>

ServerMarker::~ServerMarker()
{
    if (sent_) {
        xcb_discard_reply(XGetXCBConnection(display_), *sent_);
    }
}

void ServerMarker::Send()
{
    xcb_connection_t* connection = XGetXCBConnection(display_);
    // Not GetInputFocus, Xlib's own sync, which waits right behind what it follows: a marker
    // is waited for a frame later, if at all, and stays told apart from a sync on the wire.
    // The root's geometry is as cheap for the server to answer.
    sent_ = xcb_get_geometry(connection, static_cast<xcb_drawable_t>(DefaultRootWindow(display_)))
                .sequence;
    xcb_flush(connection);
}

void ServerMarker::WaitAnswered()
{
    if (!sent_) {
        return;
    }
    xcb_connection_t* connection = XGetXCBConnection(display_);
    const unsigned int sequence = *std::exchange(sent_, std::nullopt);
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (xcb_poll_for_reply(connection, sequence, &reply, &error) == 0) {
        // What was drawn since the marker goes to the server first.
        XFlush(display_);
        reply = xcb_wait_for_reply(connection, sequence, &error);
        // Waiting, xcb reads the events that came before the answer into a queue of its own,
        // which the toolkit's loop does not look at: handed to Xlib's queue, they are handled
        // at once.
        XEventsQueued(display_, QueuedAfterReading);
    }
    std::free(reply);
    std::free(error);
}
