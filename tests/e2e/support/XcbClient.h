#pragma once

// What the tests of the new X layer's rooms do on their own xcb connections.

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness/Wait.h"
#include "harness/WindowInspector.h"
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

// XAUTHORITY for the connections made in its scope.
class AuthorityFile {
public:
    explicit AuthorityFile(const std::string& path)
    {
        if (const char* inherited = getenv("XAUTHORITY")) {
            previous_ = inherited;
        }
        setenv("XAUTHORITY", path.c_str(), 1);
    }
    ~AuthorityFile()
    {
        if (previous_) {
            setenv("XAUTHORITY", previous_->c_str(), 1);
        } else {
            unsetenv("XAUTHORITY");
        }
    }
    AuthorityFile(const AuthorityFile&) = delete;
    AuthorityFile& operator=(const AuthorityFile&) = delete;

private:
    std::optional<std::string> previous_;
};

// Empty where the dialog's client area is centred in `area` (within its frame's borders, as
// the window manager may keep the client or the frame where it was asked to be).
inline std::string OffCentre(const WindowInspector& windows, XWindow dialog, const Rect& area)
{
    const Rect client = windows.WaitUntilStill(dialog);
    const Rect frame = windows.FrameGeometry(dialog);
    const Point centre = area.Centre();
    if (std::abs(client.Centre().x - centre.x) <= 1 + (frame.width - client.width) / 2 &&
        std::abs(client.Centre().y - centre.y) <= 1 + (frame.height - client.height)) {
        return "";
    }
    std::ostringstream out;
    out << "client " << client << ", frame " << frame << ", centre of " << area;
    return out.str();
}

} // namespace e2e
