#pragma once

#include <optional>

#include "platform/x11/XTypes.h"

// A request sent after drawing whose answer says that the server has done everything sent
// before it, asked on the display's own connection underneath, so that it costs no wait until
// the answer is wanted.
class ServerMarker {
public:
    explicit ServerMarker(_XDisplay* display) : display_(display) {}
    ServerMarker(const ServerMarker&) = delete;
    ServerMarker& operator=(const ServerMarker&) = delete;
    ~ServerMarker();

    // Sends a marker behind what was drawn, and sends both on.
    void Send();
    // Returns once the server has answered the marker sent last (at once if it has, or if
    // none is waiting).
    void WaitAnswered();

private:
    _XDisplay* display_;
    std::optional<unsigned int> sent_;
};
