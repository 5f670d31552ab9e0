#pragma once

#include <memory>
#include <source_location>
#include <string>

namespace e2e {

// A pointer device of the harness's own on sway's seat (wlroots' virtual pointer): sway moves
// its cursor, focuses and sends the events on to the window it shows under it, as for a
// user's mouse. Each call returns once sway has taken the request (a round trip).
class SwayVirtualPointer {
public:
    // `socket`: the path of sway's Wayland socket; `width`, `height`: its output's size.
    SwayVirtualPointer(const std::string& socket, int width, int height,
                       std::source_location where = std::source_location::current());
    SwayVirtualPointer(const SwayVirtualPointer&) = delete;
    SwayVirtualPointer& operator=(const SwayVirtualPointer&) = delete;
    ~SwayVirtualPointer();

    void MoveTo(int x, int y);
    // Linux's input event codes (BTN_LEFT...).
    void Button(unsigned code, bool down);
    void Wheel(int steps); // in notches; positive is down

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace e2e
