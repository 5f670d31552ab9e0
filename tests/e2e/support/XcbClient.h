#pragma once

// What the tests of the new X layer's rooms do on their own xcb connections.

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

namespace e2e {

// Waits until the server has handled every request sent so far.
inline void RoundTrip(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Every error the server sent so far, after a round trip; the events read meanwhile are dropped.
inline std::vector<int> ErrorsSoFar(xcb_connection_t* connection)
{
    RoundTrip(connection);
    std::vector<int> errors;
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
        if (event->response_type == 0) {
            errors.push_back(reinterpret_cast<xcb_generic_error_t*>(event)->error_code);
        }
        std::free(event);
    }
    return errors;
}

} // namespace e2e
