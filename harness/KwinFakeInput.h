#pragma once

#include <memory>
#include <source_location>
#include <string>

namespace e2e {

// kwin's fake-input Wayland protocol, which it grants only to an executable its desktop entry
// names (X-KDE-Wayland-Interfaces): input that reaches kwin as a user's does. Each call
// returns once kwin has taken the request (a round trip).
class KwinFakeInput {
public:
    // `socket`: the path of kwin's Wayland socket.
    explicit KwinFakeInput(const std::string& socket,
                           std::source_location where = std::source_location::current());
    KwinFakeInput(const KwinFakeInput&) = delete;
    KwinFakeInput& operator=(const KwinFakeInput&) = delete;
    ~KwinFakeInput();

    void MoveTo(int x, int y);
    // Linux's input event codes (BTN_LEFT, KEY_A...).
    void Button(unsigned code, bool down);
    void Wheel(int steps); // in notches; positive is down
    void Key(unsigned code, bool down);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace e2e
