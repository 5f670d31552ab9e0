#pragma once

#include <memory>
#include <optional>
#include <source_location>
#include <string>

#include "harness/ScreenReader.h"

namespace e2e {

// A Wayland desktop run headless, as a user's session runs it but kept to itself: a runtime
// folder of its own (0700), its own configuration, data, cache and state folders, its own
// session bus. The programs talk to its Xwayland; input reaches it as a user's does, through
// the compositor's own remote-input call (never XTest, which Xwayland would take without the
// compositor knowing, so its focus decisions would go untested).
//
//     WaylandCompositor session(WindowManager::MutterWayland, 1024, 768);
//     ChildProcess app(ZORV2_PATH, {.display = session.XDisplay()});
//     session.MovePointer({100, 100});
//     session.Button(1, true);
class WaylandCompositor {
public:
    WaylandCompositor(WindowManager desktop, int width, int height,
                      std::source_location where = std::source_location::current());
    WaylandCompositor(const WaylandCompositor&) = delete;
    WaylandCompositor& operator=(const WaylandCompositor&) = delete;
    ~WaylandCompositor();

    // Xwayland's display (":N"). Its -auth file is set as XAUTHORITY for this process and
    // every program it starts, as a desktop session does.
    const std::string& XDisplay() const;
    ChildProcess& Process();

    // The pointer to a place on the screen, a button (X's numbers: 1 left, 2 middle, 3 right,
    // 4 and 5 the wheel) and a key (an X keycode of Xwayland's keymap, which is the
    // compositor's). Each returns once the compositor took the event.
    void MovePointer(Point onScreen);
    void Button(int button, bool down);
    void Key(unsigned keycode, bool down);

    // The screen as the compositor shows it, through its own screenshot call; nullopt where it
    // has none (mutter alone serves screenshots only through PipeWire).
    std::optional<Image> Screenshot(Rect area);

private:
    struct State;
    std::unique_ptr<State> state;
};

} // namespace e2e
