#pragma once

// What the tests of the new X layer's rooms do on their own xcb connections.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "harness/Wait.h"
#include "harness/XRelay.h"

namespace e2e {

// A connection of the test's own to the display `name`; the test fails where there is none.
inline xcb_connection_t* ConnectOrFail(const std::string& name)
{
    xcb_connection_t* connection = xcb_connect(name.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        Fail("cannot connect to " + name + " through xcb");
    }
    return connection;
}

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

// The names of the requests the relay saw after its first `before` ones, less the last: the
// round trip that ended them. Each answered with a reply fails the test: what was sent waited
// for nothing.
inline std::multiset<std::string> SentWithoutReplies(const XRelay& relay, std::size_t before)
{
    std::vector<XRelay::Request> requests = relay.Requests();
    EXPECT_GT(requests.size(), before);
    if (requests.size() <= before) {
        return {};
    }
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(before));
    requests.pop_back();
    std::multiset<std::string> sent;
    for (const XRelay::Request& request : requests) {
        sent.insert(relay.NameOf(request));
        EXPECT_FALSE(request.replied) << relay.NameOf(request) << " was answered with a reply";
    }
    return sent;
}

} // namespace e2e
